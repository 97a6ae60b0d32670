// SPDX-License-Identifier: MIT
// The console built for Windows, against the simulated device on a COM port.
//
// Runs under Wine, where scripts/test-windows starts the device with a state
// folder, links a COM port to its pseudo-terminal and names it in
// TALVENO_TEST_CONSOLE_PORT; the menu's COM1 is pointed there. The message
// load writes its WAV file to TALVENO_TEST_LOAD_WAV and loads it into row
// TALVENO_TEST_LOAD_ROW; the script then compares that file byte for byte with
// what the device exports of that sector. Windows is reached through the
// console's own surface only: the window, its widgets by name, the dialogs
// a person would answer. The full behaviour is the Linux suite's.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "main_form.h"
#include "message_conversion.h"
#include "qt_pump.h"
#include "qt_translations.h"
#include "scripted_dialogs.h"
#include "shape.h"
#include "single_instance.h"
#include "ui_kit.h"
#include "wav_files.h"
#include "wav_message.h"

namespace talveno::console {
namespace {

using namespace std::chrono_literals;
using testing_support::PumpUntil;

std::string Setting(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? value : "";
}

// A console window whose COM1 is the device's port, shown as the program
// shows it.
class ConsoleWindow : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = Setting("TALVENO_TEST_CONSOLE_PORT");
        if (port_.empty()) {
            GTEST_SKIP() << "TALVENO_TEST_CONSOLE_PORT names no port with the device on it";
        }
        ConsoleOptions options;
        options.portPaths = {{"COM1", port_}};
        form_ = std::make_unique<TMainForm>(dialogs_, options);
        form_->show();
    }
    void TearDown() override {
        if (form_) {
            EXPECT_TRUE(form_->close());
        }
    }

    template <typename Widget>
    Widget* widget(const QString& name) {
        auto* found = form_->findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString text(const QString& label) {
        const auto* found = widget<QLabel>(label);
        return found != nullptr ? found->text() : QString();
    }
    void showPage(int index) {
        widget<QTabWidget>(QStringLiteral("PageControl"))->setCurrentIndex(index);
    }

    std::string port_;
    testing_support::ScriptedDialogs dialogs_;
    std::unique_ptr<TMainForm> form_;
};

TEST_F(ConsoleWindow, OpensComOneAndPollsTheStatus) {
    EXPECT_TRUE(dialogs_.boxes.empty());
    EXPECT_EQ(form_->windowTitle(), kCaption);
    EXPECT_EQ(text(QStringLiteral("stBarPanel0")), QStringLiteral("COM1 - OK"));
    EXPECT_EQ(text(QStringLiteral("stBarPanel2")), QStringLiteral("СВЯЗЬ - ОК"));

    showPage(0);
    // The device sweeps its first analog input while nobody drives it: several
    // readings shown means the page kept asking and showing the answers.
    std::set<QString> readings;
    ASSERT_TRUE(PumpUntil(
        [&] {
            readings.insert(text(QStringLiteral("stADC0")));
            return readings.size() >= 4;
        },
        10s));
    EXPECT_TRUE(text(QStringLiteral("stBarPanel1")).startsWith(QStringLiteral(" I/O count: ")));
    EXPECT_NE(text(QStringLiteral("stBarPanel1")), QStringLiteral(" I/O count: 000000 "));
    EXPECT_TRUE(dialogs_.boxes.empty());
}

// Below COM1..COM3 the menu lists the ports Windows has, by the names people
// know them by; the device's port is one of them.
TEST_F(ConsoleWindow, ListsTheSystemsPortsByTheirComNames) {
    auto* menu = widget<QMenu>(QStringLiteral("mnPort"));
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();  // as when the operator opens it
    QStringList names;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            names << action->text();
        }
    }
    const std::string listed = names.join(QLatin1Char(' ')).toStdString();
    ASSERT_GE(names.size(), 4) << listed;
    EXPECT_EQ(names.mid(0, 3),
              (QStringList{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")}))
        << listed;
    EXPECT_EQ(names.count(QString::fromStdString(port_)), 1) << listed;
    for (const QString& name : names.mid(3)) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("COM"))) << listed;
    }
}

TEST_F(ConsoleWindow, ReadsAndWritesTheConfiguration) {
    auto* read = widget<QAbstractButton>(QStringLiteral("btLoadConf"));
    auto* write = widget<QAbstractButton>(QStringLiteral("btSendConf"));
    auto* sensor = widget<QLineEdit>(QStringLiteral("edMess041"));
    auto* threshold = widget<QLineEdit>(QStringLiteral("edADC1"));
    auto* enable = widget<QCheckBox>(QStringLiteral("cbSenseEn07"));
    ASSERT_TRUE(read && write && sensor && threshold && enable);

    // The device starts from its factory record: message 4 on sensor 5.
    read->click();
    EXPECT_TRUE(dialogs_.boxes.empty());
    EXPECT_EQ(sensor->text(), QStringLiteral("5"));
    EXPECT_EQ(threshold->text(), QStringLiteral("128"));
    EXPECT_TRUE(enable->isChecked());

    sensor->setText(QStringLiteral("12"));
    threshold->setText(QStringLiteral("77"));
    enable->setChecked(false);
    write->click();
    EXPECT_TRUE(dialogs_.boxes.empty());

    // The page cleared by hand, then read back from the device.
    sensor->setText(QStringLiteral("0"));
    threshold->setText(QStringLiteral("0"));
    enable->setChecked(true);
    read->click();
    EXPECT_TRUE(dialogs_.boxes.empty());
    EXPECT_EQ(sensor->text(), QStringLiteral("12"));
    EXPECT_EQ(threshold->text(), QStringLiteral("77"));
    EXPECT_FALSE(enable->isChecked());
}

