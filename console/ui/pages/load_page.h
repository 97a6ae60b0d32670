// SPDX-License-Identifier: MIT
// pLoad: the fifteen voice message rows, choosing a WAV file per row (the
// "..." button or a file dropped on the row; a refused sound may be
// converted), hearing it, and the load batch that writes the ticked messages
// into the device FLASH.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

#include "elided_label.h"
#include "load_batch.h"
#include "shape.h"

namespace talveno::console {

class DeviceSession;
class MessagePlayer;
class TLoadForm;
class UserDialogs;

struct LoadPageSetup {
    // Plays the rows' files; null: the system's sound output, made when first
    // needed.
    MessagePlayer* player = nullptr;
    // Where the file dialog opens and converted files go; empty: the WAV
    // folder (MessageFolder).
    QString folder;
};

class LoadPage : public QWidget, private LoadRows {
public:
    LoadPage(QWidget* parent, DeviceSession& session, UserDialogs& dialogs, TLoadForm& progress,
             const LoadPageSetup& setup = {});
    ~LoadPage() override;

    // The "..." buttons: choose and check the WAV file of row `tag`.
    void btOpenFileClick(int tag);
    // Checks `path` and makes it row `tag`'s file, as "..." does; a sound in
    // another format is offered for conversion.
    void chooseFile(int tag, const QString& path);
    // The play buttons: plays row `tag`'s file, or stops it when it plays.
    void playClick(int tag);
    // The row whose file plays now, or -1.
    [[nodiscard]] int playingRow() const { return playingRow_; }
    // The row under a point of the page, or -1.
    [[nodiscard]] static int rowAt(QPoint point);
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
        QLabel* length;       // how long the file plays, "2.37 с"
        QPushButton* button;  // "..."
        QPushButton* play;    // plays the file; again: stops it
        Shape* fileMark;      // sNN: lime once a valid file was chosen
        QCheckBox* tick;      // cbNN: load this row
        Shape* resultMark;    // seNN: lime loaded, red failed
    };
    std::array<Row, kMessageCount> rows{};
    QPushButton* btLoad;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    [[nodiscard]] QString folder() const;
    [[nodiscard]] MessagePlayer& player();
    void stopPlaying();

    // The rows as the batch sees them.
    [[nodiscard]] bool ticked(int n) const override;
    [[nodiscard]] std::string fileName(int n) const override;
    void startRow(int n) override;
    void finishRow(int n, bool loaded) override;

    DeviceSession& session_;
    UserDialogs& dialogs_;
    TLoadForm& progress_;
    LoadPageSetup setup_;
    std::unique_ptr<MessagePlayer> ownPlayer_;
    int playingRow_ = -1;
    QTimer playEnd_;  // the playing row's button back when its sound ends
};

}  // namespace talveno::console
