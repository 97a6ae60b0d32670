// SPDX-License-Identifier: MIT
// Presses "Стоп" in the progress window once it shows `page` acknowledged
// pages of the message under way: for a window test that needs a few pages
// of a load, not the whole of it.
#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

#include "load_form.h"

namespace talveno::console {

class StopAtPage {
public:
    StopAtPage(TLoadForm& progress, int page) {
        QObject::connect(&timer_, &QTimer::timeout, &progress, [this, &progress, page] {
            if (progress.lbPage->text().toInt() >= page) {
                QTest::mouseClick(progress.btStop, Qt::LeftButton);
                timer_.stop();
            }
        });
        timer_.start(20);
    }

    // Whether the load got that far and was stopped there.
    [[nodiscard]] bool pressed() const { return !timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace talveno::console
