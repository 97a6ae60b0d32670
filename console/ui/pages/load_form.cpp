// SPDX-License-Identifier: MIT
#include "load_form.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "ui_kit.h"

namespace talveno::console {

namespace {

// Adds a label that has no tooltip or size override; the text is left and vertically centred
// unless another alignment is given.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect where, bool bold,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    return AddLabel(parent, QString::fromLatin1(name), text, where, {bold, 0, align});
}

}  // namespace

// A Qt::Dialog owned by the main window stays above it. CustomizeWindowHint with only
// WindowTitleHint gives a title bar without the default system buttons.
TLoadForm::TLoadForm(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("LoadForm"));
    setWindowTitle(QStringLiteral("Загрузка данных..."));
    setFixedSize(491, 181);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Выполняется загрузка данных :"),
                       {16, 10, 300, 18}, true);
    Label1->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Файл"), {16, 38, 50, 18}, false);
    lbFile = new ElidedLabel(this);
    DressLabel(lbFile, QStringLiteral("lbFile"), QStringLiteral("lbFile"), {64, 38, 421, 18},
               {true});
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Сектор"), {16, 66, 60, 18}, false);
    lbSector =
        MakeLabel(this, "lbSector", QStringLiteral("00"), {80, 66, 40, 18}, true, Qt::AlignCenter);
    Label5 = MakeLabel(this, "Label5", QStringLiteral("Страница"), {150, 66, 70, 18}, false);
    lbPage =
        MakeLabel(this, "lbPage", QStringLiteral("000"), {222, 66, 50, 18}, true, Qt::AlignCenter);
    pBar = new QProgressBar(this);
    pBar->setObjectName(QStringLiteral("pBar"));
    pBar->setGeometry(16, 96, 459, 20);
    // The range 0..65535 holds 256 pages of 256 bytes less one; setBar clamps values above it.
    pBar->setRange(0, 65535);
    pBar->setValue(0);
    pBar->setTextVisible(false);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("Всего загружено байт"), {16, 136, 170, 18},
                       false);
    lbBytes = MakeLabel(this, "lbBytes", QStringLiteral("000000"), {190, 136, 80, 18}, true,
                        Qt::AlignCenter);

    btStop = new QPushButton(QStringLiteral("Стоп"), this);
    btStop->setObjectName(QStringLiteral("btStop"));
    btStop->setGeometry(390, 132, 85, 26);
    connect(btStop, &QPushButton::clicked, this, &TLoadForm::requestStop);

    // Centres the window on the primary screen's free area; with no screen it keeps its default
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TLoadForm::clearStop() {
    // Also re-enables the button that an earlier stop disabled.
    stopRequested_ = false;
    btStop->setEnabled(true);
}

void TLoadForm::requestStop() {
    // Only a flag is set; nothing under way is interrupted, since the batch reads stopRequested
    // itself.
    stopRequested_ = true;
    // Asked once is enough; the batch ends at its next look.
    btStop->setEnabled(false);
}

void TLoadForm::keyPressEvent(QKeyEvent* event) {
    // Escape acts like "Стоп"; other keys go to QWidget as usual.
    if (event->key() == Qt::Key_Escape) {
        requestStop();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace talveno::console
