// SPDX-License-Identifier: MIT
// What the console says of itself in its About window: its version, its
// licence, the project's contact and where its README stands.
#pragma once

#include <QString>

namespace talveno::console {

inline const QString kProgramVersion = QStringLiteral("1.0");
inline const QString kProgramLicence = QStringLiteral("MIT");
inline const QString kProjectContact = QStringLiteral("TALVENO developers <dev@talveno.org>");

// The README of a program in `programFolder`: installed with it (bin with
// share/doc/talveno beside it, as /usr/bin has), beside it, the Windows
// package's README.txt (beside it in the ZIP, above bin once installed), or
// in `projectFolder` (a program run from its build); empty when none of them
// holds one.
[[nodiscard]] QString ReadmePath(const QString& programFolder, const QString& projectFolder);
// The same for this program and the project it was built from.
[[nodiscard]] QString ReadmePath();

}  // namespace talveno::console
