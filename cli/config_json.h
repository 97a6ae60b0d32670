// SPDX-License-Identifier: MIT
// The configuration record as JSON, every field by name:
//
//   { "messages": [ { "message": 0, "sensors": [1, 1] }, ... 15 entries ],
//     "inputs":   [ { "input": 1, "enabled": true, "activeLevel": 1 }, ... 15 ],
//     "thresholds": { "AD1": 128, "AD2": 128 },
//     "spare": [0, 0, 0, 0] }
//
// Messages are #00..#14, inputs #1..#15 as the console's page numbers them
// (#14 and #15 are the analog inputs АД1 and АД2). "spare" holds the four
// bytes no control edits (record bytes 16, 32, 48, 64); it may be left out.
#pragma once

#include <cstddef>
#include <string>

#include "config_page_model.h"

namespace talveno::cli {

// Tag, fixed bytes and checksum set, as the console writes a record.
[[nodiscard]] std::string ConfigToJson(const console::ConfigRecord& record);

struct JsonConversion {
    bool ok = false;
    console::ConfigRecord record{};
    std::string error;  // "<field>: <reason>" when !ok
};

// A configuration's JSON is a few kilobytes; a larger input is refused
// before it is read or parsed (a 100 MB file would take most of a second and
// hundreds of megabytes).
inline constexpr std::size_t kMaxConfigJsonBytes = 1024 * 1024;
inline constexpr const char* kTooLargeJson = "larger than 1 MiB: not a configuration file";

// The whole record or the first bad field; never a record half taken.
[[nodiscard]] JsonConversion JsonToConfig(const std::string& text);

// The record for a person: one line per message and per input.
[[nodiscard]] std::string ConfigText(const console::ConfigRecord& record);

}  // namespace talveno::cli
