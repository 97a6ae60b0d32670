// SPDX-License-Identifier: MIT
// Choosing voice message files and loading them into the simulated device.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <map>

#include "busy_window.h"
#include "config_page.h"
#include "data_folders.h"
#include "fifo.h"
#include "load_console.h"
#include "load_form.h"
#include "load_page.h"
#include "main_form.h"
#include "page_control.h"
#include "qt_pump.h"
#include "request_table.h"
#include "scripted_dialogs.h"
#include "simulator.h"
#include "wav_files.h"

namespace talveno::console {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using testing_support::WavBytes;

// A device as slow as a real one, on a line as slow as a real one: it takes
// and sends bytes at 57600 baud, answers flash mode after 60 ms, erases in
// 300 ms and answers a page after 3 ms; and a further random 0..`randomMs`.
devsim::SimulatorOptions RealDeviceTiming(int randomMs = 0, std::uint32_t seed = 1) {
    devsim::SimulatorOptions options;
    options.pace = true;
    options.eraseTime = 300ms;
    options.faults.commandDelay[protocol::CMD_FLASH_MODE] = 60ms;
    options.faults.commandDelay[protocol::CMD_PAGE_WRITE] = 3ms;
    options.faults.randomDelayMax = std::chrono::milliseconds(randomMs);
    options.faults.randomSeed = seed;
    return options;
}

std::vector<std::uint8_t> Commands(const devsim::Simulator& device) {
    std::vector<std::uint8_t> commands;
    for (const auto& r : device.requests()) {
        if (commands.empty() || commands.back() != r.command) {
            commands.push_back(r.command);
        }
    }
    return commands;
}

TEST(LoadPage, ChoosingFiles) {
    LoadConsole c("/dev/talveno-test-no-such-port");
    c.dialogs.boxes.clear();
    LoadPage::Row& row = c.page->rows[3];
    EXPECT_EQ(row.button->objectName(), QStringLiteral("Button4"));
    EXPECT_EQ(row.caption->objectName(), QStringLiteral("StaticText7"));

    const QString good = c.wav("good.wav", Bytes(100, 7));
    c.choose(3, good);
    ASSERT_EQ(c.dialogs.requests.size(), 1U);
    const auto& request = c.dialogs.requests[0];
    EXPECT_EQ(request.title, QStringLiteral("Открыть файл со звуковым сообщением...  ( # 3 ) "));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("wav"));
    EXPECT_TRUE(request.directory.endsWith(QStringLiteral("WAV")));
    EXPECT_TRUE(QDir(request.directory).exists());
    EXPECT_EQ(row.stName->text(), QDir::toNativeSeparators(good));
    EXPECT_EQ(row.fileMark->brushColor(), clLime);
    EXPECT_FALSE(row.tick->isChecked());

    // Cancelled, refused, unreadable or cut short: the row keeps its file.
    c.choose(3, QString());
    c.choose(3, c.wav("stereo.wav", Bytes(100, 7), {2, 8000, 16, -1}));
    c.choose(3, c.folder.filePath(QStringLiteral("typed-but-missing.wav")));
    const QString stub = c.folder.filePath(QStringLiteral("stub.wav"));
    testing_support::WriteFile(stub.toStdString(), Bytes(30, 1));
    c.choose(3, stub);
    EXPECT_EQ(row.stName->text(), QDir::toNativeSeparators(good));
    EXPECT_EQ(row.fileMark->brushColor(), clLime);
    ASSERT_EQ(c.dialogs.boxes.size(), 3U);
    EXPECT_EQ(c.dialogs.boxes[0].title, QStringLiteral("ОШИБКА..."));
    EXPECT_EQ(c.dialogs.boxes[0].text, kFormatMessage);
    EXPECT_EQ(c.dialogs.boxes[1].title, QStringLiteral("WARNING..."));
    EXPECT_EQ(c.dialogs.boxes[1].text, QStringLiteral(" Невозможно открыть выбранный файл! "));
    EXPECT_EQ(c.dialogs.boxes[2].text, kFormatMessage);
    for (const auto& box : c.dialogs.boxes) {
        EXPECT_EQ(box.icon, BoxIcon::Error);
    }
}

