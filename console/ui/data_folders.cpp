// SPDX-License-Identifier: MIT
#include "data_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace talveno::console {

namespace {

// Where the installed program's shared files are: <prefix>/share/talveno.
QString SharedFolder(const QString& programFolder) {
    // cleanPath folds the "..": "/usr/bin" gives "/usr/share/talveno".
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/talveno"));
}

bool InstalledForTheSystem(const QString& programFolder) {
    // Both must hold: a folder named bin without the shared folder beside it counts as a program
    // kept beside its folders.
    return QDir(programFolder).dirName() == QStringLiteral("bin") &&
           QFileInfo(SharedFolder(programFolder)).isDir();
}

}  // namespace

QString DataFolder(const QString& name) {
    return DataFolder(name, QCoreApplication::applicationDirPath(),
                      QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                          .filePath(QStringLiteral("talveno")));
}

QString DataFolder(const QString& name, const QString& programFolder,
                   const QString& userDataFolder) {
    // The path is returned whatever mkpath reports.
    if (!InstalledForTheSystem(programFolder) && QFileInfo(programFolder).isWritable()) {
        QString beside = QDir(programFolder).filePath(name);
        QDir().mkpath(beside);
        return beside;
    }
    QString folder = QDir(userDataFolder).filePath(name);
    // Measured before mkpath, which would otherwise make every folder look as if it already
    // existed.
    const bool fresh = !QFileInfo::exists(folder);
    QDir().mkpath(folder);
    if (fresh) {
        // The samples, once: a sample the user deleted stays deleted.
        const QDir samples(QDir(SharedFolder(programFolder)).filePath(name));
        // Only plain files are copied, from <prefix>/share/talveno/<name>; a copy that fails is
        // passed over and the rest still go.
        for (const QString& file : samples.entryList(QDir::Files)) {
            (void)QFile::copy(samples.filePath(file), QDir(folder).filePath(file));
        }
    }
    return folder;
}

}  // namespace talveno::console
