// SPDX-License-Identifier: MIT
// A console window on its load page, for the load page's tests: COM1 points
// at `com1` (a simulated device, or a path that does not exist); the person's
// answers come from ScriptedDialogs, the sound output records what it is
// asked to play, and the WAV folder is the case's own.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device_port.h"
#include "fast_forward.h"
#include "load_page.h"
#include "main_form.h"
#include "page_control.h"
#include "quick_console.h"
#include "quick_erase.h"
#include "recording_player.h"
#include "scripted_dialogs.h"
#include "simulator.h"
#include "wav_files.h"

namespace talveno::console {

using Bytes = std::vector<std::uint8_t>;

inline const QString kFormatMessage =
    QStringLiteral(" Неверный формат файла ! \n\r ( требуется: 16 бит, 8 кГц, 1 канал, <4 сек )\n");

struct LoadConsole {
    // `lineTimed`: the port's drain waits as a real UART's does, and the
    // worker runs the program's cycle; otherwise the quick one.
    explicit LoadConsole(const std::string& com1, bool lineTimed = false) {
        ConsoleOptions options = testing_support::QuickConsoleOptions();
        if (lineTimed) {
            options.linkCycleMs = link::LinkCycle::kCycleMs;
        }
        options.waitClock = clock.clock();
        options.portPaths = {{"COM1", com1}};
        options.player = &player;
        QDir().mkpath(wavFolder());
        options.messageFolder = wavFolder();
        form = std::make_unique<TMainForm>(dialogs, options);
        if (lineTimed) {
            form->klcom()->port().setLineTimed(link::kDeviceBaudRate);
        }
        form->show();
        pages = form->findChild<PageControl*>(QStringLiteral("PageControl"));
        pages->setCurrentIndex(1);
        page = form->findChild<LoadPage*>(QStringLiteral("pLoad"));
    }
    ~LoadConsole() { form->close(); }

    QString wav(const char* name, const Bytes& data, testing_support::WavFields f = {}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        testing_support::WriteFile(path.toStdString(), testing_support::WavBytes(data, f));
        return path;
    }
    void choose(int row, const QString& path) {
        dialogs.fileAnswers.push_back(path);
        QTest::mouseClick(page->rows[static_cast<std::size_t>(row)].button, Qt::LeftButton);
    }
    void load() { QTest::mouseClick(page->btLoad, Qt::LeftButton); }
    // Where the file dialog opens and converted files go: this case's own.
    QString wavFolder() const { return folder.filePath(QStringLiteral("WAV")); }

    QTemporaryDir folder;
    // The waits' clock, run ahead where a test waits out a reply limit.
    testing_support::SkippingClock clock;
    testing_support::FastForward ahead{clock};
    testing_support::RecordingPlayer player;
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    PageControl* pages = nullptr;
    LoadPage* page = nullptr;
};

inline std::map<std::uint8_t, int> CountCommands(const devsim::Simulator& device) {
    std::map<std::uint8_t, int> count;
    for (const auto& r : device.requests()) {
        ++count[r.command];
    }
    return count;
}

inline Bytes ExpectedSector(const Bytes& data) {
    Bytes image(65536, 0);
    for (std::size_t i = 0; i < data.size(); ++i) {
        image[i ^ 1U] = data[i];
    }
    return image;
}

using testing_support::QuickErase;

}  // namespace talveno::console
