// SPDX-License-Identifier: MIT
// The main window against the simulated device on a pseudo-terminal, headless.
// COM1..COM3 are pointed at a missing device or the simulator's line.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

#include <csignal>

#include "clock_text.h"
#include "fast_forward.h"
#include "load_form.h"
#include "main_form.h"
#include "page_control.h"
#include "program_facts.h"
#include "pseudo_terminal.h"
#include "qt_pump.h"
#include "qt_translations.h"
#include "quick_console.h"
#include "scripted_dialogs.h"
#include "serial_port.h"
#include "shape.h"
#include "simulator.h"
#include "single_instance.h"
#include "status_page.h"
#include "tty_preset.h"
#include "user_dialogs.h"

namespace talveno::console {
namespace {

using namespace std::chrono_literals;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::ScriptedDialogs;

const std::string kMissing = "/dev/talveno-test-no-such-port";

struct Console {
    // `realPauses`: the window's and the link's fixed pauses are slept, for a
    // test about what happens while they run. `pause`, when given, passes them
    // instead.
    explicit Console(const std::string& com1, const std::string& com3 = {}, bool realPauses = false,
                     link::LinkPause pause = {}) {
        ConsoleOptions options =
            realPauses ? ConsoleOptions{} : testing_support::QuickConsoleOptions();
        if (pause) {
            options.pause = std::move(pause);
        }
        options.waitClock = clock.clock();
        options.portPaths = {{"COM1", com1}, {"COM2", kMissing}, {"COM3", com3}};
        form = std::make_unique<TMainForm>(dialogs, options);
        form->show();
    }
    ~Console() {
        if (form->grandPressed()) {
            form->findChild<QPushButton*>(QStringLiteral("btGrand"))->setChecked(false);
        }
        form->close();
    }
    QAction* action(const char* name) { return form->findChild<QAction*>(QLatin1String(name)); }
    PageControl* pages() { return form->findChild<PageControl*>(QStringLiteral("PageControl")); }

    // The waits' clock, run ahead where a test waits out the status silence.
    testing_support::SkippingClock clock;
    testing_support::FastForward ahead{clock};
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};

TEST(MainForm, StartsOnTheConfigurationPageWhenComOneIsMissing) {
    Console c(kMissing);
    EXPECT_EQ(c.form->windowTitle(), QStringLiteral(" TALVENO v1.0"));
    ASSERT_EQ(c.dialogs.boxes.size(), 1U);
    EXPECT_EQ(c.dialogs.boxes[0].text, QStringLiteral("  Can't open COM1   "));
    EXPECT_TRUE(c.dialogs.boxes[0].detail.contains(QStringLiteral("Порт не найден")));
    EXPECT_EQ(c.form->statusText(kPortPanel), QStringLiteral("COM1 - ERROR"));
    // The link runs on the unopened port all the same.
    EXPECT_EQ(c.form->statusText(kLinkPanel), QStringLiteral("СВЯЗЬ - ОК"));
    EXPECT_EQ(c.pages()->currentIndex(), 2);
    EXPECT_EQ(c.form->state().flags.onConfigPage, 1);
    EXPECT_EQ(c.form->state().flags.onStatusPage + c.form->state().flags.onLoadPage, 0);
    EXPECT_TRUE(c.action("mnPort1")->isChecked());
    EXPECT_EQ(c.pages()->tabText(0), QStringLiteral("       Отладка     "));
    EXPECT_EQ(c.pages()->tabText(1), QStringLiteral("       Загрузка      "));
    EXPECT_EQ(c.pages()->tabText(2), QStringLiteral("       Конфигурация      "));
    EXPECT_FALSE(c.form->loadForm().isVisible());
}

TEST(MainForm, PortChangesAndTheClock) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    Console c(kMissing, device.portPath());
    c.dialogs.boxes.clear();

    c.action("mnPort2")->trigger();
    ASSERT_EQ(c.dialogs.boxes.size(), 1U);
    EXPECT_EQ(c.dialogs.boxes[0].text, QStringLiteral("  Can't open COM2   "));
    EXPECT_EQ(c.form->statusText(kPortPanel), QStringLiteral("COM2 - ERROR"));
    EXPECT_EQ(c.form->statusText(kLinkPanel), QStringLiteral("СВЯЗЬ - НЕТ!"));
    EXPECT_TRUE(c.action("mnPort2")->isChecked());
    EXPECT_FALSE(c.action("mnPort1")->isChecked());