// A FIFO chosen as a message is refused at once, as a file that cannot be
// opened: opening it would wait for a writer with the window frozen.
TEST(LoadPage, AFifoIsRefusedAtOnce) {
    LoadConsole c("/dev/talveno-test-no-such-port");
    testing_support::Fifo fifo(c.folder.filePath(QStringLiteral("pipe.wav")).toStdString());
    ASSERT_TRUE(fifo.made());
    c.dialogs.boxes.clear();
    c.choose(3, QString::fromStdString(fifo.path()));
    EXPECT_FALSE(fifo.unblocked);
    ASSERT_EQ(c.dialogs.boxes.size(), 1U);
    EXPECT_EQ(c.dialogs.boxes[0].title, QStringLiteral("WARNING..."));
    EXPECT_EQ(c.dialogs.boxes[0].text, QStringLiteral(" Невозможно открыть выбранный файл! "));
    EXPECT_TRUE(c.page->rows[3].stName->text().isEmpty());
}

// Qt's own open dialog takes a typed name of a file that does not exist, so
// the console's box can answer it (ChoosingFiles): no box of Qt's own inside
// the dialog.
TEST(FileDialog, TakesATypedNameOfAMissingFile) {
    QTemporaryDir folder;
    bool qtBoxShown = false;
    bool typed = false;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, &operatorHand, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            qtBoxShown = true;
            box->done(0);
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        if (qtBoxShown) {
            dialog->reject();
        } else if (!typed) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QStringLiteral("typed-but-missing.wav"));
            typed = true;
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    operatorHand.start(50);
    QtUserDialogs dialogs;
    FileDialogRequest request;
    request.directory = folder.path();
    request.filter = QStringLiteral("Файлы Windows PCM 16bit 8kHz (*.wav)");
    request.defaultSuffix = QStringLiteral("wav");
    const QString chosen = dialogs.openFileName(request);
    operatorHand.stop();
    EXPECT_FALSE(qtBoxShown);
    EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("typed-but-missing.wav"));
    EXPECT_FALSE(QFileInfo::exists(chosen));
}

