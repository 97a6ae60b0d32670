// SPDX-License-Identifier: MIT
// Qt's own texts (the file dialogs, the standard buttons, its error boxes) in
// the language of the console's interface, which is Russian: otherwise they
// stand in English beside it.
#pragma once

#include <QLocale>
#include <QTranslator>
#include <vector>

class QCoreApplication;

namespace talveno::console {

// Installs Qt's translations for `language` into `app`, from Qt's own folder
// (on Debian the package qt6-translations-l10n) or, where Qt is deployed with
// the program, from "translations" beside it. The translators belong to
// `app`; none are installed when no file is found, and Qt's English stays.
std::vector<QTranslator*> InstallQtTranslations(QCoreApplication& app,
                                                const QLocale& language = QLocale(QLocale::Russian,
                                                                                  QLocale::Russia));

}  // namespace talveno::console
