// SPDX-License-Identifier: MIT
// The load command's "N=FILE" argument on any text.
//
// Property: taken exactly when it is a message number 0..14 in decimal
// digits, "=", and a file name; then the number and the name put together
// again give the argument (leading zeros aside). A refusal quotes the
// argument as every message quotes outside input: cut short, control
// characters escaped.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "message_files.h"
#include "quoted.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talveno::cli;
    const std::string argument(reinterpret_cast<const char*>(data), size);
    const MessageArgument parsed = ParseMessageArgument(argument);

    const auto eq = argument.find('=');
    const std::string digits = eq == std::string::npos ? "" : argument.substr(0, eq);
    bool model = eq != std::string::npos && eq > 0 && eq + 1 < argument.size() &&
                 digits.find_first_not_of("0123456789") == std::string::npos;
    int number = 0;
    for (std::size_t i = 0; model && i < digits.size(); ++i) {
        number = number * 10 + (digits[i] - '0');
        model = number <= 14;
    }
    FUZZ_CHECK(parsed.ok == model);
    if (!parsed.ok) {
        FUZZ_CHECK(parsed.error.starts_with("'" + Quoted(argument) + "'"));
        return 0;
    }
    FUZZ_CHECK(parsed.number == number);
    FUZZ_CHECK(!parsed.file.empty());
    FUZZ_CHECK(digits + "=" + parsed.file == argument);
    return 0;
}