// Where the dialogs open: beside a program in a folder of its own, under the
// user's data folder for a program installed for the system or one whose
// folder it may not write; a new WAV folder there gets the samples.
struct FolderCase {
    const char* name;
    bool installed;  // bin/ with share/talveno/WAV beside it
    bool readOnly;
    bool underUserData;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class DataFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DataFolders, BesideTheProgramOrUnderTheUsersData) {
    const FolderCase& c = GetParam();
    if (c.readOnly && ::geteuid() == 0) {
        GTEST_SKIP() << "root writes any folder";
    }
    QTemporaryDir root;
    const QString program = root.filePath(c.installed ? "usr/bin" : "talveno");
    const QString user = root.filePath("home/.local/share/talveno");
    QDir().mkpath(program);
    if (c.installed) {
        QDir().mkpath(root.filePath("usr/share/talveno/WAV"));
        testing_support::WriteFile(root.filePath("usr/share/talveno/WAV/sample.wav").toStdString(),
                                   WavBytes(Bytes(10, 1)));
    }
    if (c.readOnly) {
        QFile(program).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    const QString wav = DataFolder(QStringLiteral("WAV"), program, user);
    const QString config = DataFolder(QStringLiteral("CONFIG"), program, user);
    const QString base = c.underUserData ? user : program;
    EXPECT_EQ(wav, QDir(base).filePath("WAV"));
    EXPECT_EQ(config, QDir(base).filePath("CONFIG"));
    EXPECT_TRUE(QFileInfo(wav).isDir());
    EXPECT_TRUE(QFileInfo(config).isDir());
    EXPECT_EQ(QFileInfo::exists(QDir(wav).filePath("sample.wav")), c.installed);

    // Only a new folder gets the samples: one the user deleted stays deleted.
    QFile::remove(QDir(wav).filePath("sample.wav"));
    (void)DataFolder(QStringLiteral("WAV"), program, user);
    EXPECT_FALSE(QFileInfo::exists(QDir(wav).filePath("sample.wav")));
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(Console, DataFolders,
                         ::testing::Values(FolderCase{"OwnFolder", false, false, false},
                                           FolderCase{"InstalledForTheSystem", true, false, true},
                                           FolderCase{"ReadOnlyFolder", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadPage, LoadsAMessageByteForByte) {
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    LoadConsole c(device.portPath());
    const Bytes data = testing_support::Ramp(2999);  // odd: the last pair half empty
    c.choose(2, c.wav("ramp.wav", data));
    c.page->rows[2].tick->setChecked(true);
    c.page->rows[5].tick->setChecked(true);  // no file: red, nothing asked
    device.clearRequests();
    c.dialogs.boxes.clear();

    c.load();
    EXPECT_TRUE(c.dialogs.boxes.empty());
    EXPECT_EQ(device.sector(2), ExpectedSector(data));
    EXPECT_EQ(c.page->rows[2].resultMark->brushColor(), clLime);
    EXPECT_EQ(c.page->rows[2].fileMark->brushColor(), clSilver);
    EXPECT_FALSE(c.page->rows[2].tick->isChecked());
    EXPECT_EQ(c.page->rows[5].resultMark->brushColor(), clRed);
    EXPECT_EQ(c.page->rows[2].stName->text(),
              QDir::toNativeSeparators(c.folder.filePath("ramp.wav")));
    const auto count = CountCommands(device);
    EXPECT_EQ(count.at(protocol::CMD_FLASH_MODE), 2);
    EXPECT_EQ(count.at(protocol::CMD_SECTOR_ERASE), 1);
    EXPECT_EQ(count.at(protocol::CMD_PAGE_WRITE), 256);
    EXPECT_FALSE(device.flashMode());
    EXPECT_FALSE(c.form->loadForm().isVisible());
    EXPECT_EQ(c.form->loadForm().lbFile->text(),
              QStringLiteral(" --- Выполняется [ VUZIR_EVARI OUT ] ---"));
    EXPECT_TRUE(c.page->btLoad->isEnabled());

    // Nothing ticked: flash mode in and out, nothing between.
    device.clearRequests();
    c.load();
    std::vector<std::uint8_t> commands;
    for (const auto& r : device.requests()) {
        commands.push_back(r.command);
    }
    EXPECT_EQ(commands,
              (std::vector<std::uint8_t>{protocol::CMD_FLASH_MODE, protocol::CMD_FLASH_MODE}));
}

TEST(LoadPage, NoAnswerToFlashModeTouchesNoRow) {
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    device.setFaults(devsim::DropReplies(protocol::CMD_FLASH_MODE, 0));
    LoadConsole c(device.portPath());
    c.choose(0, c.wav("a.wav", Bytes(64, 1)));
    c.page->rows[0].tick->setChecked(true);
    device.clearRequests();
    c.dialogs.boxes.clear();
    // Every try is asked on the line; its limit passes on the clock run ahead.
    c.ahead.start([&] { return !device.requests().empty(); });

    c.load();
    c.ahead.stop();
    // Asked again each try, so the device (which toggles on each request)
    // may be in either mode: the one box says both.
    ASSERT_EQ(c.dialogs.boxes.size(), 1U);
    EXPECT_EQ(c.dialogs.boxes[0].title, QStringLiteral("ОШИБКА..."));
    EXPECT_EQ(c.dialogs.boxes[0].text,
              QStringLiteral(" [VUZIR_EVARI IN]  Устройство не отвечает!\n") +
                  QString::fromUtf8(kFlashModeUnknownMessage));
    EXPECT_TRUE(c.page->rows[0].tick->isChecked());
    EXPECT_EQ(c.page->rows[0].fileMark->brushColor(), clLime);
    EXPECT_EQ(c.page->rows[0].resultMark->brushColor(), clSilver);
    const auto count = CountCommands(device);
    EXPECT_EQ(count.size(), 1U);  // flash mode requests only, at most one per try
    EXPECT_LE(count.at(protocol::CMD_FLASH_MODE), 8);
    EXPECT_FALSE(c.form->loadForm().isVisible());
}

// The next row goes on; the operator stops it a few pages in (the whole
// batch over a lost reply is LoadBatch's own test).
TEST(LoadPage, APageWriteTimeOutFailsItsRowOnly) {
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    device.setFaults(devsim::DropReplies(protocol::CMD_PAGE_WRITE, 3));
    LoadConsole c(device.portPath());
    const Bytes second = testing_support::Ramp(1000, 9);
    c.choose(0, c.wav("first.wav", Bytes(600, 1)));
    c.choose(1, c.wav("second.wav", second));
    c.page->rows[0].tick->setChecked(true);
    c.page->rows[1].tick->setChecked(true);
    c.dialogs.boxes.clear();
    // The count as the progress window shows it beside the box; flash mode
    // out clears it afterwards.
    TLoadForm& progress = c.form->loadForm();
    QString pageBesideTheBox;
    QString bytesBesideTheBox;
    c.dialogs.onBox = [&](const testing_support::ShownBox&) {
        c.ahead.stop();
        pageBesideTheBox = progress.lbPage->text();
        bytesBesideTheBox = progress.lbBytes->text();
    };
    // The lost reply's limit passes on the clock run ahead.
    c.ahead.start([&] { return CountCommands(device)[protocol::CMD_PAGE_WRITE] >= 3; });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, c.form.get(), [&] {
        if (progress.lbSector->text() == QStringLiteral("1") &&
            progress.lbPage->text().toInt() >= 3) {
            QTest::mouseClick(progress.btStop, Qt::LeftButton);
            watch.stop();
        }
    });
    watch.start(20);

    c.load();
    ASSERT_EQ(c.dialogs.boxes.size(), 1U);
    EXPECT_EQ(c.dialogs.boxes[0].title, QStringLiteral("WARNING..."));
    EXPECT_EQ(c.dialogs.boxes[0].text, QStringLiteral(" [Загрузка]  Устройство не отвечает!"));
    EXPECT_EQ(c.page->rows[0].resultMark->brushColor(), clRed);
    // Of the failed sector, only the two pages before the lost reply were
    // acknowledged, and only they counted.
    EXPECT_EQ(pageBesideTheBox, QStringLiteral("2"));
    EXPECT_EQ(bytesBesideTheBox, QStringLiteral("512"));
    // The next row was erased and written page by page.
    EXPECT_FALSE(watch.isActive()) << "the next row never got three pages in";
    EXPECT_EQ(CountCommands(device).at(protocol::CMD_SECTOR_ERASE), 2);
    const Bytes sector = device.sector(1);
    const Bytes expected = ExpectedSector(second);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 3 * 256, sector.begin()));
    EXPECT_FALSE(device.flashMode());
}

TEST(LoadPage, LeavingThePageDuringABatchTimesItOut) {
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    LoadConsole c(device.portPath());
    c.choose(4, c.wav("b.wav", Bytes(3000, 2)));
    c.page->rows[4].tick->setChecked(true);
    c.dialogs.boxes.clear();
    // Leave the page once some pages are written, through the tab bar as the
    // operator would: a page change is allowed during a batch.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, c.form.get(), [&] {
        if (c.form->loadForm().lbPage->text().toInt() >= 5) {
            QTabBar* tabs = c.pages->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
            watch.stop();
            // Off the page nothing more goes out: the limits pass on the
            // clock run ahead.
            c.ahead.start();
        }
    });
    watch.start(20);

    c.load();
    c.ahead.stop();
    std::vector<QString> texts;
    for (const auto& box : c.dialogs.boxes) {
        texts.push_back(box.text);
    }
    EXPECT_EQ(texts, (std::vector<QString>{
                         QStringLiteral(" [Загрузка]  Устройство не отвечает!"),
                         QStringLiteral(" [VUZIR_EVARI OUT]  Устройство не отвечает!")}));
    EXPECT_EQ(c.pages->currentIndex(), 2);
    EXPECT_EQ(c.page->rows[4].resultMark->brushColor(), clRed);
    EXPECT_TRUE(c.page->btLoad->isEnabled());
}

