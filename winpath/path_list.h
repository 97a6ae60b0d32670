// SPDX-License-Identifier: MIT
// The system's PATH as a list of folders between semicolons: one entry put
// at its end or taken out, every other element (empty ones included) kept as
// it stands. For the installer's helper, which reads and writes PATH whole,
// at any length.
#pragma once

#include <string>
#include <string_view>

namespace talveno::winpath {

// `path` without every element equal to `entry` (letters compared without
// case, as Windows compares folder names).
[[nodiscard]] std::wstring WithoutEntry(std::wstring_view path, std::wstring_view entry);

// `path` with `entry` as its last element, and nowhere else.
[[nodiscard]] std::wstring WithEntry(std::wstring_view path, std::wstring_view entry);

}  // namespace talveno::winpath
