// SPDX-License-Identifier: MIT
// TLoadForm: the progress window of message loading. Created hidden; the load
// batch shows it, writes its labels and hides it. Not modal, but owned by the
// main window, so that it stays above it (a click into the main window's menu
// would otherwise hide it and its "Стоп" button). Its "Стоп" button and
// Escape ask the batch to end after the request under way.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "elided_label.h"

namespace talveno::console {

class TLoadForm : public QWidget {
public:
    explicit TLoadForm(QWidget* owner);

    // A batch begins: no stop asked.
    void clearStop();
    void requestStop();
    [[nodiscard]] bool stopRequested() const { return stopRequested_; }

    QLabel* Label1;
    QLabel* Label3;
    ElidedLabel* lbFile;  // a long path shown with its middle left out
    QLabel* Label2;
    QLabel* lbSector;
    QLabel* Label5;
    QLabel* lbPage;
    QProgressBar* pBar;
    QLabel* Label4;
    QLabel* lbBytes;
    QPushButton* btStop;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool stopRequested_ = false;
};

}  // namespace talveno::console
