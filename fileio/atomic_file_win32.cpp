// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>
#include <string>

#include "atomic_file.h"

namespace talveno::fileio {

namespace {

std::string Failure(const char* step) {
    const DWORD code = GetLastError();
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, sizeof text, nullptr);
    std::string reason(text, n);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
        reason.pop_back();
    }
    return std::string(step) + ": " + (reason.empty() ? std::to_string(code) : reason);
}

}  // namespace

std::string WriteFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes) {
    const std::filesystem::path temporary = path.wstring() + L".tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Failure("create");
    }
    std::size_t done = 0;
    bool written = true;
    while (written && done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
        DWORD n = 0;
        written = WriteFile(file, bytes.data() + done, chunk, &n, nullptr) != 0 && n > 0;
        done += n;
    }
    if (!written || FlushFileBuffers(file) == 0) {
        std::string reason = Failure("write");
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        return reason;
    }
    CloseHandle(file);
    if (MoveFileExW(temporary.c_str(), path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        std::string reason = Failure("rename");
        DeleteFileW(temporary.c_str());
        return reason;
    }
    return {};
}

}  // namespace talveno::fileio
