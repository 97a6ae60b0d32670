// SPDX-License-Identifier: MIT
#include "whole_file.h"

#include <QSaveFile>

namespace talveno::console {

bool WriteWholeFile(const QString& path, QByteArrayView bytes, QString* reason) {
    QSaveFile file(path);
    const auto fail = [&] {
        if (reason != nullptr) {
            *reason = file.errorString();
        }
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        return fail();
    }
    // QSaveFile's commit does not see an error of the buffered bytes' last
    // write (a full disk): it would rename a cut file over the old one and
    // report success. So the bytes are flushed and checked first.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        const bool failed = fail();
        file.cancelWriting();
        return failed;
    }
    return file.commit() || fail();
}

}  // namespace talveno::console