    // The ticked item again while its port failed: it is tried anew.
    c.action("mnPort2")->trigger();
    EXPECT_EQ(c.dialogs.boxes.size(), 2U);
    EXPECT_TRUE(c.action("mnPort2")->isChecked());
    c.dialogs.boxes.clear();

    c.action("mnPort3")->trigger();
    EXPECT_TRUE(c.dialogs.boxes.empty());
    EXPECT_EQ(c.form->statusText(kPortPanel), QStringLiteral("COM3 - OK"));
    EXPECT_EQ(c.form->statusText(kLinkPanel), QStringLiteral("СВЯЗЬ - ОК"));

    // The ticked item again while its port works: nothing happens.
    c.action("mnPort3")->trigger();
    EXPECT_TRUE(c.dialogs.boxes.empty());
    EXPECT_TRUE(c.action("mnPort3")->isChecked());

    // The exchange runs: the status page polls the device and counts replies.
    c.pages()->setCurrentIndex(0);
    EXPECT_EQ(c.form->state().flags.onStatusPage, 1);
    ASSERT_TRUE(PumpUntil([&] { return c.form->state().ioCount >= 2; }, 5s));
    EXPECT_TRUE(c.form->statusText(kIoCountPanel).startsWith(QStringLiteral(" I/O count: 0000")));

    // The clock shows once a second.
    ASSERT_TRUE(PumpUntil([&] { return !c.form->statusText(kClockPanel).isEmpty(); }, 3s));
    const QRegularExpression clock(
        QStringLiteral("^ \\d\\d.\\d\\d.\\d{4} {12}\\d\\d.\\d\\d.\\d\\d$"));
    EXPECT_TRUE(clock.match(c.form->statusText(kClockPanel)).hasMatch())
        << c.form->statusText(kClockPanel).toStdString();
    EXPECT_LT(std::abs(c.form->lastClockTime().secsTo(QDateTime::currentDateTime())), 3);
}

TEST(MainForm, RemoteControlHoldsThePageAndTheWindow) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    Console c(device.portPath());
    c.pages()->setCurrentIndex(0);
    auto* grand = c.form->findChild<QPushButton*>(QStringLiteral("btGrand"));
    auto* lamp = c.form->findChild<Shape*>(QStringLiteral("shapeGrand"));
    ASSERT_TRUE(grand && lamp);

    QTest::mouseClick(grand, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return c.form->state().flags.remoteActive == 1; }, 5s));
    EXPECT_TRUE(device.remoteMode());
    EXPECT_EQ(lamp->brushColor(), clLime);

    c.dialogs.boxes.clear();
    QTabBar* tabs = c.pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(c.pages()->currentIndex(), 0);
    c.action("mnExit")->trigger();
    EXPECT_TRUE(c.form->isVisible());
    EXPECT_NE(c.form->klcom(), nullptr);
    // Another port would leave this device driven and the next one put into
    // remote mode by the button's release.
    c.action("mnPort2")->trigger();
    EXPECT_EQ(c.form->statusText(kPortPanel), QStringLiteral("COM1 - OK"));
    EXPECT_TRUE(c.action("mnPort1")->isChecked());
    EXPECT_FALSE(c.action("mnPort2")->isChecked());
    ASSERT_EQ(c.dialogs.boxes.size(), 3U);
    for (const auto& box : c.dialogs.boxes) {
        EXPECT_EQ(box.title, QStringLiteral("Confirm"));
        EXPECT_EQ(box.text, QStringLiteral(" Внимание! \n\n Отмени УДАЛЕННОЕ УПРАВЛЕНИЕ! \n"));
        EXPECT_EQ(box.icon, BoxIcon::Question);
    }

    QTest::mouseClick(grand, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return c.form->state().flags.remoteActive == 0; }, 5s));
    EXPECT_FALSE(device.remoteMode());
    EXPECT_EQ(lamp->brushColor(), clSilver);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(c.pages()->currentIndex(), 2);

    // Closing now goes through and lets go of the port.
    EXPECT_TRUE(c.form->close());
    EXPECT_EQ(c.form->klcom(), nullptr);
    link::SerialPort port;
    EXPECT_TRUE(port.open(device.portPath()));
}

