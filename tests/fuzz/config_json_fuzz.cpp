// SPDX-License-Identifier: MIT
// The command line's JSON configuration reader on any text.
//
// Properties: it answers with a record or an error, never an exception; an
// error names its reason; and a record read from JSON is written back as JSON
// that reads as the same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config_json.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talveno::cli;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const JsonConversion read = JsonToConfig(text);
    if (!read.ok) {
        FUZZ_CHECK(!read.error.empty());
        return 0;
    }
    const JsonConversion again = JsonToConfig(ConfigToJson(read.record));
    FUZZ_CHECK(again.ok);
    FUZZ_CHECK(again.record == read.record);
    return 0;
}