// Mid-batch, another port and a second load are refused, each with its box
// (the load button is greyed, and a click that reaches the handler all the
// same starts nothing). The batch goes on, page after page, with one flash
// mode request in; the operator then stops it, and one goes out.
TEST(LoadPage, APortChangeOrASecondLoadDuringABatchIsRefused) {
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    LoadConsole c(device.portPath());
    const Bytes data = testing_support::Ramp(3000, 4);
    c.choose(4, c.wav("b.wav", data));
    c.page->rows[4].tick->setChecked(true);
    device.clearRequests();
    c.dialogs.boxes.clear();
    bool greyed = false;
    bool refused = false;
    TLoadForm& progress = c.form->loadForm();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, c.form.get(), [&] {
        const int page = progress.lbPage->text().toInt();
        if (!refused && page >= 5) {
            refused = true;
            greyed = !c.page->btLoad->isEnabled();
            QTest::mouseClick(c.page->btLoad, Qt::LeftButton);
            c.page->btLoadClick();
            c.form->findChild<QAction*>(QStringLiteral("mnPort2"))->trigger();
        } else if (refused && page >= 10) {
            QTest::mouseClick(progress.btStop, Qt::LeftButton);
            watch.stop();
        }
    });
    watch.start(20);

    c.load();
    EXPECT_FALSE(watch.isActive()) << "the batch did not go on after the refusals";
    EXPECT_TRUE(greyed);
    ASSERT_EQ(c.dialogs.boxes.size(), 2U);
    EXPECT_EQ(c.dialogs.boxes[0].text,
              QStringLiteral(" Идёт обмен с устройством. \n\n Дождитесь его окончания и начните "
                             "загрузку снова. \n"));
    EXPECT_EQ(c.dialogs.boxes[1].title, QStringLiteral("WARNING..."));
    EXPECT_EQ(c.dialogs.boxes[1].text,
              QStringLiteral(" Идёт обмен с устройством. \n\n Дождитесь его окончания и выберите "
                             "порт снова. \n"));
    EXPECT_EQ(c.form->statusText(kPortPanel), QStringLiteral("COM1 - OK"));
    EXPECT_TRUE(c.form->findChild<QAction*>(QStringLiteral("mnPort1"))->isChecked());
    EXPECT_EQ(c.page->rows[4].resultMark->brushColor(), clRed);  // stopped
    EXPECT_EQ(Commands(device),
              (std::vector<std::uint8_t>{protocol::CMD_FLASH_MODE, protocol::CMD_SECTOR_ERASE,
                                         protocol::CMD_PAGE_WRITE, protocol::CMD_FLASH_MODE}));
    const auto count = CountCommands(device);
    EXPECT_EQ(count.at(protocol::CMD_FLASH_MODE), 2);
    EXPECT_EQ(count.at(protocol::CMD_SECTOR_ERASE), 1);
    const int pages = count.at(protocol::CMD_PAGE_WRITE);
    EXPECT_GE(pages, 10);
    EXPECT_LT(pages, 256);
    const Bytes sector = device.sector(4);
    const Bytes expected = ExpectedSector(data);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 256 * 10, sector.begin()));
    EXPECT_FALSE(device.flashMode());
    EXPECT_TRUE(c.page->btLoad->isEnabled());
}