// A close asked for while a handler pumps events (here the port change) is
// refused with a message; the handler finishes and a later close works. The
// close comes in at each of the change's turns to handle events: asked for
// before the change, or at the end of its first, second, third or fourth
// pause (the link switch's is the third). The pauses pass at once.
TEST(MainForm, CloseWhileAHandlerWaitsIsRefused) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    bool closed = true;
    TMainForm* window = nullptr;
    const auto askClose = [&] { QTimer::singleShot(0, window, [&] { closed = window->close(); }); };
    int pausesToClose = 0;  // counted down by the change's pauses; 0: none asked
    Console c(device.portPath(), device.portPath(), false, [&](std::chrono::milliseconds) {
        if (pausesToClose > 0 && --pausesToClose == 0) {
            askClose();
        }
    });
    window = c.form.get();
    int refused = 0;
    const char* ports[] = {"mnPort2", "mnPort3", "mnPort2", "mnPort3", "mnPort1"};
    for (int after = 0; after <= 4; ++after) {
        c.dialogs.boxes.clear();
        closed = true;
        if (after == 0) {
            askClose();
        } else {
            pausesToClose = after;
        }
        c.action(ports[after])->trigger();
        pausesToClose = 0;
        PumpFor(50ms);  // a close that came after the change would run here
        EXPECT_FALSE(closed) << "after pause " << after;
        EXPECT_NE(c.form->klcom(), nullptr);
        for (const auto& box : c.dialogs.boxes) {
            refused += box.title == QStringLiteral("WARNING...") ? 1 : 0;
        }
    }
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(c.form->statusText(kPortPanel), QStringLiteral("COM1 - OK"));
    EXPECT_TRUE(c.form->close());
}

// The port menu lists the system's other ports anew each time it opens. Opened
// again while the change to one of them runs, it must not delete the chosen
// item under the change.
TEST(MainForm, AFoundPortSurvivesTheMenuOpeningDuringItsChange) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    const QString found = QString::fromStdString(device.portPath());
    ConsoleOptions options;  // the change's real pauses: the menu opens during them
    options.portPaths = {{"COM1", kMissing}};
    options.discoverPorts = [found] { return std::vector<QString>{found}; };
    ScriptedDialogs dialogs;
    TMainForm form(dialogs, options);
    form.show();
    auto* menu = form.findChild<QMenu*>(QStringLiteral("mnPort"));
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
        chosen = action->text() == found ? action : chosen;
    }
    ASSERT_NE(chosen, nullptr);

    QTimer::singleShot(100, &form, [menu] { Q_EMIT menu->aboutToShow(); });
    QTimer::singleShot(600, &form, [menu] { Q_EMIT menu->aboutToShow(); });
    chosen->trigger();
    EXPECT_EQ(form.statusText(kPortPanel), found + QStringLiteral(" - OK"));
    EXPECT_TRUE(menu->actions().contains(chosen));
    EXPECT_TRUE(chosen->isChecked());
    form.close();
}

// An adapter unplugged and plugged in again: choosing its ticked item opens
// it anew.
TEST(MainForm, AFailedPortOpensWhenChosenAgain) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    QTemporaryDir folder;
    const std::string adapter = folder.filePath(QStringLiteral("ttyUSB0")).toStdString();
    Console c(adapter);
    EXPECT_EQ(c.form->statusText(kPortPanel), QStringLiteral("COM1 - ERROR"));

    ASSERT_EQ(::symlink(device.portPath().c_str(), adapter.c_str()), 0);
    c.dialogs.boxes.clear();
    c.action("mnPort1")->trigger();
    EXPECT_TRUE(c.dialogs.boxes.empty());
    EXPECT_EQ(c.form->statusText(kPortPanel), QStringLiteral("COM1 - OK"));
    EXPECT_EQ(c.form->statusText(kLinkPanel), QStringLiteral("СВЯЗЬ - ОК"));
    EXPECT_TRUE(c.action("mnPort1")->isChecked());
    c.pages()->setCurrentIndex(0);
    const auto before = c.form->state().ioCount;
    EXPECT_TRUE(PumpUntil([&] { return c.form->state().ioCount > before; }, 5s));
}

