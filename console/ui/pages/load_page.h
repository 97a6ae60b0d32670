// pLoad: the fifteen voice message rows, choosing a WAV file per row, and the
// load batch that writes the ticked messages into the device FLASH.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "elided_label.h"
#include "load_batch.h"
#include "shape.h"

namespace talveno::console {

class DeviceSession;
class TLoadForm;
class UserDialogs;

class LoadPage : public QWidget, private LoadRows {
public:
    LoadPage(QWidget* parent, DeviceSession& session, UserDialogs& dialogs, TLoadForm& progress);

    // The "..." buttons: choose and check the WAV file of row `tag`.
    void btOpenFileClick(int tag);
    // The load button: the whole batch (LoadBatch), with btLoad disabled
    // meanwhile.
    void btLoadClick();

    // The folder the file dialog opens in: WAV beside the program, or under
    // the user's data folder (DataFolder).
    [[nodiscard]] static QString messageFolder();

    struct Row {
        QLabel* number;       // "00".."14" at the left edge
        QLabel* caption;      // "Сообщение #NN"
        ElidedLabel* stName;  // the file's full path; the row's only store of it
        QPushButton* button;  // "..."
        Shape* fileMark;      // sNN: lime once a valid file was chosen
        QCheckBox* tick;      // cbNN: load this row
        Shape* resultMark;    // seNN: lime loaded, red failed
    };
    std::array<Row, kMessageCount> rows{};
    QPushButton* btLoad;

private:
    // The rows as the batch sees them.
    [[nodiscard]] bool ticked(int n) const override;
    [[nodiscard]] std::string fileName(int n) const override;
    void startRow(int n) override;
    void finishRow(int n, bool loaded) override;

    DeviceSession& session_;
    UserDialogs& dialogs_;
    TLoadForm& progress_;
};

}  // namespace talveno::console