// "Стоп" and Escape in the progress window reach the batch: it ends after the
// page under way, the row turns red, the next ticked row keeps its tick, and
// flash mode out still goes. (What exactly goes on the wire is the load
// batch's own test.)
class StopKey : public ::testing::TestWithParam<bool> {};

TEST_P(StopKey, EndsTheBatchAfterThePageUnderWay) {
    const bool escape = GetParam();
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    LoadConsole c(device.portPath());
    c.choose(4, c.wav("a.wav", Bytes(3000, 2)));
    c.choose(6, c.wav("b.wav", Bytes(3000, 3)));
    c.page->rows[4].tick->setChecked(true);
    c.page->rows[6].tick->setChecked(true);
    device.clearRequests();
    c.dialogs.boxes.clear();
    TLoadForm& progress = c.form->loadForm();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, c.form.get(), [&] {
        if (progress.lbPage->text().toInt() >= 5) {
            if (escape) {
                QTest::keyClick(&progress, Qt::Key_Escape);
            } else {
                QTest::mouseClick(progress.btStop, Qt::LeftButton);
            }
            watch.stop();
        }
    });
    watch.start(20);

    c.load();
    EXPECT_TRUE(c.dialogs.boxes.empty());
    EXPECT_EQ(c.page->rows[4].resultMark->brushColor(), clRed);
    EXPECT_TRUE(c.page->rows[6].tick->isChecked());
    EXPECT_EQ(c.page->rows[6].resultMark->brushColor(), clSilver);
    EXPECT_EQ(c.page->rows[6].fileMark->brushColor(), clLime);
    const auto count = CountCommands(device);
    EXPECT_EQ(count.at(protocol::CMD_SECTOR_ERASE), 1);
    EXPECT_LT(count.at(protocol::CMD_PAGE_WRITE), 256);
    EXPECT_EQ(device.requests().back().command, protocol::CMD_FLASH_MODE);
    EXPECT_FALSE(device.flashMode());
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(c.page->btLoad->isEnabled());

    if (!escape) {
        // The next batch starts without the old stop: it gets pages in, until
        // the operator stops it too.
        bool pagesIn = false;
        bool stopEnabled = false;
        QTimer again;
        QObject::connect(&again, &QTimer::timeout, c.form.get(), [&] {
            if (progress.lbPage->text().toInt() >= 3) {
                pagesIn = true;
                stopEnabled = progress.btStop->isEnabled();
                QTest::mouseClick(progress.btStop, Qt::LeftButton);
                again.stop();
            }
        });
        again.start(20);
        c.load();
        EXPECT_TRUE(pagesIn);
        EXPECT_TRUE(stopEnabled);
        EXPECT_EQ(CountCommands(device).at(protocol::CMD_SECTOR_ERASE), 2);
        EXPECT_FALSE(c.page->rows[6].tick->isChecked());
    }
}