// A device that stopped answering (an adapter pulled and plugged in again):
// choosing its ticked port opens it anew, and the link is judged afresh.
TEST(MainForm, APortThatStoppedAnsweringOpensWhenChosenAgain) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    Console c(device.portPath());
    c.pages()->setCurrentIndex(0);
    devsim::Faults silent;
    silent.silentAfter = 1;
    device.setFaults(silent);
    // The silence's 2 s pass on the clock run ahead once a request goes
    // unanswered.
    c.ahead.start([&] {
        const auto log = device.requests();
        return !log.empty() && !log.back().answered;
    });
    ASSERT_TRUE(PumpUntil(
        [&] { return c.form->statusText(kLinkPanel) == QStringLiteral("СВЯЗЬ - НЕТ!"); }, 5s));
    c.ahead.stop();

    c.dialogs.boxes.clear();
    c.action("mnPort1")->trigger();
    EXPECT_TRUE(c.dialogs.boxes.empty());
    EXPECT_EQ(c.form->statusText(kPortPanel), QStringLiteral("COM1 - OK"));
    EXPECT_EQ(c.form->statusText(kLinkPanel), QStringLiteral("СВЯЗЬ - ОК"));
    EXPECT_TRUE(c.action("mnPort1")->isChecked());

    device.setFaults({});
    const auto before = c.form->state().ioCount;
    EXPECT_TRUE(PumpUntil([&] { return c.form->state().ioCount > before; }, 5s));
}

// A long port name is cut in its middle so that its state shows; the four
// panels fit the window.
TEST(MainForm, LongPortNamesKeepTheirStateInSight) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    const QString name =
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    ConsoleOptions options = testing_support::QuickConsoleOptions();
    options.port = name;
    options.portPaths = {{name.toStdString(), device.portPath()}};
    ScriptedDialogs dialogs;
    TMainForm form(dialogs, options);
    form.show();
    EXPECT_EQ(form.statusText(kPortPanel), name + QStringLiteral(" - OK"));
    const QString shown = form.shownStatusText(kPortPanel);
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" - OK"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/dev/")));
    auto* panel = form.findChild<QLabel*>(QStringLiteral("stBarPanel0"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->toolTip(), name);
    EXPECT_LE(QFontMetrics(panel->font()).horizontalAdvance(shown), panel->contentsRect().width());

    QWidget* bar = form.findChild<QWidget*>(QStringLiteral("stBar"));
    ASSERT_NE(bar, nullptr);
    int left = 0;
    for (int i = 0; i < 4; ++i) {
        auto* p = form.findChild<QLabel*>(QStringLiteral("stBarPanel%1").arg(i));
        ASSERT_NE(p, nullptr);
        EXPECT_GE(p->geometry().left(), left) << i;
        left = p->geometry().right() + 1;
    }
    EXPECT_LE(left, bar->width());
    form.close();
}

TEST(MainForm, AboutClosesOnAClick) {
    Console c(kMissing);
    bool shown = false;
    QStringList facts;
    QTimer::singleShot(100, c.form.get(), [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        shown = about->objectName() == QStringLiteral("FormAbout");
        for (const char* name : {"lbVersion", "lbLicence", "lbReadme", "lbContact"}) {
            auto* label = about->findChild<QLabel*>(QLatin1String(name));
            facts.append(label != nullptr ? label->text() : QString());
        }
        QTest::mouseClick(about->findChild<QLabel*>(QStringLiteral("lbVersion")), Qt::LeftButton);
    });
    c.form->mnAboutClick();
    EXPECT_TRUE(shown);
    // The program's own facts; the README is the project's, as the tests run
    // from the build.
    EXPECT_EQ(facts, (QStringList{QStringLiteral("Версия 1.0"), QStringLiteral("Лицензия: MIT"),
                                  QStringLiteral("Описание: ") + ReadmePath(),
                                  QStringLiteral("Связь с разработчиками: TALVENO developers "
                                                 "<dev@talveno.org>")}));
    EXPECT_TRUE(QFileInfo(ReadmePath()).isFile());
}

// Where the About window finds the README: installed with the program, beside
// it, in the project's folder, in that order.
struct ReadmeCase {
    const char* name;
    QStringList files;  // made under a temporary root
    const char* program;
    const char* expected;  // "" when none is found
};

