// SPDX-License-Identifier: MIT
#include "config_page_model.h"

#include <optional>
#include <string>

#include "int_text.h"

namespace talveno::console {

// Keeps only the low 8 bits of the parsed number. For example, "300" is stored as 300 & 0xFF = 44.
// Text that IntegerValue rejects gives nullopt.
std::optional<std::uint8_t> StoredByte(const std::string& text) {
    const auto value = IntegerValue(text);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(*value) & 0xFFU);
}

// The record starts as `base`, so bytes the page does not cover keep base's values. On the first
// bad text, ok stays false, badText holds that text, and the record is left part written.
PageConversion PageToConfig(const ConfigPageModel& page, const ConfigRecord& base) {
    PageConversion result;
    ConfigRecord& record = result.record;
    record = base;
    // Stores the low byte of `text` at `at`, or notes the text that failed.
    const auto store = [&result](const std::string& text, std::size_t at) {
        const auto value = StoredByte(text);
        if (!value) {
            result.badText = text;
            return false;
        }
        result.record[at] = *value;
        return true;
    };

    // Both sensors' bytes for message m are stored before moving on to m + 1. A failure stops all
    // later fields, including the flags and thresholds.
    for (std::size_t m = 0; m < kConfigMessages; ++m) {
        if (!store(page.messSensor1[m], kMessSensor1Offset + m) ||
            !store(page.messSensor2[m], kMessSensor2Offset + m)) {
            return result;
        }
    }
    for (std::size_t s = 0; s < kConfigSensors; ++s) {
        // Any ticked box is stored as kFlagOn and an unticked one as 0.
        record[kSenseEnOffset + s] = page.senseEn[s] ? kFlagOn : 0;
        // Only "-0-" is read: a pair with neither box ticked is level 1.
        record[kSenseActOffset + s] = page.senseAct[s].level0 ? 0 : kFlagOn;
    }
    for (std::size_t i = 0; i < kAdcThresholds; ++i) {
        if (!store(page.adcThreshold[i], kAdcThresholdOffset + i)) {
            return result;
        }
    }
    // Sealed only after every field was stored. Unlike the file encoding, the filler mark is
    // included here.
    record = protocol::SealRecord(
        record, protocol::kMarkTag | protocol::kMarkFiller | protocol::kMarkVersion);
    result.ok = true;
    return result;
}

// std::to_string receives the byte promoted to int, so byte 7 becomes "7". Any nonzero level byte
// shows as level 1; only zero ticks "-0-".
ConfigPageModel ConfigToPage(const ConfigRecord& record) {
    ConfigPageModel page;
    for (std::size_t m = 0; m < kConfigMessages; ++m) {
        page.messSensor1[m] = std::to_string(record[kMessSensor1Offset + m]);
        page.messSensor2[m] = std::to_string(record[kMessSensor2Offset + m]);
    }
    for (std::size_t s = 0; s < kConfigSensors; ++s) {
        page.senseEn[s] = record[kSenseEnOffset + s] != 0;
        const bool levelOne = record[kSenseActOffset + s] != 0;
        page.senseAct[s] = {!levelOne, levelOne};
    }
    for (std::size_t i = 0; i < kAdcThresholds; ++i) {
        page.adcThreshold[i] = std::to_string(record[kAdcThresholdOffset + i]);
    }
    return page;
}

// The record is not returned unchanged: a flag byte such as 5 comes back as kFlagOn, and the
// record is resealed.
ConfigRecord RecordThroughPage(const ConfigRecord& record) {
    // The page's texts are the record's own numbers, so the conversion
    // cannot fail.
    return PageToConfig(ConfigToPage(record), record).record;
}

}  // namespace talveno::console
