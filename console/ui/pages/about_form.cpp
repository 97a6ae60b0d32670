// SPDX-License-Identifier: MIT
#include "about_form.h"

#include <QLabel>

#include "program_facts.h"
#include "ui_kit.h"

namespace talveno::console {

namespace {

// Wraps console::AddLabel with a Latin-1 object name, left and vertically centred text, and the
// given point size and weight.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect where, int pointSize,
                 bool bold) {
    QLabel* label = console::AddLabel(parent, QString::fromLatin1(name), text, where,
                                      {bold, pointSize, Qt::AlignLeft | Qt::AlignVCenter, true});
    // Clicks go through to the window, which closes on any of them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// Builds a fixed 490 by 281 white dialog. Every label is transparent to the mouse, so a press
// anywhere on the window reaches mousePressEvent.
TFormAbout::TFormAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("О программе..."));
    setFixedSize(490, 281);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // The banner across the top.
    auto* banner =
        AddLabel(this, "imgBanner", QStringLiteral("  TALVENO"), {0, 0, 490, 64}, 22, true);
    // Without its own background fill, the banner's navy stylesheet colour would not be painted
    // over the window's white palette.
    banner->setAutoFillBackground(true);
    banner->setStyleSheet(
        QStringLiteral("background-color: rgb(0, 0, 128); color: white; padding-left: 16px;"));

    AddLabel(this, "lbProduct",
             QStringLiteral("Консоль обслуживания и настройки речевого информатора"),
             {24, 80, 440, 40}, 11, true);
    AddLabel(this, "lbVersion", QStringLiteral("Версия ") + kProgramVersion, {24, 126, 440, 20}, 10,
             false);
    AddLabel(this, "lbLicence", QStringLiteral("Лицензия: ") + kProgramLicence, {24, 148, 440, 20},
             9, false);
    // An empty path from ReadmePath selects the "not found" sentence instead of a path.
    const QString readme = ReadmePath();
    AddLabel(this, "lbReadme",
             readme.isEmpty() ? QStringLiteral("Описание: README.md не найден рядом с программой.")
                              : QStringLiteral("Описание: ") + readme,
             {24, 170, 440, 34}, 9, false);
    AddLabel(this, "lbContact", QStringLiteral("Связь с разработчиками: ") + kProjectContact,
             {24, 206, 440, 20}, 9, false);
    AddLabel(this, "lbHint", QStringLiteral("Щёлкните мышью, чтобы закрыть окно."),
             {24, 240, 440, 20}, 8, false);
}

void TFormAbout::FormClick() {
    // Accepting closes the window, so a modal exec() returns Accepted whichever way it was closed
    // by a click.
    accept();
}

void TFormAbout::mousePressEvent(QMouseEvent* /*event*/) {
    // Any mouse button closes the window; the event itself is not looked at.
    FormClick();
}

}  // namespace talveno::console
