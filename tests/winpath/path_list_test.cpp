// SPDX-License-Identifier: MIT
// The installer's entry on PATH: put at the end once, taken out exactly, and
// everything else left as it stood, at any length.
#include <gtest/gtest.h>

#include <string>

#include "path_list.h"

namespace talveno::winpath {
namespace {

const std::wstring kEntry = L"C:\\Program Files\\TALVENO\\bin";

struct Case {
    const wchar_t* before;
    const wchar_t* added;    // WithEntry
    const wchar_t* removed;  // WithoutEntry
};

TEST(PathList, AddsOnceAtTheEndAndRemovesExactlyTheEntry) {
    const Case cases[] = {
        {L"C:\\a;C:\\b", L"C:\\a;C:\\b;C:\\Program Files\\TALVENO\\bin", L"C:\\a;C:\\b"},
        {L"", L"C:\\Program Files\\TALVENO\\bin", L""},
        // Already there, in another case: moved to the end, not doubled.
        {L"C:\\PROGRAM FILES\\talveno\\BIN;C:\\a", L"C:\\a;C:\\Program Files\\TALVENO\\bin",
         L"C:\\a"},
        // A folder that merely starts with the entry stays; so do empty elements.
        {L"C:\\Program Files\\TALVENO\\bin2;;C:\\a;",
         L"C:\\Program Files\\TALVENO\\bin2;;C:\\a;;C:\\Program Files\\TALVENO\\bin",
         L"C:\\Program Files\\TALVENO\\bin2;;C:\\a;"},
        {L"C:\\a;C:\\Program Files\\TALVENO\\bin;C:\\b;C:\\Program Files\\TALVENO\\bin",
         L"C:\\a;C:\\b;C:\\Program Files\\TALVENO\\bin", L"C:\\a;C:\\b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithEntry(c.before, kEntry), c.added) << std::wstring(c.before).size();
        EXPECT_EQ(WithoutEntry(c.before, kEntry), c.removed);
        EXPECT_EQ(WithoutEntry(WithEntry(c.before, kEntry), kEntry), c.removed);
    }
}

// Far past the 1024 characters an installer's own strings hold.
TEST(PathList, ALongPathComesBackWholeAfterAddingAndRemoving) {
    std::wstring path = L"C:\\Windows\\system32;C:\\Windows";
    for (int n = 0; path.size() < 5000; ++n) {
        path += L";C:\\Tools\\Папка " + std::to_wstring(n);
    }
    const std::wstring added = WithEntry(path, kEntry);
    EXPECT_EQ(added, path + L";" + kEntry);
    EXPECT_EQ(WithoutEntry(added, kEntry), path);
}

}  // namespace
}  // namespace talveno::winpath
