// SPDX-License-Identifier: MIT
// Text inside the programs is UTF-8; a path is the system's. These are the
// only crossings between them. On Windows a narrow std::string would become a
// path through the ANSI code page (and back through it), so a Cyrillic,
// Greek or CJK name would be mangled; on POSIX a name is bytes and passes
// through unchanged, whether or not it is valid UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace talveno::fileio {

[[nodiscard]] std::filesystem::path PathFromUtf8(std::string_view utf8);
[[nodiscard]] std::string Utf8FromPath(const std::filesystem::path& path);

// An error's text in UTF-8 (on Windows the system's own texts come in the
// ANSI code page otherwise).
[[nodiscard]] std::string ErrorText(const std::error_code& error);

#ifdef _WIN32
// UTF-16 as Windows' wide APIs take and give it; characters that cannot be
// converted become U+FFFD.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view utf8);
[[nodiscard]] std::string Utf8FromWide(std::wstring_view wide);
// The system's text for an error code (GetLastError()), in UTF-8, without
// its closing line break; "system error N" when it has none.
[[nodiscard]] std::string SystemErrorText(unsigned long code);
#endif

}  // namespace talveno::fileio
