// SPDX-License-Identifier: MIT
// A JSON value as text for the command line's output. A string that is not
// valid UTF-8 (a file name in cp1251 copied from a Windows share, a system
// text in the ANSI code page) is written with its bad bytes replaced by
// U+FFFD: the run goes on and the other ports' results still come.
#pragma once

#include <string>

namespace talveno::cli {

template <class Json>
[[nodiscard]] std::string JsonText(const Json& value, int indent = -1) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace talveno::cli
