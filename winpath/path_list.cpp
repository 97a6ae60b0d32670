// SPDX-License-Identifier: MIT
#include "path_list.h"

#include <algorithm>
#include <cwctype>

namespace talveno::winpath {

namespace {

// Equal length is checked first, so "...\bin2" never matches "...\bin"; only then is each
// character pair compared after towlower.
bool SameFolder(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) ==
                      std::towlower(static_cast<wint_t>(y));
           });
}

}  // namespace

std::wstring WithoutEntry(std::wstring_view path, std::wstring_view entry) {
    std::wstring kept;
    // Stops a dropped first element from leaving a stray separator: with X removed from "X;C:\a",
    // "C:\a" is written with no leading ';'.
    bool first = true;
    std::size_t start = 0;
    for (;;) {
        // A trailing ';' yields one more, empty, element found at npos, so "C:\a;" comes back as
        // "C:\a;".
        const std::size_t end = path.find(L';', start);
        const std::wstring_view element = path.substr(
            start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start);
        if (!SameFolder(element, entry)) {
            if (!first) {
                kept += L';';
            }
            kept += element;
            first = false;
        }
        if (end == std::wstring_view::npos) {
            return kept;
        }
        start = end + 1;
    }
}

std::wstring WithEntry(std::wstring_view path, std::wstring_view entry) {
    // Every earlier copy is taken out first, so the entry appears only at the end.
    std::wstring result = WithoutEntry(path, entry);
    // Always a separator of its own, so that taking the entry out again
    // gives back a PATH that ended in one.
    if (!result.empty()) {
        result += L';';
    }
    result += entry;
    return result;
}

}  // namespace talveno::winpath
