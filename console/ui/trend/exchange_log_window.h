// SPDX-License-Identifier: MIT
// "Журнал обмена": each frame out and in while the window is open, with the
// counts that tell a dead cable (requests, no replies) from a wrong port or a
// damaged line (bad checksums) or a slow device (the times since requests).
// Closed, it records nothing and the link spends nothing on it.
#pragma once

#include <QTimer>
#include <QWidget>
#include <vector>

#include "frame_log.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace talveno::console {

class DeviceSession;
class FrameLogModel;
class UserDialogs;

class ExchangeLogWindow final : public QWidget {
public:
    ExchangeLogWindow(DeviceSession& session, UserDialogs& dialogs, QWidget* parent);
    ~ExchangeLogWindow() override;
    ExchangeLogWindow(const ExchangeLogWindow&) = delete;
    ExchangeLogWindow& operator=(const ExchangeLogWindow&) = delete;

    // Takes the frames logged since the last refresh into the table; a timer
    // calls it four times a second.
    void refresh();
    // The shown frames as the saved text's lines: the selected rows, or all
    // when none is selected.
    [[nodiscard]] QString selectedText() const;
    void copy();
    void save();
    void clear();

    [[nodiscard]] const FrameLog& log() const { return log_; }
    [[nodiscard]] const FrameLogModel& model() const { return *model_; }
    // The frames the table shows (the filter's), in its order.
    [[nodiscard]] std::vector<LoggedFrame> shown() const;

    QComboBox* cbFilter = nullptr;
    QLabel* lbCounts = nullptr;
    QTableView* table = nullptr;
    QPushButton* btCopy = nullptr;
    QPushButton* btSave = nullptr;
    QPushButton* btClear = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void noteCommands();
    void showCounts();

    DeviceSession& session_;
    UserDialogs& dialogs_;
    FrameLog log_;
    FrameLogModel* model_ = nullptr;
    std::uint64_t noted_ = 0;  // frames whose command the filter has looked at
    bool followEnd_ = true;    // the table's end is shown: new rows scroll it
    QTimer timer_;
    QString folder_;
};

}  // namespace talveno::console
