// SPDX-License-Identifier: MIT
#include "program_facts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace talveno::console {

QString ReadmePath(const QString& programFolder, const QString& projectFolder) {
    const QString name = QStringLiteral("README.md");
    // The Windows package's README is a text file: beside the program in the
    // ZIP, above its bin folder once installed.
    const QString windowsName = QStringLiteral("README.txt");
    const QString places[] = {
        QDir::cleanPath(programFolder + QStringLiteral("/../share/doc/talveno/") + name),
        QDir(programFolder).filePath(name),
        QDir(programFolder).filePath(windowsName),
        QDir::cleanPath(programFolder + QStringLiteral("/../") + windowsName),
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