TEST_F(ConsoleWindow, LoadsAMessage) {
    const QString wav = QString::fromStdString(Setting("TALVENO_TEST_LOAD_WAV"));
    const QString row = QString::fromStdString(Setting("TALVENO_TEST_LOAD_ROW"));
    if (wav.isEmpty() || row.isEmpty()) {
        GTEST_SKIP() << "TALVENO_TEST_LOAD_WAV and TALVENO_TEST_LOAD_ROW name no file and row";
    }
    const int n = row.toInt();
    ASSERT_TRUE(n >= 0 && n < 15) << row.toStdString();
    const QString nn = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    // The device's export ends the data at its last byte that is neither
    // erased nor padding; this message's last sample is neither.
    std::vector<std::uint8_t> data = testing_support::Ramp(6000, 5);
    data[data.size() - 2] = 0x34;
    data[data.size() - 1] = 0x12;
    testing_support::WriteFile(QDir::toNativeSeparators(wav).toStdString(),
                               testing_support::WavBytes(data));

    // The row's "..." button, by its place in the page's file buttons.
    const char* const fileButtons[15] = {"btOpenFile", "Button2",  "Button3", "Button4",
                                         "Button7",    "Button8",  "Button5", "Button6",
                                         "Button11",   "Button12", "Button9", "Button10",
                                         "Button15",   "Button16", "Button29"};
    showPage(1);
    dialogs_.fileAnswers.push_back(wav);
    widget<QAbstractButton>(QString::fromLatin1(fileButtons[n]))->click();
    EXPECT_EQ(text(QStringLiteral("stName") + nn), QDir::toNativeSeparators(wav));
    widget<QCheckBox>(QStringLiteral("cb") + nn)->setChecked(true);

    widget<QAbstractButton>(QStringLiteral("btLoad"))->click();
    for (const auto& box : dialogs_.boxes) {
        ADD_FAILURE() << box.title.toStdString() << ": " << box.text.toStdString();
    }
    const auto* result = widget<Shape>(QStringLiteral("se") + nn);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->brushColor(), clLime);
    EXPECT_FALSE(widget<QCheckBox>(QStringLiteral("cb") + nn)->isChecked());
}

// A running console holds the lock that refuses a second start for the same
// user; once it is gone, killed rather than closed, the lock is free again.
TEST(SingleInstance, HeldByARunningConsoleAndFreedWhenItIsKilled) {
    const QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TALVENO_PROGRAM));
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    SingleInstance second(kCaption);
    QFile::remove(second.lockPath());  // a stale one from an earlier run

    QProcess first;
    // A port that is nowhere: the console waits in its failure box, holding
    // the lock, and touches no device.
    first.start(program, {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                          QStringLiteral("--port"), QStringLiteral("COM87")});
    ASSERT_TRUE(first.waitForStarted()) << first.errorString().toStdString();
    // The lock names its holder once the console is past its start.
    ASSERT_TRUE(PumpUntil(
        [&] {
            QFile lock(second.lockPath());
            return lock.open(QIODevice::ReadOnly) && lock.readAll().count('\n') >= 3;
        },
        20s));
    EXPECT_FALSE(second.acquire());

    first.kill();
    ASSERT_TRUE(first.waitForFinished());
    EXPECT_TRUE(second.acquire());
}

// A user whose profile folder is Cyrillic, with a recording named in
// Cyrillic: the conversion offer writes the message into that WAV folder
// under the name it shows.
TEST(MessageConversion, FromACyrillicNameIntoACyrillicWavFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("Иван/TALVENO/WAV"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = root.filePath(QStringLiteral("запись 44к.wav"));
    const auto bytes = testing_support::WavBytes(testing_support::Ramp(17640, 5), {2, 44100, 16});
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();

    testing_support::ScriptedDialogs dialogs;
    dialogs.answers = {true};
    const QString made = OfferConversion(dialogs, source, folder);
    EXPECT_TRUE(dialogs.boxes.empty())
        << (dialogs.boxes.empty() ? std::string() : dialogs.boxes.front().text.toStdString());
    EXPECT_EQ(made, QDir(folder).filePath(QStringLiteral("запись 44к-8k.wav")));
    const MessageFile message = ReadMessageFile(FsPath(made));
    EXPECT_TRUE(message.opened);
    EXPECT_EQ(message.verdict, WavVerdict::Accepted);
    // 0.1 s at 8000 Hz, 16 bit, give or take the resampler's edge.
    EXPECT_NEAR(static_cast<double>(message.header.dataInFile), 1600.0, 8.0);
}

// The program carries Qt's Russian texts itself: Windows has no Qt folder to
// find them in.
TEST(QtTranslations, BuiltIntoTheProgram) {
    const auto yesNo = [] {
        QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No);
        QString text = buttons.button(QDialogButtonBox::Yes)->text() + QLatin1Char('/') +
                       buttons.button(QDialogButtonBox::No)->text();
        return text.remove(QLatin1Char('&'));
    };
    const auto translators = InstallQtTranslations(*QCoreApplication::instance());
    ASSERT_FALSE(translators.empty());
    EXPECT_EQ(yesNo(), QStringLiteral("Да/Нет"));
    for (QTranslator* t : translators) {
        delete t;  // the other tests run with Qt's English
    }
}

}  // namespace
}  // namespace talveno::console