INSTANTIATE_TEST_SUITE_P(Console, StopKey, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Escape" : "StopButton"; });

// The progress window is owned by the main window, so that a window manager
// keeps it above it; it stays non-modal, so the main window still works.
TEST(LoadPage, TheProgressWindowStaysAboveTheMainWindow) {
    LoadConsole c("/dev/talveno-test-no-such-port");
    TLoadForm& progress = c.form->loadForm();
    EXPECT_EQ(progress.parentWidget(), c.form.get());
    EXPECT_TRUE(progress.isWindow());
    EXPECT_EQ(progress.windowModality(), Qt::NonModal);
    progress.show();
    ASSERT_NE(progress.windowHandle(), nullptr);
    EXPECT_EQ(progress.windowHandle()->transientParent(), c.form->windowHandle());
    progress.hide();
}

// A refusal asked for during a load (closing the window, another port) is
// said in a box that does not hold the load: pages go on while the box is
// still open, byte for byte, until the operator stops the load.
class RefusalDuringALoad : public ::testing::TestWithParam<bool> {};

TEST_P(RefusalDuringALoad, LetsTheLoadFinishWhileTheBoxIsOpen) {
    const bool close = GetParam();
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    LoadConsole c(device.portPath());
    QtUserDialogs real;
    c.dialogs.realNotices = &real;
    const Bytes data = testing_support::Ramp(3000, 4);
    c.choose(4, c.wav("a.wav", data));
    c.page->rows[4].tick->setChecked(true);
    c.dialogs.boxes.clear();
    const auto openBoxes = [&] {
        std::vector<QMessageBox*> open;
        for (QMessageBox* box : c.form->findChildren<QMessageBox*>()) {
            if (box->isVisible()) {
                open.push_back(box);
            }
        }
        return open;
    };
    TLoadForm& progress = c.form->loadForm();
    bool refused = false;
    bool boxOpenMeanwhile = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, c.form.get(), [&] {
        const int page = progress.lbPage->text().toInt();
        if (!refused && page >= 5) {
            refused = true;
            if (close) {
                c.form->close();
            } else {
                c.form->findChild<QAction*>(QStringLiteral("mnPort2"))->trigger();
            }
        } else if (refused && page >= 10) {
            boxOpenMeanwhile = openBoxes().size() == 1;
            progress.btStop->click();
            watch.stop();
        }
    });
    watch.start(20);
    // The operator's OK, long after the pages above would have gone: a box
    // that held the load lets it go on only then.
    QTimer::singleShot(60000, c.form.get(), [&] {
        for (QMessageBox* box : openBoxes()) {
            box->close();
        }
    });

    c.load();
    EXPECT_TRUE(boxOpenMeanwhile) << "the box held the load";
    const std::vector<QMessageBox*> open = openBoxes();
    ASSERT_EQ(open.size(), 1U);
    EXPECT_TRUE(open[0]->text().contains(close ? QStringLiteral("закройте программу")
                                               : QStringLiteral("выберите порт")));
    EXPECT_EQ(open[0]->windowModality(), Qt::WindowModal);
    const Bytes sector = device.sector(4);
    const Bytes expected = ExpectedSector(data);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 256 * 10, sector.begin()));
    EXPECT_EQ(c.page->rows[4].resultMark->brushColor(), clRed);  // stopped
    EXPECT_FALSE(device.flashMode());
    ASSERT_EQ(c.dialogs.boxes.size(), 1U);
    EXPECT_EQ(c.dialogs.boxes[0].title, QStringLiteral("WARNING..."));
    open[0]->close();
    EXPECT_TRUE(c.form->isVisible());
    EXPECT_EQ(c.form->statusText(kPortPanel), QStringLiteral("COM1 - OK"));
}

