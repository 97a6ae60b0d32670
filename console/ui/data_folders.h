// SPDX-License-Identifier: MIT
// The folders WAV (voice messages) and CONFIG (configuration files) the file
// dialogs open in. They stand beside the program, where the operator keeps
// them with it. A program installed for the system (in a folder bin with
// share/talveno beside it, as /usr/bin is) or in a folder it may not write
// uses them under the user's data folder instead, and creates them there; a
// new WAV folder gets the sample messages installed with the program.
#pragma once

#include <QString>

namespace talveno::console {

// The folder `name` ("WAV" or "CONFIG"), created when missing.
[[nodiscard]] QString DataFolder(const QString& name);

// The same for a program in `programFolder`, with `userDataFolder` the
// user's folder for the program's data.
[[nodiscard]] QString DataFolder(const QString& name, const QString& programFolder,
                                 const QString& userDataFolder);

}  // namespace talveno::console
