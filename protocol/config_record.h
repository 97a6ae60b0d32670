// SPDX-License-Identifier: MIT
// ConfigRecord: the device's whole configuration, 72 bytes, as it travels in
// the configuration read and write and as it sits in a configuration file.
// DeviceConfig is the same record by field; the two convert both ways without
// losing a byte (the checksum is made anew).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "decoded.h"

namespace talveno::protocol {

inline constexpr std::size_t kConfigRecordSize = 72;
inline constexpr std::size_t kRecordTagOffset = 0;       // 0x77
inline constexpr std::size_t kMessSensor1Offset = 1;     // + m, m = 0..14 (16 entries)
inline constexpr std::size_t kMessSensor2Offset = 17;    // + m
inline constexpr std::size_t kSenseEnOffset = 33;        // + s: 15 enabled, 0 not
inline constexpr std::size_t kSenseActOffset = 49;       // + s: 0 level 0, 15 level 1
inline constexpr std::size_t kAdcThresholdOffset = 65;   // + 0 (sensor 13), + 1 (sensor 14)
inline constexpr std::size_t kFillerOffset = 67;         // 0xFF, 0xFF
inline constexpr std::size_t kRecordVersionOffset = 69;  // 0x01
inline constexpr std::size_t kRecordCrcOffset = 70;      // Crc16 of bytes 0..69, low byte first

inline constexpr std::uint8_t kRecordTag = 0x77;
inline constexpr std::uint8_t kFiller = 0xFF;
inline constexpr std::uint8_t kRecordVersion = 0x01;
// What the console writes into senseEn and senseAct; any non-zero byte reads
// as "enabled" or "level 1".
inline constexpr std::uint8_t kFlagOn = 0x0F;

// Each of the four tables has 16 entries; messages #00..#14 and sensors
// #1..#15 (index 0..14) use 15 of them. Sensor numbers are 1-based: sensor #1
// is input 0.
inline constexpr std::size_t kTableEntries = 16;
inline constexpr std::size_t kConfigMessages = 15;
inline constexpr std::size_t kConfigSensors = 15;
inline constexpr std::size_t kAdcThresholds = 2;
inline constexpr std::size_t kFillerSize = 2;

using ConfigRecord = std::array<std::uint8_t, kConfigRecordSize>;

// The record by field, every byte but the checksum.
struct DeviceConfig {
    std::uint8_t tag = 0;
    std::array<std::uint8_t, kTableEntries> messSensor1{};
    std::array<std::uint8_t, kTableEntries> messSensor2{};
    std::array<std::uint8_t, kTableEntries> senseEn{};
    std::array<std::uint8_t, kTableEntries> senseAct{};
    std::array<std::uint8_t, kAdcThresholds> adcThreshold{};
    std::array<std::uint8_t, kFillerSize> filler{};
    std::uint8_t version = 0;

    friend bool operator==(const DeviceConfig&, const DeviceConfig&) = default;
};

// Every field at its offset, and the checksum of bytes 0..69.
[[nodiscard]] ConfigRecord EncodeConfig(const DeviceConfig& config);
// Every field from its offset; the checksum is not looked at.
[[nodiscard]] DeviceConfig DecodeConfig(const ConfigRecord& record);

// Stores Crc16 of bytes 0..69 in bytes 70 and 71.
void StoreRecordCrc(ConfigRecord& record);
// Whether bytes 70 and 71 hold the checksum of bytes 0..69.
[[nodiscard]] bool RecordCrcValid(const ConfigRecord& record);

// The record's fixed bytes, as flags: which of them a maker of records sets.
enum RecordMarks : unsigned {
    kMarkTag = 1U,      // byte 0: 0x77
    kMarkFiller = 2U,   // bytes 67, 68: 0xFF
    kMarkVersion = 4U,  // byte 69: 0x01
};

// `record` with the fixed bytes of `marks` set and its checksum renewed.
[[nodiscard]] ConfigRecord SealRecord(ConfigRecord record, unsigned marks);

// The copy that goes to the device: `edited` with byte 69 set to 1 and its CRC
// renewed; `edited` itself stays as it is.
[[nodiscard]] ConfigRecord OutgoingRecord(const ConfigRecord& edited);

// The first 72 bytes of a reply or request payload. Fails on fewer; the
// checksum is not judged here (the device judges it, the console does not).
// Never reads past `payload`.
[[nodiscard]] Decoded<ConfigRecord> TakeConfigRecord(std::span<const std::uint8_t> payload);

}  // namespace talveno::protocol