void PrintTo(const ReadmeCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadmePlaces : public ::testing::TestWithParam<ReadmeCase> {};

TEST_P(ReadmePlaces, FirstThatHoldsIt) {
    const ReadmeCase& c = GetParam();
    QTemporaryDir root;
    QDir().mkpath(root.filePath(QString::fromLatin1(c.program)));
    for (const QString& file : c.files) {
        QDir().mkpath(QFileInfo(root.filePath(file)).path());
        QFile made(root.filePath(file));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    const QString found =
        ReadmePath(root.filePath(QString::fromLatin1(c.program)), root.filePath("project"));
    const QString expected =
        *c.expected == 0 ? QString() : QDir::toNativeSeparators(root.filePath(c.expected));
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Console, ReadmePlaces,
    ::testing::Values(ReadmeCase{"Installed",
                                 {"usr/share/doc/talveno/README.md", "project/README.md"},
                                 "usr/bin",
                                 "usr/share/doc/talveno/README.md"},
                      ReadmeCase{"BesideTheProgram",
                                 {"talveno/README.md", "project/README.md"},
                                 "talveno",
                                 "talveno/README.md"},
                      ReadmeCase{"BesideTheProgramInTheWindowsZip",
                                 {"TALVENO/README.txt", "project/README.md"},
                                 "TALVENO",
                                 "TALVENO/README.txt"},
                      ReadmeCase{"InstalledOnWindows",
                                 {"Program Files/TALVENO/README.txt", "project/README.md"},
                                 "Program Files/TALVENO/bin",
                                 "Program Files/TALVENO/README.txt"},
                      ReadmeCase{"TheProjectsFolder",
                                 {"project/README.md"},
                                 "build/console",
                                 "project/README.md"},
                      ReadmeCase{"Nowhere", {}, "usr/bin", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClockText, LocaleSeparatorsAndBlanks) {
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(ClockText(when, {QLatin1Char('.'), QLatin1Char(':')}),
              QStringLiteral(" 04.03.2026            05:06:07"));
    EXPECT_EQ(SeparatorsOf(QLocale(QLocale::Russian, QLocale::Russia)).date, QLatin1Char('.'));
    EXPECT_EQ(SeparatorsOf(QLocale(QLocale::English, QLocale::UnitedStates)).date,
              QLatin1Char('/'));
}

// A running console holds the per-user lock that refuses a second start; a
// copy that crashed leaves nothing in the way.
TEST(SingleInstance, HeldByARunningConsoleAndFreedByItsCrash) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());

    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(TALVENO_BINARY), {QStringLiteral("--simulator")});
    ASSERT_TRUE(first.waitForStarted());
    SingleInstance second(kCaption);
    // The lock names its holder once the first console is past its start.
    ASSERT_TRUE(PumpUntil(
        [&] {
            QFile lock(second.lockPath());
            return lock.open(QIODevice::ReadOnly) && lock.readAll().count('\n') >= 3;
        },
        10s));
    EXPECT_FALSE(second.acquire());

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished());
    EXPECT_TRUE(second.acquire());
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

// The command line: --help and --version answer without any display; a
// stray word or a wrong option is refused with a clear error and no window,
// with or without a display.
struct CommandLineCase {
    const char* name;
    QStringList arguments;
    bool display;  // an offscreen one; else none at all
    int exitCode;
    const char* out;  // in its standard output
    const char* err;  // in its error output
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersBeforeAnyWindow) {
    const CommandLineCase& c = GetParam();
    QProcess talveno;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    if (c.display) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    talveno.setProcessEnvironment(env);
    talveno.start(QStringLiteral(TALVENO_BINARY), c.arguments);
    ASSERT_TRUE(talveno.waitForFinished(10000));
    EXPECT_EQ(talveno.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(talveno.exitCode(), c.exitCode);
    EXPECT_TRUE(talveno.readAllStandardOutput().contains(c.out));
    EXPECT_TRUE(talveno.readAllStandardError().contains(c.err));
}

INSTANTIATE_TEST_SUITE_P(
    Console, CommandLine,
    ::testing::Values(
        CommandLineCase{"Help", {QStringLiteral("--help")}, false, 0, "--simulator", ""},
        CommandLineCase{"Version", {QStringLiteral("--version")}, false, 0, "TALVENO 1.0", ""},
        CommandLineCase{"StrayWord",
                        {QStringLiteral("--simulator"), QStringLiteral("COM2")},
                        true,
                        1,
                        "",
                        "unexpected argument 'COM2'"},
        // Without a display: judged before Qt would end the program for
        // want of one.
        CommandLineCase{"StrayWordWithoutDisplay",
                        {QStringLiteral("bogus")},
                        false,
                        1,
                        "",
                        "unexpected argument 'bogus'"},
        CommandLineCase{"PortWithoutItsNameWithoutDisplay",
                        {QStringLiteral("--port")},
                        false,
                        1,
                        "",
                        "Missing value after '--port'"},
        // An empty port name, however given, and no display at all: said,
        // exit 1, never Qt's abort.
        CommandLineCase{"EmptyPortWithoutDisplay",
                        {QStringLiteral("--port=")},
                        false,
                        1,
                        "",
                        "не указано имя порта"},
        CommandLineCase{"EmptyPortAsAWordWithoutDisplay",
                        {QStringLiteral("--port"), QString()},
                        false,
                        1,
                        "",
                        "не указано имя порта"},
        CommandLineCase{
            "EmptyPort", {QStringLiteral("--port=")}, true, 1, "", "не указано имя порта"},
        CommandLineCase{"NoDisplay", {}, false, 1, "", "нет графического дисплея"},
        CommandLineCase{"NoDisplayWithAPort",
                        {QStringLiteral("--port=COM3")},
                        false,
                        1,
                        "",
                        "нет графического дисплея"},
        CommandLineCase{"UnknownOptionWithoutDisplay",
                        {QStringLiteral("--bogus")},
                        false,
                        1,
                        "",
                        "Unknown option 'bogus'"},
        // Qt's own options pass; the word after them is still judged.
        CommandLineCase{
            "QtOptionThenStrayWord",
            {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("bogus")},
            false,
            1,
            "",
            "unexpected argument 'bogus'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ended by a signal (a kill, a logout, Ctrl+C in its terminal), the console
// still puts back the settings its port had, as a normal close does.
class EndedBySignal : public ::testing::TestWithParam<int> {};

TEST_P(EndedBySignal, PutsThePortSettingsBack) {
    link::PseudoTerminal line;
    ASSERT_TRUE(line.ok());
    testing_support::PresetSlave(line.slavePath(), 0, 0, B9600);
    // The master side reads the terminal settings the slave's user left.
    const auto settings = [&] {
        termios tio{};
        EXPECT_EQ(::tcgetattr(line.masterFd(), &tio), 0);
        return tio;
    };
    const termios before = settings();
    ASSERT_EQ(::cfgetospeed(&before), B9600);

    QTemporaryDir runtime;
    QProcess talveno;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    talveno.setProcessEnvironment(env);
    talveno.start(QStringLiteral(TALVENO_BINARY),
                  {QStringLiteral("--port"), QString::fromStdString(line.slavePath())});
    ASSERT_TRUE(talveno.waitForStarted());
    ASSERT_TRUE(PumpUntil(
        [&] {
            const termios tio = settings();
            return ::cfgetospeed(&tio) == B57600 && (tio.c_lflag & ICANON) == 0;
        },
        10s));

    ::kill(static_cast<pid_t>(talveno.processId()), GetParam());
    ASSERT_TRUE(talveno.waitForFinished(5000));
    EXPECT_EQ(talveno.exitStatus(), QProcess::CrashExit);  // ended by the signal
    const termios after = settings();
    EXPECT_EQ(::cfgetospeed(&after), B9600);
    EXPECT_NE(after.c_lflag & ICANON, 0U);
    EXPECT_NE(after.c_oflag & OPOST, 0U);
}

INSTANTIATE_TEST_SUITE_P(Console, EndedBySignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             return info.param == SIGTERM  ? "SIGTERM"
                                    : info.param == SIGINT ? "SIGINT"
                                                           : "SIGHUP";
                         });

// Qt's own dialogs and buttons speak the interface's Russian.
TEST(QtTranslations, StandardButtonsAndFileDialogInRussian) {
    const auto cancelText = [] {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        return buttons.button(QDialogButtonBox::Cancel)->text();
    };
    ASSERT_EQ(cancelText(), QStringLiteral("Cancel"));
    const auto translators = InstallQtTranslations(*QCoreApplication::instance());
    ASSERT_FALSE(translators.empty());
    EXPECT_EQ(cancelText(), QStringLiteral("Отмена"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
              QStringLiteral("&Имя файла:"));
    for (QTranslator* t : translators) {
        delete t;  // the other tests run with Qt's English
    }
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
}

// Every menu item has its letter, none twice in one menu, so Alt+letter and
// then the letter reach each; F10 opens the menu bar from the keyboard.
TEST(MainForm, TheMenuIsReachedByTheKeyboard) {
    Console c(kMissing);
    c.dialogs.boxes.clear();
    const auto letters = [](const QList<QAction*>& actions) {
        QStringList seen;
        for (QAction* action : actions) {
            if (action->isSeparator() || action->text().startsWith(QStringLiteral("COM")) ||
                action->text().startsWith(QLatin1Char('/'))) {
                continue;  // the ports are named by their system names
            }
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            EXPECT_FALSE(key.isEmpty()) << action->text().toStdString();
            EXPECT_FALSE(seen.contains(key.toString())) << action->text().toStdString();
            seen.append(key.toString());
        }
        return seen.size();
    };
    QMenuBar* bar = c.form->menuBar();
    EXPECT_EQ(letters(bar->actions()), 2);  // "Меню", "Справка"
    for (QAction* top : bar->actions()) {
        ASSERT_NE(top->menu(), nullptr);
        EXPECT_GT(letters(top->menu()->actions()), 0);
    }
    EXPECT_EQ(QKeySequence::mnemonic(bar->actions().constFirst()->text()),
              QKeySequence(Qt::ALT | Qt::Key(0x041C)));  // Alt+М

    QApplication::setActiveWindow(c.form.get());
    QTest::keyClick(c.form.get(), Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), bar->actions().constFirst());
    QTest::keyClick(bar, Qt::Key_Escape);
    QTest::keyClick(bar, Qt::Key_Escape);
}

// F1 opens the guide, with its pictures, from inside the program.
TEST(MainForm, FOneOpensTheGuideWithItsPictures) {
    Console c(kMissing);
    QApplication::setActiveWindow(c.form.get());
    QTest::keyClick(c.form.get(), Qt::Key_F1);
    QWidget* guide = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        guide = w->objectName() == QStringLiteral("GuideForm") ? w : guide;
    }
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    auto* browser = guide->findChild<QTextBrowser*>(QStringLiteral("tbGuide"));
    ASSERT_NE(browser, nullptr);
    const QString text = browser->toPlainText();
    for (const char* part : {"Страница «Отладка»", "Страница «Загрузка»", "Окно «График»",
                             "Окно «Журнал обмена»", "Сообщения программы и что делать"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
    // Every picture it names is there to show.
    const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\(([^)]+)\))"));
    QFile source(QStringLiteral(":/help/guide/guide.md"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    int pictures = 0;
    for (const auto& match : picture.globalMatch(QString::fromUtf8(source.readAll()))) {
        const QUrl url = browser->source().resolved(QUrl(match.captured(1)));
        const QVariant image = browser->loadResource(QTextDocument::ImageResource, url);
        EXPECT_FALSE(image.isNull()) << url.toString().toStdString();
        ++pictures;
    }
    EXPECT_GE(pictures, 5);
}

// Qt's own file dialog opens wide enough that its columns are not cut.
TEST(MainForm, TheFileDialogsColumnsAreNotCut) {
    QTemporaryDir folder;
    QFileDialog dialog(nullptr, QStringLiteral("Открыть"), folder.path(),
                       QStringLiteral("Все файлы (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    PrepareFileDialog(dialog, {QStringLiteral("Открыть"), folder.path(), {}, {}}, false);
    dialog.show();
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    QHeaderView* header = details->header();
    EXPECT_GE(dialog.width(), kFileDialogSize.width());
    int total = 0;
    for (int i = 0; i < header->count(); ++i) {
        if (!header->isSectionHidden(i)) {
            total += header->sectionSize(i);
            const QString title =
                details->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            EXPECT_GE(header->sectionSize(i), header->fontMetrics().horizontalAdvance(title))
                << title.toStdString();
        }
    }
    EXPECT_LE(total, details->viewport()->width());
    dialog.close();
}

}  // namespace
}  // namespace talveno::console
