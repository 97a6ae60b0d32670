// SPDX-License-Identifier: MIT
#include "qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace talveno::console {

std::vector<QTranslator*> InstallQtTranslations(QCoreApplication& app, const QLocale& language) {
    // For each catalog the folders are tried in this order and the first with a matching file
    // wins, so Qt's installed translations come before those beside the program and the built-in
    // resource.
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        // Built into the Windows program.
        QStringLiteral(":/qt-translations")};
    std::vector<QTranslator*> installed;
    // qtbase holds the dialogs and buttons; qtserialport the port's errors.
    for (const QString& catalog : {QStringLiteral("qtbase"), QStringLiteral("qtserialport")}) {
        // Parented to `app`, so an installed translator lives as long as the application; one that
        // loads nothing is deleted at once.
        auto* translator = new QTranslator(&app);
        bool loaded = false;
        for (const QString& folder : folders) {
            if (translator->load(language, catalog, QStringLiteral("_"), folder)) {
                loaded = true;
                break;
            }
        }
        // Only translators both loaded and accepted are returned; with no file in any folder the
        // vector is empty.
        if (loaded && QCoreApplication::installTranslator(translator)) {
            installed.push_back(translator);
        } else {
            delete translator;
        }
    }
    return installed;
}

}  // namespace talveno::console
