// SPDX-License-Identifier: MIT
// The wide API throughout, with each path's own wide string: a Cyrillic
// folder name never goes through the ANSI code page.
#include <windows.h>

#include <algorithm>
#include <string>

#include "atomic_file.h"
#include "atomic_target.h"
#include "utf8_path.h"

namespace talveno::fileio {

namespace {

std::string Failure(const char* step, DWORD code) {
    return std::string(step) + ": " + SystemErrorText(code);
}

// A name such as NUL or COM1 is a device even where no file is; only a disk
// file may be replaced.
bool IsDevice(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool device = GetFileType(h) != FILE_TYPE_DISK;
    CloseHandle(h);
    return device;
}

}  // namespace

std::string WriteFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes) {
    const detail::Target target = detail::ResolveTarget(path);
    if (!target.refusal.empty()) {
        return target.refusal;
    }
    if (IsDevice(target.path)) {
        return "a device, not a regular file";
    }
    const std::filesystem::path folder = detail::FolderOf(target.path);
    std::filesystem::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (std::uint32_t attempt = 0;
         file == INVALID_HANDLE_VALUE && attempt < detail::kTemporaryAttempts; ++attempt) {
        temporary = folder / detail::TemporaryName(attempt);
        // CREATE_NEW: a new file of our own or nothing.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            return Failure("create", GetLastError());
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return Failure("create", ERROR_FILE_EXISTS);
    }
    const auto fail = [&](const char* step, DWORD code) {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
        DeleteFileW(temporary.c_str());
        return Failure(step, code);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
        DWORD n = 0;
        if (WriteFile(file, bytes.data() + done, chunk, &n, nullptr) == 0) {
            return fail("write", GetLastError());
        }
        if (n == 0) {
            return fail("write", ERROR_DISK_FULL);
        }
        done += n;
    }
    if (FlushFileBuffers(file) == 0) {
        return fail("sync", GetLastError());
    }
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    // The target's attributes (read-only, hidden) go with the new file.
    const DWORD attributes = GetFileAttributesW(target.path.c_str());
    if (target.exists && attributes != INVALID_FILE_ATTRIBUTES) {
        (void)SetFileAttributesW(temporary.c_str(),
                                 attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    }
    if (MoveFileExW(temporary.c_str(), target.path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        return fail("rename", GetLastError());
    }
    return {};
}

}  // namespace talveno::fileio
