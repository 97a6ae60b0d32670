// SPDX-License-Identifier: MIT
#include "config_record.h"

#include <algorithm>

#include "link_frame.h"

namespace talveno::protocol {

namespace {

// The length kRecordCrcOffset (70) covers bytes 0..69, so the stored checksum never feeds its own
// computation.
std::uint16_t RecordCrc(const ConfigRecord& record) {
    return link::Crc16(record.data(), kRecordCrcOffset);
}

// The caller keeps at+N within the 72 bytes; for example messSensor1 at offset 1 with 16 entries
// ends at 17, where messSensor2 begins.
template <std::size_t N>
void Put(ConfigRecord& record, std::size_t at, const std::array<std::uint8_t, N>& field) {
    std::copy(field.begin(), field.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
}

template <std::size_t N>
void Get(const ConfigRecord& record, std::size_t at, std::array<std::uint8_t, N>& field) {
    std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(at), N, field.begin());
}

}  // namespace

// Tag and version are copied from `config` as they are, not forced to 0x77 and 0x01; only the
// checksum is computed here.
ConfigRecord EncodeConfig(const DeviceConfig& config) {
    ConfigRecord record{};
    record[kRecordTagOffset] = config.tag;
    Put(record, kMessSensor1Offset, config.messSensor1);
    Put(record, kMessSensor2Offset, config.messSensor2);
    Put(record, kSenseEnOffset, config.senseEn);
    Put(record, kSenseActOffset, config.senseAct);
    Put(record, kAdcThresholdOffset, config.adcThreshold);
    Put(record, kFillerOffset, config.filler);
    record[kRecordVersionOffset] = config.version;
    StoreRecordCrc(record);
    return record;
}

DeviceConfig DecodeConfig(const ConfigRecord& record) {
    DeviceConfig config;
    config.tag = record[kRecordTagOffset];
    Get(record, kMessSensor1Offset, config.messSensor1);
    Get(record, kMessSensor2Offset, config.messSensor2);
    Get(record, kSenseEnOffset, config.senseEn);
    Get(record, kSenseActOffset, config.senseAct);
    Get(record, kAdcThresholdOffset, config.adcThreshold);
    Get(record, kFillerOffset, config.filler);
    config.version = record[kRecordVersionOffset];
    return config;
}

void StoreRecordCrc(ConfigRecord& record) {
    const std::uint16_t crc = RecordCrc(record);
    // Low byte first: a checksum of 0x1234 stores 0x34 in byte 70 and 0x12 in byte 71.
    record[kRecordCrcOffset] = static_cast<std::uint8_t>(crc & 0xFF);
    record[kRecordCrcOffset + 1] = static_cast<std::uint8_t>(crc >> 8);
}

bool RecordCrcValid(const ConfigRecord& record) {
    const auto carried =
        static_cast<std::uint16_t>(record[kRecordCrcOffset] | (record[kRecordCrcOffset + 1] << 8));
    return carried == RecordCrc(record);
}

// `record` is taken by value, so the caller's array is untouched. The marks combine, e.g.
// kMarkTag|kMarkVersion (5) sets bytes 0 and 69 but leaves the filler as it is; the checksum is
// renewed even when marks is 0.
ConfigRecord SealRecord(ConfigRecord record, unsigned marks) {
    if ((marks & kMarkTag) != 0) {
        record[kRecordTagOffset] = kRecordTag;
    }
    if ((marks & kMarkFiller) != 0) {
        std::fill_n(record.begin() + kFillerOffset, kFillerSize, kFiller);
    }
    if ((marks & kMarkVersion) != 0) {
        record[kRecordVersionOffset] = kRecordVersion;
    }
    StoreRecordCrc(record);
    return record;
}

// Only the version mark applies, so tag and filler go out exactly as edited.
ConfigRecord OutgoingRecord(const ConfigRecord& edited) {
    return SealRecord(edited, kMarkVersion);
}

Decoded<ConfigRecord> TakeConfigRecord(std::span<const std::uint8_t> payload) {
    // Longer payloads are accepted; bytes past the first 72 are ignored.
    if (payload.size() < kConfigRecordSize) {
        return Decoded<ConfigRecord>::failure("record shorter than 72 bytes");
    }
    ConfigRecord record{};
    std::copy_n(payload.begin(), kConfigRecordSize, record.begin());
    return Decoded<ConfigRecord>::success(record);
}

}  // namespace talveno::protocol
