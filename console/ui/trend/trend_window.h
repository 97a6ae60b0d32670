// SPDX-License-Identifier: MIT
// "График": АД1 and АД2 over the last two minutes with their thresholds,
// and below the plot the inputs' change history, newest first. It records
// the status replies the console receives anyway, and only while it is open:
// a change that happened while it was closed is not listed, as it was not
// seen when it happened.
#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include "trend_record.h"

class QPushButton;
class QTableWidget;

namespace talveno::console {

class DeviceSession;
class TrendPlot;
class UserDialogs;

class TrendWindow final : public QWidget {
public:
    TrendWindow(DeviceSession& session, UserDialogs& dialogs, QWidget* parent);
    ~TrendWindow() override;
    TrendWindow(const TrendWindow&) = delete;
    TrendWindow& operator=(const TrendWindow&) = delete;

    // Takes what came since the last refresh onto the plot and the history
    // (nothing while paused); a timer calls it four times a second.
    void refresh();
    // "Сохранить CSV...": the shown samples, by the file dialog's choice.
    void saveCsv();
    [[nodiscard]] const TrendRecord& record() const { return record_; }

    TrendPlot* plot = nullptr;
    QPushButton* btPause = nullptr;
    QPushButton* btSaveCsv = nullptr;
    QTableWidget* history = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void addChangeRows();
    [[nodiscard]] QDateTime wallTime(TrendMillis at) const;

    DeviceSession& session_;
    UserDialogs& dialogs_;
    TrendRecord record_;
    QTimer timer_;
    std::uint64_t shownChanges_ = 0;
    QString folder_;
    TrendMillis clockStart_{0};
    QDateTime wallStart_;
};

}  // namespace talveno::console
