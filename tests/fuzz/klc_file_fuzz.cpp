// SPDX-License-Identifier: MIT
// The configuration file reader (".klc") on any bytes.
//
// Properties: the verdict follows the two marks and the size alone; an
// accepted file's record is its bytes 128..199 as they stand; and a record,
// saved, reads back tagged as the console's and as the device would get it,
// byte for byte, so that saving it again gives the same file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "config_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talveno::console;
    const std::span<const std::uint8_t> bytes(data, size);
    const ConfigFileContent read = DecodeConfigFile(bytes);
    if (size < kConfigFileSize) {
        FUZZ_CHECK(read.verdict == ConfigFileVerdict::TooShort);
        return 0;
    }
    const bool marks = bytes[kFormatMarkOffset] == kFormatMark &&
                       bytes[kSignatureVersionOffset] == kSignatureVersion;
    FUZZ_CHECK(read.verdict ==
               (marks ? ConfigFileVerdict::Accepted : ConfigFileVerdict::WrongMarks));
    if (!marks) {
        return 0;
    }
    FUZZ_CHECK(
        std::equal(read.record.begin(), read.record.end(), bytes.begin() + kFileRecordOffset));

    // Whatever follows the file's 200 bytes serves as the date text.
    const std::string_view date(reinterpret_cast<const char*>(data) + kConfigFileSize,
                                size - kConfigFileSize);
    const ConfigFileBytes saved = EncodeConfigFile(read.record, date);
    const ConfigFileContent again = DecodeConfigFile(saved);
    FUZZ_CHECK(again.verdict == ConfigFileVerdict::Accepted);
    // Saved as the console saves a record: its tag set, then as the device
    // gets it (byte 69 and the checksum).
    ConfigRecord tagged = read.record;
    tagged[kRecordTagOffset] = kRecordTag;
    FUZZ_CHECK(again.record == OutgoingRecord(tagged));
    FUZZ_CHECK(EncodeConfigFile(again.record, date) == saved);
    FUZZ_CHECK(saved[kFormatMarkOffset] == kFormatMark);
    FUZZ_CHECK(saved[kDateTextOffset + kDateTextCapacity] == 0);
    return 0;
}
