// SPDX-License-Identifier: MIT
// UTF-8 <-> UTF-16 and the system's error texts, for Windows' wide APIs.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cwctype>

#include "utf8_path.h"

namespace talveno::fileio {

std::wstring WideFromUtf8(std::string_view utf8) {
    // Empty input returns early, since a size of 0 makes the conversion call fail rather than
    // report a length of 0.
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // There are two passes. The call with no buffer returns the UTF-16 length needed, and the
    // second fills a string of exactly that size. A length of 0 from a failed conversion gives an
    // empty result.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    }
    return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    // This uses the same two-pass sizing as WideFromUtf8, in the other direction.
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    }
    return utf8;
}

std::string SystemErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the pointer, hence the cast of &text. LocalFree releases it and ignores null when
    // nothing was allocated.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide;
    if (length > 0 && text != nullptr) {
        wide.assign(text, length);
    }
    ::LocalFree(text);
    // The system's texts end in a line break, which a status line or a
    // message box does not want.
    while (!wide.empty() && std::iswspace(wide.back()) != 0) {
        wide.pop_back();
    }
    // An unknown code, or a text of only whitespace, ends as "system error 1234" for code 1234.
    if (wide.empty()) {
        return "system error " + std::to_string(code);
    }
    return Utf8FromWide(wide);
}

}  // namespace talveno::fileio
