// SPDX-License-Identifier: MIT
// The configuration page without widgets, and the two conversions between it
// and the record (protocol/config_record.h holds the record's layout).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "config_record.h"

namespace talveno::console {

using protocol::ConfigRecord;
using protocol::kAdcThresholdOffset;
using protocol::kAdcThresholds;
using protocol::kConfigMessages;
using protocol::kConfigRecordSize;
using protocol::kConfigSensors;
using protocol::kFiller;
using protocol::kFillerOffset;
using protocol::kFlagOn;
using protocol::kMessSensor1Offset;
using protocol::kMessSensor2Offset;
using protocol::kRecordCrcOffset;
using protocol::kRecordTag;
using protocol::kRecordTagOffset;
using protocol::kRecordVersion;
using protocol::kRecordVersionOffset;
using protocol::kSenseActOffset;
using protocol::kSenseEnOffset;
using protocol::OutgoingRecord;
using protocol::StoreRecordCrc;

// The configuration page without widgets: what its controls hold. Texts are
// UTF-8, as typed. The page edits messages #00..#14 and sensors #1..#15 (index
// 0..14) of the 16 entries each table has; entry 15 (bytes 16, 32, 48, 64)
// has no control and passes through the page unchanged.
struct ConfigPageModel {
    // One sensor's two level boxes, "-0-" and "-1-". Both may be unticked.
    struct LevelPair {
        bool level0 = false;
        bool level1 = false;
        friend bool operator==(const LevelPair&, const LevelPair&) = default;
    };

    std::array<std::string, kConfigMessages> messSensor1;  // edMess<mm>1
    std::array<std::string, kConfigMessages> messSensor2;  // edMess<mm>2
    std::array<bool, kConfigSensors> senseEn{};            // cbSenseEn<ss>
    std::array<LevelPair, kConfigSensors> senseAct{};      // cbSenseAct<ss>0, cbSenseAct<ss>1
    std::array<std::string, kAdcThresholds> adcThreshold;  // edADC0, edADC1

    friend bool operator==(const ConfigPageModel&, const ConfigPageModel&) = default;
};

// The byte a typed sensor number or threshold becomes in the record: the low
// byte of the integer (-1 is 255, 300 is 44); nothing for a text that is not
// an integer.
[[nodiscard]] std::optional<std::uint8_t> StoredByte(const std::string& text);

// The outcome of PageToConfig: the whole new record, or the first text that is
// not an integer (sensor numbers message by message, first then second, then
// the thresholds).
struct PageConversion {
    bool ok = false;
    ConfigRecord record{};
    std::string badText;  // when !ok: the text as typed
};

// The page's record. Bytes 16, 32, 48 and 64 are taken from `base` (the
// record last read or loaded); every other byte comes from the page or is
// fixed: tag, sensor numbers and thresholds modulo 256, 15/0 flags (a pair
// with "-0-" unticked is level 1, whatever "-1-" shows), FF FF 01, CRC.
// On a conversion error nothing of `base` is to be changed: the caller keeps
// its record as it was.
[[nodiscard]] PageConversion PageToConfig(const ConfigPageModel& page, const ConfigRecord& base);

// The record as the page makes it of `record` shown on it: what the console
// sends when the operator opens a record (a file, the device's) and writes it
// unedited. Tag, flags, bytes 67..69 and CRC are renewed; nothing else changes.
[[nodiscard]] ConfigRecord RecordThroughPage(const ConfigRecord& record);

// What the page shows of `record`: unsigned decimal texts, non-zero flags as
// ticked, exactly one level box of every pair ticked.
[[nodiscard]] ConfigPageModel ConfigToPage(const ConfigRecord& record);

}  // namespace talveno::console