INSTANTIATE_TEST_SUITE_P(Console, RefusalDuringALoad, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Close" : "PortChange"; });

// A load asked for while another handler waits for the device (a
// configuration read on the page left) is refused, and says why.
TEST(LoadPage, ALoadDuringAnotherWaitSaysWhy) {
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    device.setFaults(devsim::DropReplies(protocol::CMD_CONFIG_READ, 0));
    LoadConsole c(device.portPath());
    c.choose(0, c.wav("a.wav", Bytes(64, 1)));
    c.page->rows[0].tick->setChecked(true);
    c.pages->setCurrentIndex(2);
    device.clearRequests();
    c.dialogs.boxes.clear();
    QTimer::singleShot(200, c.form.get(), [&] {
        c.pages->setCurrentIndex(1);
        c.load();
        // What is left is the unanswered read's limit.
        c.ahead.start();
    });

    auto* config = c.form->findChild<ConfigPage*>(QStringLiteral("pConfig"));
    QTest::mouseClick(config->btLoadConf, Qt::LeftButton);
    c.ahead.stop();
    ASSERT_GE(c.dialogs.boxes.size(), 1U);
    EXPECT_EQ(c.dialogs.boxes[0].title, QStringLiteral("WARNING..."));
    EXPECT_EQ(c.dialogs.boxes[0].text,
              QStringLiteral(" Идёт обмен с устройством. \n\n Дождитесь его окончания и "
                             "начните загрузку снова. \n"));
    EXPECT_EQ(c.dialogs.boxes[0].icon, BoxIcon::Warning);
    EXPECT_EQ(CountCommands(device).count(protocol::CMD_FLASH_MODE), 0U);
    EXPECT_TRUE(c.page->rows[0].tick->isChecked());
}

// A long path keeps its start and its file name in view, in the row and in
// the progress window, with the whole path as the tooltip; the row still
// holds the whole path for the load.
TEST(LoadPage, LongPathsElidedInTheMiddle) {
    devsim::Simulator device(QuickErase());
    ASSERT_TRUE(device.ok());
    LoadConsole c(device.portPath());
    const QString deep =
        c.folder.filePath(QStringLiteral("a-rather-long-folder-name/another-long-folder-name/"
                                         "and-yet-another-folder-for-messages"));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString path = QDir::toNativeSeparators(QDir(deep).filePath("msg-fire.wav"));
    testing_support::WriteFile(path.toStdString(), WavBytes(Bytes(3000, 2)));
    const auto elided = [&](const ElidedLabel& label) {
        const QString shown = label.shownText();
        return label.text() == path && label.toolTip() == path && shown != path &&
               shown.contains(QChar(0x2026)) && shown.startsWith(path.left(4)) &&
               shown.endsWith(QStringLiteral("msg-fire.wav"));
    };

    c.choose(8, path);
    EXPECT_TRUE(elided(*c.page->rows[8].stName));
    c.choose(9, c.wav("short.wav", Bytes(10, 1)));
    EXPECT_EQ(c.page->rows[9].stName->shownText(), c.page->rows[9].stName->text());

    c.page->rows[8].tick->setChecked(true);
    TLoadForm& progress = c.form->loadForm();
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, c.form.get(), [&] {
        if (progress.lbPage->text().toInt() >= 1) {
            seen = elided(*progress.lbFile);
            QTest::mouseClick(progress.btStop, Qt::LeftButton);
            watch.stop();
        }
    });
    watch.start(20);
    c.load();
    EXPECT_TRUE(seen);
    EXPECT_EQ(c.page->rows[8].resultMark->brushColor(), clRed);  // stopped
    EXPECT_EQ(device.sector(8)[1], 2);                           // from the whole path
}

