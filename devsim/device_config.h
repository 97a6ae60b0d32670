// SPDX-License-Identifier: MIT
// The device's configuration: one 72-byte record (protocol/config_record.h
// holds its layout), kept whole as it came over the line, and read field by
// field where the device needs a setting.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "config_record.h"
#include "status_block.h"

namespace talveno::devsim {

using protocol::ConfigRecord;
using protocol::Decoded;
using protocol::kAdcThresholdOffset;
using protocol::kConfigRecordSize;
using protocol::kFillerOffset;
using protocol::kFlagOn;
using protocol::kMessSensor1Offset;
using protocol::kMessSensor2Offset;
using protocol::kRecordCrcOffset;
using protocol::kRecordTag;
using protocol::kRecordTagOffset;
using protocol::kSenseActOffset;
using protocol::kSenseEnOffset;
using protocol::StoreRecordCrc;

inline constexpr int kMessageCount = static_cast<int>(protocol::kConfigMessages);
inline constexpr int kInputCount = static_cast<int>(protocol::kInputCount);

// What the device holds before anything was ever written to it: every input
// enabled and active at level 1, message m sounding on input m alone (both
// sensor numbers m + 1), both analog thresholds at 128, a valid checksum.
[[nodiscard]] ConfigRecord DefaultConfigRecord();

// Takes the first 72 bytes of `payload` as a record. Fails when fewer bytes
// came or the record's own checksum does not match; nothing else is checked.
// Never reads past `payload`.
[[nodiscard]] Decoded<ConfigRecord> DecodeConfigRecord(std::span<const std::uint8_t> payload);

// Settings read from a record. `input` is 0..14, `message` 0..14, `channel` 0..1;
// other values give "disabled", level 0, threshold 0 and no sensor.
[[nodiscard]] bool InputEnabled(const ConfigRecord& record, int input);
[[nodiscard]] std::uint8_t ActiveLevel(const ConfigRecord& record, int input);  // 0 or 1
[[nodiscard]] std::uint8_t AnalogThreshold(const ConfigRecord& record, int channel);

// The two inputs whose joint activity plays a message. Sensor numbers are
// 1-based on the console's page (sensor #1 is input 0); 0 or a number above
// 15 names no input, and such a message never plays.
struct MessageSensors {
    std::optional<int> first;
    std::optional<int> second;
};
[[nodiscard]] MessageSensors SensorsOfMessage(const ConfigRecord& record, int message);

}  // namespace talveno::devsim
