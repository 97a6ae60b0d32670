// SPDX-License-Identifier: MIT
// Writing a file whole or not at all: the bytes go beside the file and are
// renamed over it only when every one was written, so a failure (a full
// disk, a folder that may not be written) leaves an existing file as it was.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace talveno::console {

// True when `path` now holds `bytes`. On failure `reason` (when given) gets
// the system's description, for the detail of a message box.
[[nodiscard]] bool WriteWholeFile(const QString& path, QByteArrayView bytes,
                                  QString* reason = nullptr);

}  // namespace talveno::console
