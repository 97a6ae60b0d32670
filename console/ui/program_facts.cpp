// SPDX-License-Identifier: MIT
#include "program_facts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace talveno::console {

QString ReadmePath(const QString& programFolder, const QString& projectFolder) {
    const QString name = QStringLiteral("README.md");
    const QString places[] = {
        QDir::cleanPath(programFolder + QStringLiteral("/../share/doc/talveno/") + name),
        QDir(programFolder).filePath(name),
        projectFolder.isEmpty() ? QString() : QDir(projectFolder).filePath(name),
    };
    for (const QString& place : places) {
        if (!place.isEmpty() && QFileInfo(place).isFile()) {
            return QDir::toNativeSeparators(place);
        }
    }
    return {};
}

QString ReadmePath() {
    return ReadmePath(QCoreApplication::applicationDirPath(),
                      QString::fromUtf8(TALVENO_PROJECT_FOLDER));
}

}  // namespace talveno::console
