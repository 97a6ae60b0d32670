// SPDX-License-Identifier: MIT
#include "config_json.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "quoted.h"
#include "status_block.h"

namespace talveno::cli {

namespace {

using json = nlohmann::ordered_json;
using console::ConfigPageModel;
using console::ConfigRecord;

// This entry's byte in each of the four tables, in the order message sensor 1, message sensor 2,
// enable, active level, is carried as the JSON "spare" list. ConfigToJson writes those record
// bytes directly, and Decode puts them back into the base record.
constexpr std::size_t kSpareEntry = protocol::kTableEntries - 1;  // the entry no control edits
constexpr std::size_t kSpareOffsets[] = {
    console::kMessSensor1Offset + kSpareEntry, console::kMessSensor2Offset + kSpareEntry,
    console::kSenseEnOffset + kSpareEntry, console::kSenseActOffset + kSpareEntry};
// Indexed by threshold number, so it needs console::kAdcThresholds names; these are also the only
// keys OnlyKeys lets into "thresholds".
constexpr const char* kThresholdNames[] = {"AD1", "AD2"};

// The page model keeps numbers as decimal text; this turns them back into integers for the JSON
// output.
int Number(const std::string& text) {
    return std::stoi(text);
}

// Thrown with a message that names the path; JsonToConfig catches it apart from the library's own
// exceptions.
struct Bad {
    std::string error;
};

// At the root, path is empty, so the message starts with a dot: ".messages: missing", which
// JsonToConfig trims to "messages: missing".
const json& Member(const json& object, const std::string& path, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        throw Bad{path + "." + key + ": missing"};
    }
    return *it;
}

// Refuses non-objects and extra keys only; a missing key is caught later by Member.
void OnlyKeys(const json& object, const std::string& path, std::set<std::string> keys) {
    if (!object.is_object()) {
        throw Bad{path + ": must be an object"};
    }
    for (const auto& [key, value] : object.items()) {
        if (keys.count(key) == 0) {
            throw Bad{path + "." + Quoted(key) + ": unknown field"};
        }
    }
}

// Accepts signed and unsigned JSON integers within low..high inclusive; 3.0 or true are refused as
// not integers. For example, 256 with the defaults gives "…: must be an integer 0..255".
int Byte(const json& value, const std::string& path, int low = 0, int high = 255) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < low ||
        value.get<std::int64_t>() > high) {
        throw Bad{path + ": must be an integer " + std::to_string(low) + ".." +
                  std::to_string(high)};
    }
    return static_cast<int>(value.get<std::int64_t>());
}

// The length must match exactly; a short or long list is refused, not padded or cut.
const json& Array(const json& value, const std::string& path, std::size_t size) {
    if (!value.is_array() || value.size() != size) {
        throw Bad{path + ": must be a list of " + std::to_string(size) + " entries"};
    }
    return value;
}

