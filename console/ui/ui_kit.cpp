#include "ui_kit.h"

#include <QCoreApplication>
#include <QDir>

namespace talveno::console {

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, QRect where,
                 LabelLook look) {
    auto* label = new QLabel(text, parent);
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
    return label;
}

QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

namespace {

QString FolderBesideProgram(const QString& name) {
    const QString folder = QDir(ProgramFolder()).filePath(name);
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

QString MessageFolder() {
    return FolderBesideProgram(QStringLiteral("WAV"));
}

QString ConfigFolder() {
    return FolderBesideProgram(QStringLiteral("CONFIG"));
}

std::filesystem::path FsPath(const QString& path) {
    return {path.toStdU16String()};
}

}  // namespace talveno::console
