// SPDX-License-Identifier: MIT
// talveno-path: the installer's helper for the system's PATH, which NSIS
// cannot hold past 1024 characters.
//   talveno-path add FOLDER      FOLDER as PATH's last element
//   talveno-path remove FOLDER   every element equal to FOLDER taken out
// PATH is read and written whole, with its registry type kept; exit code 0
// when PATH holds what was asked, 1 (with the reason) when not, 2 on misuse.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

#include "path_list.h"

namespace {

constexpr const wchar_t* kEnvironmentKey =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

int Fail(const char* step, LSTATUS status) {
    std::fprintf(stderr, "talveno-path: %s: system error %ld\n", step, static_cast<long>(status));
    return 1;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3 ||
        (std::wstring(arguments[1]) != L"add" && std::wstring(arguments[1]) != L"remove")) {
        std::fprintf(stderr, "usage: talveno-path add|remove FOLDER\n");
        return 2;
    }
    const bool add = std::wstring(arguments[1]) == L"add";
    const std::wstring folder = arguments[2];
    ::LocalFree(static_cast<HLOCAL>(arguments));

    HKEY key = nullptr;
    LSTATUS status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0,
                                     KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, &key);
    if (status != ERROR_SUCCESS) {
        return Fail("open the environment key", status);
    }
    // Asked for its size first; asked again should it have grown meanwhile.
    DWORD type = REG_EXPAND_SZ;
    std::wstring path;
    for (;;) {
        DWORD bytes = 0;
        status = ::RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &bytes);
        if (status == ERROR_FILE_NOT_FOUND) {
            type = REG_EXPAND_SZ;
            path.clear();
            break;
        }
        if (status != ERROR_SUCCESS) {
            ::RegCloseKey(key);
            return Fail("read PATH", status);
        }
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            ::RegCloseKey(key);
            std::fprintf(stderr, "talveno-path: PATH is not a string value; left as it is\n");
            return 1;
        }
        path.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(path.size() * sizeof(wchar_t));
        status = ::RegQueryValueExW(key, L"Path", nullptr, &type,
                                    reinterpret_cast<BYTE*>(path.data()), &got);
        if (status == ERROR_MORE_DATA) {
            continue;
        }
        if (status != ERROR_SUCCESS) {
            ::RegCloseKey(key);
            return Fail("read PATH", status);
        }
        path.resize(got / sizeof(wchar_t));
        while (!path.empty() && path.back() == L'\0') {
            path.pop_back();
        }
        break;
    }
    const std::wstring changed = add ? talveno::winpath::WithEntry(path, folder)
                                     : talveno::winpath::WithoutEntry(path, folder);
    if (changed != path) {
        status =
            ::RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE*>(changed.c_str()),
                             static_cast<DWORD>((changed.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS) {
            ::RegCloseKey(key);
            return Fail("write PATH", status);
        }
        // Programs started from now on see the new PATH.
        ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                              reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 5000,
                              nullptr);
    }
    ::RegCloseKey(key);
    return 0;
}