// Fills a page model from the JSON, then lets PageToConfig build the record over a base that holds
// only the spare bytes. Sensor numbers pass through the page as decimal text, just as the console
// page holds them.
ConfigRecord Decode(const json& root) {
    OnlyKeys(root, "", {"messages", "inputs", "thresholds", "spare"});
    ConfigPageModel page;
    const json& messages =
        Array(Member(root, "", "messages"), "messages", console::kConfigMessages);
    for (std::size_t m = 0; m < console::kConfigMessages; ++m) {
        const std::string path = "messages[" + std::to_string(m) + "]";
        const json& entry = messages[m];
        OnlyKeys(entry, path, {"message", "sensors"});
        // The range 0..14 is checked first, then the position: entry 3 with "message": 5 gives
        // "messages[3].message: must be 3 (messages in order)".
        if (Byte(Member(entry, path, "message"), path + ".message", 0, 14) != static_cast<int>(m)) {
            throw Bad{path + ".message: must be " + std::to_string(m) + " (messages in order)"};
        }
        const json& sensors = Array(Member(entry, path, "sensors"), path + ".sensors", 2);
        page.messSensor1[m] = std::to_string(Byte(sensors[0], path + ".sensors[0]"));
        page.messSensor2[m] = std::to_string(Byte(sensors[1], path + ".sensors[1]"));
    }
    const json& inputs = Array(Member(root, "", "inputs"), "inputs", console::kConfigSensors);
    for (std::size_t s = 0; s < console::kConfigSensors; ++s) {
        const std::string path = "inputs[" + std::to_string(s) + "]";
        const json& entry = inputs[s];
        OnlyKeys(entry, path, {"input", "enabled", "activeLevel"});
        // Inputs are numbered from 1, so entry s must say s + 1.
        if (Byte(Member(entry, path, "input"), path + ".input", 1, 15) != static_cast<int>(s + 1)) {
            throw Bad{path + ".input: must be " + std::to_string(s + 1) + " (inputs in order)"};
        }
        const json& enabled = Member(entry, path, "enabled");
        if (!enabled.is_boolean()) {
            throw Bad{path + ".enabled: must be true or false"};
        }
        page.senseEn[s] = enabled.get<bool>();
        const int level = Byte(Member(entry, path, "activeLevel"), path + ".activeLevel", 0, 1);
        // activeLevel 0 gives {true, false} and 1 gives {false, true}, so exactly one flag is set.
        page.senseAct[s] = {level == 0, level == 1};
    }
    const json& thresholds = Member(root, "", "thresholds");
    OnlyKeys(thresholds, "thresholds", {"AD1", "AD2"});
    for (std::size_t i = 0; i < console::kAdcThresholds; ++i) {
        page.adcThreshold[i] =
            std::to_string(Byte(Member(thresholds, "thresholds", kThresholdNames[i]),
                                std::string("thresholds.") + kThresholdNames[i]));
    }
    // Zero-initialised, so a file without "spare" leaves those four bytes at 0.
    ConfigRecord base{};
    if (root.contains("spare")) {
        const json& spare = Array(root["spare"], "spare", std::size(kSpareOffsets));
        for (std::size_t i = 0; i < std::size(kSpareOffsets); ++i) {
            base[kSpareOffsets[i]] =
                static_cast<std::uint8_t>(Byte(spare[i], "spare[" + std::to_string(i) + "]"));
        }
    }
    const console::PageConversion converted = console::PageToConfig(page, base);
    if (!converted.ok) {
        throw Bad{"'" + Quoted(converted.badText) + "': not a number"};
    }
    return converted.record;
}

// The parser keeps the last of two equal keys; a file that gives a field
// twice says two things, so it is refused instead.
json::parser_callback_t RefuseDuplicatedKeys() {
    // The parser copies the callback, so the set stack is shared through a pointer. Each open
    // object pushes one set and pops it on close, and a key is checked only against the innermost
    // object.
    auto keys = std::make_shared<std::vector<std::set<std::string>>>();
    return [keys](int /*depth*/, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                keys->emplace_back();
                break;
            case json::parse_event_t::object_end:
                keys->pop_back();
                break;
            case json::parse_event_t::key: {
                const auto& key = parsed.get_ref<const std::string&>();
                if (!keys->empty() && !keys->back().insert(key).second) {
                    // Thrown out of json::parse and caught by the first handler in JsonToConfig.
                    throw Bad{"key \"" + Quoted(key) + "\" is given twice"};
                }
                break;
            }
            default:
                break;
        }
        // Returning true keeps every parsed value; the callback only refuses and never filters.
        return true;
    };
}

}  // namespace

