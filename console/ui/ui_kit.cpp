// SPDX-License-Identifier: MIT
#include "ui_kit.h"

#include <QCoreApplication>
#include <QDir>

#include "data_folders.h"
#include "utf8_path.h"

namespace talveno::console {

// The font is touched only when bold or a point size is asked for. Otherwise the label keeps the
// font it inherits.
void DressLabel(QLabel* label, const QString& name, const QString& text, QRect where,
                LabelLook look) {
    label->setText(text);
    // An empty name leaves any object name the label already has.
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    label->setGeometry(where);
    label->setAlignment(look.alignment);
    label->setWordWrap(look.wordWrap);
    if (look.bold || look.pointSize > 0) {
        QFont font = label->font();
        font.setBold(look.bold);
        if (look.pointSize > 0) {
            font.setPointSize(look.pointSize);
        }
        label->setFont(font);
    }
}

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, QRect where,
                 LabelLook look) {
    // The parent owns the label and deletes it with itself.
    auto* label = new QLabel(parent);
    DressLabel(label, name, text, where, look);
    return label;
}

QString TwoDigits(int n) {
    // The number is padded with '0' to width 2: 7 → "07", 42 → "42". A wider number such as 123 is
    // kept whole.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

QString MessageFolder() {
    return DataFolder(QStringLiteral("WAV"));
}

QString ConfigFolder() {
    return DataFolder(QStringLiteral("CONFIG"));
}

std::filesystem::path FsPath(const QString& path) {
    // The text goes to UTF-8 and then to a path.
    return fileio::PathFromUtf8(path.toStdString());
}

}  // namespace talveno::console
