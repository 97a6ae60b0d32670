// SPDX-License-Identifier: MIT
#include "device_config.h"

#include <algorithm>

namespace talveno::devsim {

namespace {

// Reads device settings straight out of a raw configuration record by byte offset, builds the
// default record, and decodes a record from a received payload. DefaultConfigRecord fills a
// protocol::DeviceConfig struct and turns it into bytes with EncodeConfig. The readers below index
// those bytes at the protocol offsets. Each reader first checks its index with ValidIndex, so an
// input, channel or message out of range gives the neutral value rather than a byte from a
// neighbouring field.
bool ValidIndex(int index, int count) {
    return index >= 0 && index < count;
}

// Number n names input n - 1: sensor 1 gives input 0, and sensor kInputCount gives the last input.
// 0 and anything above kInputCount give no input.
std::optional<int> InputOfSensorNumber(std::uint8_t number) {
    if (number == 0 || number > kInputCount) {
        return std::nullopt;
    }
    return number - 1;
}

}  // namespace

ConfigRecord DefaultConfigRecord() {
    protocol::DeviceConfig config;
    config.tag = kRecordTag;
    for (int m = 0; m < kMessageCount; ++m) {
        // Message m uses sensor m + 1 in both slots, so it depends on input m alone; for example,
        // message 0 uses sensor 1, which is input 0.
        config.messSensor1[m] = static_cast<std::uint8_t>(m + 1);
        config.messSensor2[m] = static_cast<std::uint8_t>(m + 1);
    }
    for (int s = 0; s < kInputCount; ++s) {
        config.senseEn[s] = kFlagOn;
        config.senseAct[s] = kFlagOn;
    }
    config.adcThreshold = {128, 128};
    config.filler = {protocol::kFiller, protocol::kFiller};
    config.version = protocol::kRecordVersion;
    return protocol::EncodeConfig(config);
}

Decoded<ConfigRecord> DecodeConfigRecord(std::span<const std::uint8_t> payload) {
    auto record = protocol::TakeConfigRecord(payload);
    // A payload that is too short is already a failure and is returned as it is. Only a record
    // that was taken but has a bad checksum is turned into a failure here.
    if (record && !protocol::RecordCrcValid(*record)) {
        return Decoded<ConfigRecord>::failure("record checksum does not match");
    }
    return record;
}

bool InputEnabled(const ConfigRecord& record, int input) {
    return ValidIndex(input, kInputCount) && record[kSenseEnOffset + input] != 0;
}

std::uint8_t ActiveLevel(const ConfigRecord& record, int input) {
    // Any nonzero byte counts as level 1.
    return ValidIndex(input, kInputCount) && record[kSenseActOffset + input] != 0 ? 1 : 0;
}

std::uint8_t AnalogThreshold(const ConfigRecord& record, int channel) {
    return ValidIndex(channel, static_cast<int>(protocol::kAdcThresholds))
               ? record[kAdcThresholdOffset + channel]
               : 0;
}

MessageSensors SensorsOfMessage(const ConfigRecord& record, int message) {
    if (!ValidIndex(message, kMessageCount)) {
        return {};
    }
    return {InputOfSensorNumber(record[kMessSensor1Offset + message]),
            InputOfSensorNumber(record[kMessSensor2Offset + message])};
}

}  // namespace talveno::devsim