// The output uses exactly the keys and ranges Decode accepts, so a written file reads back.
// activeLevel is 0 when level0 is set and 1 otherwise.
std::string ConfigToJson(const ConfigRecord& record) {
    // Written by hand rather than by the library's pretty printer: one line
    // per message and per input reads and edits better than one per number.
    const ConfigPageModel page = console::ConfigToPage(record);
    std::string text = "{\n  \"messages\": [\n";
    char line[128];
    for (std::size_t m = 0; m < console::kConfigMessages; ++m) {
        // The comma is left off after the last entry, because JSON allows no trailing comma.
        std::snprintf(line, sizeof line, "    {\"message\": %zu, \"sensors\": [%d, %d]}%s\n", m,
                      Number(page.messSensor1[m]), Number(page.messSensor2[m]),
                      m + 1 < console::kConfigMessages ? "," : "");
        text += line;
    }
    text += "  ],\n  \"inputs\": [\n";
    for (std::size_t s = 0; s < console::kConfigSensors; ++s) {
        std::snprintf(line, sizeof line,
                      "    {\"input\": %zu, \"enabled\": %s, \"activeLevel\": %d}%s\n", s + 1,
                      page.senseEn[s] ? "true" : "false", page.senseAct[s].level0 ? 0 : 1,
                      s + 1 < console::kConfigSensors ? "," : "");
        text += line;
    }
    std::snprintf(line, sizeof line, "  ],\n  \"thresholds\": {\"AD1\": %d, \"AD2\": %d},\n",
                  Number(page.adcThreshold[0]), Number(page.adcThreshold[1]));
    text += line;
    std::snprintf(line, sizeof line, "  \"spare\": [%d, %d, %d, %d]\n}\n", record[kSpareOffsets[0]],
                  record[kSpareOffsets[1]], record[kSpareOffsets[2]], record[kSpareOffsets[3]]);
    text += line;
    return text;
}

JsonConversion JsonToConfig(const std::string& text) {
    JsonConversion result;
    // The size limit is applied before parsing, so oversized text never reaches the parser.
    if (text.size() > kMaxConfigJsonBytes) {
        result.error = kTooLargeJson;
        return result;
    }
    json root;
    try {
        root = json::parse(text, RefuseDuplicatedKeys());
    } catch (const Bad& bad) {
        result.error = bad.error;
        return result;
    } catch (const json::exception& e) {
        // Every kind: a number too large for a double (1e400) is an
        // out_of_range, not a parse_error.
        result.error = std::string("not JSON: ") + e.what();
        return result;
    }
    try {
        result.record = Decode(root);
        result.ok = true;
    } catch (const Bad& bad) {
        // Strips the leading dot that root-level paths carry (see Member).
        result.error = bad.error.starts_with(".") ? bad.error.substr(1) : bad.error;
    } catch (const json::exception& e) {
        result.error = std::string("not a configuration: ") + e.what();
    }
    return result;
}

// A human-readable summary, not JSON. The %3s and %-8s widths line up the columns, and inputs that
// are not the two analog ones get six blanks in place of a label so every line stays the same
// width.
std::string ConfigText(const ConfigRecord& record) {
    const ConfigPageModel page = console::ConfigToPage(record);
    std::string text;
    char line[128];
    for (std::size_t m = 0; m < console::kConfigMessages; ++m) {
        std::snprintf(line, sizeof line, "message #%02zu: sensors %3s and %3s\n", m,
                      page.messSensor1[m].c_str(), page.messSensor2[m].c_str());
        text += line;
    }
    for (std::size_t s = 0; s < console::kConfigSensors; ++s) {
        std::snprintf(line, sizeof line, "input #%-2zu%s: %-8s active level %d\n", s + 1,
                      s == protocol::kFirstAnalogInput       ? " (АД1)"
                      : s == protocol::kFirstAnalogInput + 1 ? " (АД2)"
                                                             : "      ",
                      page.senseEn[s] ? "enabled" : "disabled", page.senseAct[s].level0 ? 0 : 1);
        text += line;
    }
    // Thresholds are printed as the page model's text, unconverted.
    text += "threshold АД1: " + page.adcThreshold[0] + "\n";
    text += "threshold АД2: " + page.adcThreshold[1] + "\n";
    return text;
}

}  // namespace talveno::cli
