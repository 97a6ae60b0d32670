// SPDX-License-Identifier: MIT
// Input from outside (a file name, a JSON key, a port name) as an error
// message quotes it: at most 80 characters, so a 100 MB key is not echoed
// whole, and control characters escaped (\n, \t, \x1B), so a name cannot
// break a line or drive the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talveno::cli {

inline constexpr std::size_t kQuotedCharacters = 80;

// "name", or its first 80 characters and "..." after them.
[[nodiscard]] std::string Quoted(std::string_view input);

}  // namespace talveno::cli
