// SPDX-License-Identifier: MIT
#include "utf8_path.h"

namespace talveno::fileio {

#ifdef _WIN32

// The path is built from UTF-16, so its native wide form is set directly and never passes through
// the ANSI code page.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return {WideFromUtf8(utf8)};
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    return Utf8FromWide(path.native());
}

#else

// The bytes are copied unchanged into the native narrow string.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return {std::string(utf8)};
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    return path.native();
}

#endif

std::string ErrorText(const std::error_code& error) {
#ifdef _WIN32
    // On Windows, system_category values are GetLastError codes, so they go through
    // SystemErrorText to come out as UTF-8. Every other category uses message() as it is.
    if (error.category() == std::system_category()) {
        return SystemErrorText(static_cast<unsigned long>(error.value()));
    }
#endif
    return error.message();
}

}  // namespace talveno::fileio