// The timing of a real device and a real port: every ticked row lands, with
// one flash mode request in and one out.
TEST(LoadPage, TwoRowsFromASlowDeviceOnALineTimedPort) {
    devsim::Simulator device(RealDeviceTiming());
    ASSERT_TRUE(device.ok());
    LoadConsole c(device.portPath(), true);
    const Bytes first = testing_support::Ramp(5001, 3);
    const Bytes second = testing_support::Ramp(65532, 5);
    c.choose(0, c.wav("first.wav", first));
    c.choose(1, c.wav("second.wav", second));
    c.page->rows[0].tick->setChecked(true);
    c.page->rows[1].tick->setChecked(true);
    device.clearRequests();
    c.dialogs.boxes.clear();

    c.load();
    EXPECT_TRUE(c.dialogs.boxes.empty());
    EXPECT_EQ(device.sector(0), ExpectedSector(first));
    EXPECT_EQ(device.sector(1), ExpectedSector(second));
    EXPECT_EQ(c.page->rows[0].resultMark->brushColor(), clLime);
    EXPECT_EQ(c.page->rows[1].resultMark->brushColor(), clLime);
    EXPECT_EQ(Commands(device),
              (std::vector<std::uint8_t>{protocol::CMD_FLASH_MODE, protocol::CMD_SECTOR_ERASE,
                                         protocol::CMD_PAGE_WRITE, protocol::CMD_SECTOR_ERASE,
                                         protocol::CMD_PAGE_WRITE, protocol::CMD_FLASH_MODE}));
    EXPECT_EQ(CountCommands(device).at(protocol::CMD_FLASH_MODE), 2);
    EXPECT_EQ(CountCommands(device).at(protocol::CMD_PAGE_WRITE), 512);
    EXPECT_FALSE(device.flashMode());
}

// Replies late by a random 0..150 ms and a window kept busy in bursts: the
// waits still see every reply, and nothing goes out twice.
class VariedTiming : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(VariedTiming, EveryPageLandsAndFlashModeGoesOutOnceEachWay) {
    const std::uint32_t seed = GetParam();
    devsim::Simulator device(RealDeviceTiming(150, seed));
    ASSERT_TRUE(device.ok());
    LoadConsole c(device.portPath(), true);
    const Bytes data = testing_support::Ramp(30000, static_cast<std::uint8_t>(seed));
    c.choose(7, c.wav("msg.wav", data));
    c.page->rows[7].tick->setChecked(true);
    device.clearRequests();
    c.dialogs.boxes.clear();

    testing_support::BusyBursts busy(c.form.get(), seed);
    busy.start();

    c.load();
    busy.stop();
    EXPECT_TRUE(c.dialogs.boxes.empty());
    EXPECT_EQ(device.sector(7), ExpectedSector(data));
    EXPECT_EQ(c.page->rows[7].resultMark->brushColor(), clLime);
    EXPECT_EQ(Commands(device),
              (std::vector<std::uint8_t>{protocol::CMD_FLASH_MODE, protocol::CMD_SECTOR_ERASE,
                                         protocol::CMD_PAGE_WRITE, protocol::CMD_FLASH_MODE}));
    EXPECT_EQ(CountCommands(device).at(protocol::CMD_PAGE_WRITE), 256);
    EXPECT_FALSE(device.flashMode());
}

INSTANTIATE_TEST_SUITE_P(Seeds, VariedTiming, ::testing::Values(11U, 29U));

}  // namespace
}  // namespace talveno::console
