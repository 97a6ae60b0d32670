// SPDX-License-Identifier: MIT
// "Образ устройства" in the main menu: a device image (.tvimg, the
// configuration and the messages in one file) opened onto the load page's
// rows and the configuration page, the two pages saved as one, and the whole
// image written into the device: the messages with the load page's batch,
// then the configuration written and read back, in the one progress window,
// with its result at the end.
#pragma once

#include <QLabel>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <memory>

#include "load_batch.h"

class QMenu;
class QTabWidget;
class QWidget;

namespace talveno::console {

class ConfigPage;
class DeviceSession;
class LoadPage;
class TLoadForm;
class UserDialogs;

class DeviceImageMenu : public QObject {
public:
    // Fills `images`, the menu "Образ устройства".
    // `pages` holds the two pages: each phase of a write shows its page, as
    // the device is asked only for the requests of the page shown.
    DeviceImageMenu(QMenu& images, DeviceSession& session, UserDialogs& dialogs, QTabWidget& pages,
                    LoadPage& loadPage, ConfigPage& configPage, TLoadForm& progress);
    ~DeviceImageMenu() override;
    DeviceImageMenu(const DeviceImageMenu&) = delete;
    DeviceImageMenu& operator=(const DeviceImageMenu&) = delete;

    void mnImageOpenClick();
    void mnImageSaveClick();
    void mnImageWriteClick();

    // "Из образа: site.tvimg" on both pages while they hold an opened image.
    [[nodiscard]] QLabel* loadPageMark() const { return loadMark_; }
    [[nodiscard]] QLabel* configPageMark() const { return configMark_; }

private:
    // What an opened image says of a row beyond its sound.
    struct RowFromImage {
        QString path;  // the sound as a file for the row; the row still holds it when equal
        std::string name;
        std::string note;
    };

    void markPages(const QString& imageFile);
    // Writes and reads back the configuration page's record; empty when the
    // device holds it, else why not.
    [[nodiscard]] QString writeConfiguration();

    DeviceSession& session_;
    UserDialogs& dialogs_;
    QTabWidget& pages_;
    LoadPage& loadPage_;
    ConfigPage& configPage_;
    TLoadForm& progress_;
    QLabel* loadMark_;
    QLabel* configMark_;
    std::unique_ptr<QTemporaryDir> sounds_;  // the opened image's sounds, as the rows' files
    std::array<RowFromImage, kMessageCount> fromImage_{};
};

}  // namespace talveno::console
