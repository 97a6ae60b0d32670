// SPDX-License-Identifier: MIT
// "График..." and "Журнал обмена..." against the simulated device, whose
// inputs drift on their own: what they record, when, and what they save.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <set>

#include "config_page.h"
#include "exchange_log_window.h"
#include "fast_forward.h"
#include "frame_log_model.h"
#include "load_page.h"
#include "main_form.h"
#include "page_control.h"
#include "qt_pump.h"
#include "quick_console.h"
#include "request_table.h"
#include "scripted_dialogs.h"
#include "simulator.h"
#include "stop_at_page.h"
#include "trend_plot.h"
#include "trend_window.h"
#include "wav_files.h"

namespace talveno::console {
namespace {

using namespace std::chrono_literals;
using testing_support::PumpFor;
using testing_support::PumpUntil;

constexpr int kStatusTab = 0;
constexpr int kLoadTab = 1;
constexpr int kConfigTab = 2;

struct Console {
    explicit Console(const std::string& com1, int tab) {
        ConsoleOptions options = testing_support::QuickConsoleOptions();
        options.waitClock = clock.clock();
        options.portPaths = {{"COM1", com1}};
        form = std::make_unique<TMainForm>(dialogs, options);
        form->show();
        pages = form->findChild<PageControl*>(QStringLiteral("PageControl"));
        pages->setCurrentIndex(tab);
    }
    ~Console() { form->close(); }

    // The windows have no meta-object of their own: found by name among the
    // top-level windows (they have no parent, so the main window may cover
    // them).
    template <typename Window>
    static Window* topLevel(const QString& name) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name) {
                return static_cast<Window*>(widget);
            }
        }
        return nullptr;
    }
    TrendWindow* openTrend() {
        form->findChild<QAction*>(QStringLiteral("mnTrend"))->trigger();
        return topLevel<TrendWindow>(QStringLiteral("TrendForm"));
    }
    ExchangeLogWindow* openExchangeLog() {
        form->findChild<QAction*>(QStringLiteral("mnExchangeLog"))->trigger();
        return topLevel<ExchangeLogWindow>(QStringLiteral("ExchangeLogForm"));
    }
    ConfigPage* configPage() { return form->findChild<ConfigPage*>(QStringLiteral("pConfig")); }
    [[nodiscard]] bool runCycles(std::uint64_t cycles) {
        return testing_support::RunCycles(form->session(), cycles);
    }

    // Once every reply the device sent has been logged and every request it
    // received: the log then runs the waits of the requests left without a
    // reply out on the clock, run ahead past the longest.
    [[nodiscard]] bool passEveryWait(const ExchangeLogWindow& window,
                                     const devsim::Simulator& device) {
        const auto settled = [&] {
            const auto requests = device.requests();
            std::uint64_t sentBack = 0;
            for (const auto& r : requests) {
                sentBack += r.outcome == devsim::RequestOutcome::Answered ||
                                    r.outcome == devsim::RequestOutcome::Corrupted
                                ? 1
                                : 0;
            }
            const FrameCounts counts = window.log().counts();
            return counts.requests == requests.size() &&
                   counts.replies + counts.badChecksum == sentBack;
        };
        if (!runCycles(6) || !testing_support::PumpUntil(settled, 5s)) {
            return false;
        }
        clock.skip(ReplyBound(protocol::CMD_STATUS) + 500ms);
        return runCycles(2);
    }

    QTemporaryDir folder;
    // The waits' and the logs' clock, run ahead past the reply limits.
    testing_support::SkippingClock clock;
    testing_support::FastForward ahead{clock};
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    PageControl* pages = nullptr;
};

// A device whose inputs drift ten times as fast as the program's simulated
// device: a flip every 200 ms, an analog step every 25 ms.
devsim::SimulatorOptions QuickDrift() {
    devsim::SimulatorOptions options;
    options.driftSpeedup = 10;
    return options;
}

TEST(TrendWindow, FillsWhileTheStatusPageIsShownOnly) {
    devsim::Simulator device(QuickDrift());
    ASSERT_TRUE(device.ok());
    Console c(device.portPath(), kStatusTab);
    auto* window = c.openTrend();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    // A window of its own: not held above the main window.
    EXPECT_EQ(window->parentWidget(), nullptr);
    TrendPlot& plot = *window->plot;

    // The drift moves АД1 and flips a discrete input.
    // Refreshed as its timer does, four times a second, and between.
    ASSERT_TRUE(PumpUntil(
        [&] {
            window->refresh();
            return window->history->rowCount() > 0 && plot.samples().size() >= 6;
        },
        6s));
    EXPECT_FALSE(plot.noData());
    std::set<int> readings;
    for (const TrendSample& s : plot.samples()) {
        readings.insert(s.analog[0]);
    }
    EXPECT_GT(readings.size(), 2U);
    EXPECT_TRUE(window->history->item(0, 3)->text().contains(QStringLiteral(" → ")));

    // Another page: no status requests, no points, "нет данных".
    c.pages->setCurrentIndex(kConfigTab);
    ASSERT_TRUE(c.runCycles(8));  // a status reply on its way lands
    window->refresh();
    const std::size_t before = plot.samples().size();
    ASSERT_TRUE(c.runCycles(36));  // six polls' time
    window->refresh();             // as its timer does
    EXPECT_EQ(plot.samples().size(), before);
    EXPECT_TRUE(plot.noData());

    // Back on the status page it fills again.
    c.pages->setCurrentIndex(kStatusTab);
    ASSERT_TRUE(PumpUntil(
        [&] {
            window->refresh();
            return plot.samples().size() > before + 2;
        },
        3s));
    EXPECT_FALSE(plot.noData());
}

TEST(TrendWindow, TheCsvHoldsWhatIsShown) {
    devsim::Simulator device(QuickDrift());
    ASSERT_TRUE(device.ok());
    Console c(device.portPath(), kStatusTab);
    auto* window = c.openTrend();
    ASSERT_TRUE(PumpUntil(
        [&] {
            window->refresh();  // as its timer does
            return window->plot->samples().size() >= 6;
        },
        5s));

    // Paused, the plot keeps what it shows.
    QTest::mouseClick(window->btPause, Qt::LeftButton);
    const std::vector<TrendSample> shown = window->plot->samples();
    ASSERT_TRUE(c.runCycles(24));  // four polls' time
    window->refresh();             // as its timer does
    ASSERT_EQ(window->plot->samples().size(), shown.size());

    const QString path = c.folder.filePath(QStringLiteral("trend.csv"));
    c.dialogs.fileAnswers.push_back(path);
    QTest::mouseClick(window->btSaveCsv, Qt::LeftButton);
    ASSERT_TRUE(c.dialogs.boxes.empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(shown.size()) + 2);  // header, rows, ""
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("time,AD1,AD2,in1,")));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QStringList fields = lines[static_cast<qsizetype>(i) + 1].split(QLatin1Char(','));
        ASSERT_EQ(fields.size(), 18);
        EXPECT_EQ(fields[1].toInt(), shown[i].analog[0]);
        EXPECT_EQ(fields[2].toInt(), shown[i].analog[1]);
        for (std::size_t k = 0; k < kInputCount; ++k) {
            EXPECT_EQ(fields[static_cast<qsizetype>(k) + 3].toInt(), shown[i].states[k]);
        }
    }

    // A file that cannot be written: a message with the reason, no file.
    c.dialogs.fileAnswers.push_back(c.folder.filePath(QStringLiteral("no-such-folder/t.csv")));
    QTest::mouseClick(window->btSaveCsv, Qt::LeftButton);
    ASSERT_EQ(c.dialogs.boxes.size(), 1U);
    EXPECT_EQ(c.dialogs.boxes[0].text, QStringLiteral(" Невозможно сохранить файл! "));
    EXPECT_FALSE(c.dialogs.boxes[0].detail.isEmpty());
}

// The change history lists the newest change first; a full one drops its
// oldest rows. The status replies are handed in as the link hands them.
TEST(TrendWindow, HistoryNewestFirstAndAFullOneDropsItsOldest) {
    Console c("/dev/talveno-test-no-such-port", kStatusTab);
    auto* window = c.openTrend();
    ASSERT_NE(window, nullptr);
    // Input 1's counter counts up by one a reply: one change row each.
    const auto reply = [&](int counter) {
        protocol::StatusBlock block{};
        block[protocol::kCounterOffset + 2] = static_cast<std::uint8_t>(counter & 0xFF);
        block[protocol::kCounterOffset + 3] = static_cast<std::uint8_t>(counter >> 8);
        link::TxStaging frame;
        ASSERT_TRUE(link::SendCommand(frame, protocol::CMD_STATUS, 0, block.data(),
                                      static_cast<std::uint16_t>(block.size())));
        c.form->session().ReplyDispatcher({frame.txFrame.data(), frame.txLength});
    };
    const auto row = [&](int r) { return window->history->item(r, 3)->text(); };

    for (int k = 1; k <= 4; ++k) {
        reply(k);
    }
    window->refresh();
    ASSERT_EQ(window->history->rowCount(), 3);
    EXPECT_EQ(row(0), QStringLiteral("3 → 4"));
    EXPECT_EQ(row(2), QStringLiteral("1 → 2"));

    const int cap = static_cast<int>(kChangeRowCap);
    for (int k = 5; k <= cap + 3; ++k) {
        reply(k);
        if (k % 300 == 0) {
            window->refresh();
        }
    }
    window->refresh();
    ASSERT_EQ(window->history->rowCount(), cap);
    EXPECT_EQ(row(0), QStringLiteral("%1 → %2").arg(cap + 2).arg(cap + 3));
    EXPECT_EQ(row(cap - 1), QStringLiteral("3 → 4"));
}

TEST(ExchangeLog, ShowsALoadInOrderAndCountsAsTheDevice) {
    devsim::SimulatorOptions quick;
    quick.eraseTime = 20ms;
    devsim::Simulator device(quick);
    ASSERT_TRUE(device.ok());
    Console c(device.portPath(), kLoadTab);
    auto* page = c.form->findChild<LoadPage*>(QStringLiteral("pLoad"));
    const QString wav = c.folder.filePath(QStringLiteral("ramp.wav"));
    testing_support::WriteFile(wav.toStdString(),
                               testing_support::WavBytes(testing_support::Ramp(1000)));
    c.dialogs.fileAnswers.push_back(wav);
    QTest::mouseClick(page->rows[3].button, Qt::LeftButton);
    page->rows[3].tick->setChecked(true);

    auto* window = c.openExchangeLog();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(c.runCycles(4));
    device.clearRequests();
    QTest::mouseClick(window->btClear, Qt::LeftButton);
    // Enough pages to show the order and to fill more rows than the table
    // shows at once; the operator then stops the load.
    StopAtPage stop(c.form->loadForm(), 20);
    QTest::mouseClick(page->btLoad, Qt::LeftButton);
    EXPECT_TRUE(stop.pressed());
    ASSERT_TRUE(c.runCycles(6));  // the last reply's hand-off
    window->refresh();

    // Requests in the order they went out, repeats folded.
    std::vector<std::uint8_t> sent;
    for (const LoggedFrame& f : window->shown()) {
        if (f.direction == FrameDirection::Out && (sent.empty() || sent.back() != f.command)) {
            sent.push_back(f.command);
        }
    }
    EXPECT_EQ(sent,
              (std::vector<std::uint8_t>{protocol::CMD_FLASH_MODE, protocol::CMD_SECTOR_ERASE,
                                         protocol::CMD_PAGE_WRITE, protocol::CMD_FLASH_MODE}));
    const auto requests = device.requests();
    std::uint64_t answered = 0;
    for (const auto& r : requests) {
        answered += r.answered ? 1 : 0;
    }
    const FrameCounts counts = window->log().counts();
    EXPECT_EQ(counts.requests, requests.size());
    EXPECT_EQ(counts.replies, answered);
    EXPECT_EQ(counts.badChecksum, 0U);
    EXPECT_EQ(counts.unanswered, 0U);
    EXPECT_EQ(window->table->model()->rowCount(), static_cast<int>(window->shown().size()));
    EXPECT_EQ(window->lbCounts->text(), QString::fromStdString(CountsText(counts)));
    // The table follows the newest frames.
    PumpFor(100ms);
    const QScrollBar* bar = window->table->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // The filter shows one command's frames; the saved text holds them.
    window->cbFilter->setCurrentIndex(
        window->cbFilter->findData(static_cast<int>(protocol::CMD_SECTOR_ERASE)));
    ASSERT_EQ(window->shown().size(), 2U);
    EXPECT_EQ(window->shown()[1].direction, FrameDirection::In);
    EXPECT_TRUE(window->shown()[1].sinceRequest.has_value());
    const QString path = c.folder.filePath(QStringLiteral("log.txt"));
    c.dialogs.fileAnswers.push_back(path);
    QTest::mouseClick(window->btSave, Qt::LeftButton);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);  // counts, two frames, ""
    EXPECT_TRUE(lines[1].contains(QStringLiteral("->  стирание сектора")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("<-  стирание сектора")));

    // Closed, it records nothing.
    window->close();
    const std::uint64_t logged = window->log().logged();
    device.clearRequests();
    c.pages->setCurrentIndex(kStatusTab);
    ASSERT_TRUE(c.runCycles(12));
    EXPECT_FALSE(device.requests().empty());
    EXPECT_EQ(window->log().logged(), logged);
}

// Replies dropped and damaged on the line: each request is answered, or
// counted without a reply; each damaged reply is counted as such.
TEST(ExchangeLog, CountsDroppedAndDamagedRepliesAsTheDevice) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    Console c(device.portPath(), kConfigTab);  // nothing asked yet
    auto* window = c.openExchangeLog();
    devsim::Faults faults;
    faults.dropEvery = 4;
    faults.corruptEvery = 5;
    device.setFaults(faults);
    ASSERT_TRUE(c.runCycles(4));
    device.clearRequests();
    QTest::mouseClick(window->btClear, Qt::LeftButton);

    c.pages->setCurrentIndex(kStatusTab);
    ASSERT_TRUE(c.runCycles(60));  // ten polls
    c.pages->setCurrentIndex(kConfigTab);
    ASSERT_TRUE(c.passEveryWait(*window, device));  // past the status wait of the last request
    window->refresh();

    FrameCounts expected;
    for (const auto& r : device.requests()) {
        ++expected.requests;
        expected.replies += r.outcome == devsim::RequestOutcome::Answered ? 1 : 0;
        expected.badChecksum += r.outcome == devsim::RequestOutcome::Corrupted ? 1 : 0;
        expected.unanswered += r.outcome == devsim::RequestOutcome::Answered ? 0 : 1;
    }
    ASSERT_GT(expected.badChecksum, 0U);
    ASSERT_GT(expected.unanswered, expected.badChecksum);
    EXPECT_EQ(window->log().counts(), expected);
    const std::vector<LoggedFrame> shown = window->shown();
    const auto damaged = std::count_if(shown.begin(), shown.end(),
                                       [](const LoggedFrame& f) { return !f.checksumOk; });
    EXPECT_EQ(static_cast<std::uint64_t>(damaged), expected.badChecksum);
}

// A device slower than the polls: every status reply comes eight quick
// cycles after its request, after the next request went out (a poll every
// sixth cycle). Each reply is paired with its own request (every time
// shown is at least the device's delay), none is counted without a reply,
// and the counts are the device's.
TEST(ExchangeLog, ASlowDevicesRepliesArePairedWithTheirOwnRequests) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    Console c(device.portPath(), kConfigTab);
    auto* window = c.openExchangeLog();
    devsim::Faults slow;
    constexpr auto kDelay = std::chrono::milliseconds(testing_support::kQuickCycleMs * 8);
    slow.commandDelay[protocol::CMD_STATUS] = kDelay;
    device.setFaults(slow);
    ASSERT_TRUE(c.runCycles(4));
    device.clearRequests();
    QTest::mouseClick(window->btClear, Qt::LeftButton);

    c.pages->setCurrentIndex(kStatusTab);
    ASSERT_TRUE(c.runCycles(48));  // eight polls
    c.pages->setCurrentIndex(kConfigTab);
    ASSERT_TRUE(c.passEveryWait(*window, device));  // every wait has passed
    window->refresh();

    std::uint64_t answered = 0;
    for (const auto& r : device.requests()) {
        answered += r.answered ? 1 : 0;
    }
    const FrameCounts counts = window->log().counts();
    EXPECT_EQ(counts.requests, device.requests().size());
    EXPECT_EQ(counts.replies, answered);
    EXPECT_EQ(counts.unanswered, counts.requests - answered);
    EXPECT_EQ(counts.unanswered, 0U);
    int replies = 0;
    for (const LoggedFrame& f : window->shown()) {
        if (f.direction == FrameDirection::In) {
            ++replies;
            ASSERT_TRUE(f.sinceRequest.has_value());
            EXPECT_GE(*f.sinceRequest, kDelay);
            EXPECT_LE(*f.sinceRequest, ReplyBound(protocol::CMD_STATUS));
        }
    }
    EXPECT_GT(replies, 4);
}

// The table is a view over the log's ring: as many rows as the ring holds
// at its cap, the oldest let go as the ring drops them, one command's rows
// by the filter, each row a line high without wrapping.
TEST(ExchangeLog, TheTableIsAViewOverTheRing) {
    FrameLog log;
    const auto frame = [](std::uint8_t command, bool damaged) {
        link::TxStaging staging;
        std::vector<std::uint8_t> payload(10, 0);
        EXPECT_TRUE(link::SendCommand(staging, command, 0, payload.data(), 10));
        std::vector<std::uint8_t> bytes(staging.txFrame.begin(),
                                        staging.txFrame.begin() + staging.txLength);
        if (damaged) {
            bytes.back() ^= 0xFF;
        }
        return bytes;
    };
    const auto statusFrame = frame(protocol::CMD_STATUS, false);
    const auto configFrame = frame(protocol::CMD_CONFIG_READ, false);
    const auto damagedFrame = frame(protocol::CMD_STATUS, true);
    for (std::size_t i = 0; i < kFrameLogCap; ++i) {
        log.sent(LogMillis(static_cast<long long>(i)), i % 10 == 0 ? configFrame : statusFrame);
    }
    FrameLogModel model(log);
    ASSERT_EQ(model.rowCount(), static_cast<int>(kFrameLogCap));
    EXPECT_EQ(model.frame(0).at, 0ms);
    EXPECT_EQ(model.data(model.index(0, FrameLogModel::Command), Qt::DisplayRole).toString(),
              QStringLiteral("чтение конфигурации"));

    // Five more: the five oldest go.
    for (int i = 0; i < 5; ++i) {
        log.received(LogMillis(100000 + i), damagedFrame);
    }
    model.sync();
    ASSERT_EQ(model.rowCount(), static_cast<int>(kFrameLogCap));
    EXPECT_EQ(model.frame(0).at, 5ms);
    const int last = model.rowCount() - 1;
    EXPECT_EQ(model.data(model.index(last, FrameLogModel::Checksum), Qt::DisplayRole).toString(),
              QStringLiteral("ошибка CRC"));
    EXPECT_EQ(model.data(model.index(last, FrameLogModel::Direction), Qt::DisplayRole).toString(),
              QStringLiteral("<-"));

    model.setFilter(protocol::CMD_CONFIG_READ);
    ASSERT_EQ(model.rowCount(), static_cast<int>(kFrameLogCap / 10) - 1);  // 0 ms dropped
    for (int row = 0; row < model.rowCount(); ++row) {
        ASSERT_EQ(model.frame(row).command, protocol::CMD_CONFIG_READ);
    }
    model.setFilter(FrameLogModel::kAllCommands);
    EXPECT_EQ(model.rowCount(), static_cast<int>(kFrameLogCap));

    // In the window: the CRC column holds its text on one line, and Tab goes
    // from the filter to the table before the buttons.
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    Console c(device.portPath(), kConfigTab);
    auto* window = c.openExchangeLog();
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_FALSE(window->table->wordWrap());
    const QFontMetrics metrics(window->table->font());
    EXPECT_GE(window->table->columnWidth(FrameLogModel::Checksum),
              metrics.horizontalAdvance(QStringLiteral("ошибка CRC")));
    EXPECT_GE(window->table->columnWidth(FrameLogModel::Command),
              metrics.horizontalAdvance(QStringLiteral("запись конфигурации")));
    QWidget* next = window->cbFilter->nextInFocusChain();
    while (next != window->table && next != window->btCopy && next != window->cbFilter) {
        next = next->nextInFocusChain();
    }
    EXPECT_EQ(next, window->table);
}

// Before the device's record is known: no threshold, no crossings. Then the
// thresholds the page holds, as typed, unwritten; none for a field that is
// not a number.
TEST(TrendWindow, ThresholdsFollowThePageAsTyped) {
    devsim::Simulator device(QuickDrift());
    ASSERT_TRUE(device.ok());
    Console c(device.portPath(), kStatusTab);
    auto* window = c.openTrend();
    TrendPlot& plot = *window->plot;
    ASSERT_TRUE(PumpUntil(
        [&] {
            window->refresh();  // as its timer does
            return plot.samples().size() >= 4;
        },
        5s));
    EXPECT_EQ(plot.thresholds(), TrendThresholds{});
    EXPECT_TRUE(plot.crossings(0).empty());
    EXPECT_TRUE(plot.crossings(1).empty());

    c.pages->setCurrentIndex(kConfigTab);
    ConfigPage* page = c.configPage();
    // The second "OK" stays after the read passes on the clock run ahead.
    c.ahead.start([&] { return page->stState->text() == QStringLiteral("   OK   "); });
    QTest::mouseClick(page->btLoadConf, Qt::LeftButton);
    c.ahead.stop();
    ASSERT_TRUE(c.dialogs.boxes.empty());
    window->refresh();
    const auto read = [&](int i) {
        return StoredByte(page->edADC[static_cast<std::size_t>(i)]->text().toStdString());
    };
    ASSERT_TRUE(read(0) && read(1));
    EXPECT_EQ(plot.thresholds(), (TrendThresholds{read(0), read(1)}));

    page->edADC[0]->selectAll();
    QTest::keyClicks(page->edADC[0], QStringLiteral("100"));
    window->refresh();
    EXPECT_EQ(plot.thresholds()[0], std::optional<std::uint8_t>(100));
    page->edADC[1]->setText(QStringLiteral("сто"));
    window->refresh();
    EXPECT_FALSE(plot.thresholds()[1].has_value());
    EXPECT_TRUE(plot.crossings(1).empty());

    c.pages->setCurrentIndex(kStatusTab);
    ASSERT_TRUE(PumpUntil(
        [&] {
            window->refresh();
            return plot.samples().size() >= 12;
        },
        5s));
    const std::vector<TrendSample>& shown = plot.samples();
    EXPECT_EQ(plot.crossings(0), Crossings(shown, 0, 100));
}

// A change that happened while the window was closed was not seen: it is not
// listed when the window opens again. Changes seen are listed with the time
// their reply came, the rows of one reply with one time, newest first.
TEST(TrendWindow, OnlyChangesSeenAreListed) {
    devsim::Simulator device(QuickDrift());
    ASSERT_TRUE(device.ok());
    Console c(device.portPath(), kStatusTab);
    auto* window = c.openTrend();
    ASSERT_TRUE(PumpUntil([&] { return window->record().samples().size() >= 3; }, 5s));
    window->close();
    const std::uint64_t before = window->record().changeCount();
    // The first sample after the window was closed: nothing is sampled while
    // it is closed, and the ring is far from full.
    const std::size_t reopened = window->record().samples().size();
    PumpFor(260ms);  // the simulated device flips an input every 200 ms
    window = c.openTrend();
    ASSERT_TRUE(PumpUntil([&] { return window->record().changeCount() > before; }, 6s));
    ASSERT_TRUE(c.runCycles(6));
    window->refresh();

    const Ring<TrendSample>& samples = window->record().samples();
    ASSERT_GT(samples.size(), reopened);
    EXPECT_GE(samples[reopened].at - samples[reopened - 1].at, 260ms);  // closed meanwhile
    ASSERT_NE(samples[reopened].states, samples[reopened - 1].states);  // it changed unseen
    const Ring<ChangeRow>& changes = window->record().changes();
    ASSERT_EQ(window->record().changeCount(), changes.size());  // none dropped
    for (auto i = static_cast<std::size_t>(before); i < changes.size(); ++i) {
        EXPECT_GT(changes[i].at, samples[reopened].at);
    }

    // The rows: newest first, one time per reply.
    QTableWidget* rows = window->history;
    ASSERT_EQ(rows->rowCount(), static_cast<int>(changes.size()));
    for (int r = 0; r + 1 < rows->rowCount(); ++r) {
        EXPECT_GE(rows->item(r, 0)->text(), rows->item(r + 1, 0)->text());
    }
    for (std::size_t i = 0; i + 1 < changes.size(); ++i) {
        const int newer = rows->rowCount() - 1 - static_cast<int>(i) - 1;
        const int older = newer + 1;
        if (changes[i].at == changes[i + 1].at) {
            EXPECT_EQ(rows->item(newer, 0)->text(), rows->item(older, 0)->text());
        }
    }
}

// "Пауза" stays down while paused and says what a press does then; the plot
// holds still. "нет данных" stands on a plate of its own over the lines.
TEST(TrendWindow, PauseStaysDownAndNoDataIsReadable) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    Console c(device.portPath(), kConfigTab);
    auto* window = c.openTrend();
    EXPECT_TRUE(window->btPause->isCheckable());
    QTest::mouseClick(window->btPause, Qt::LeftButton);
    EXPECT_TRUE(window->btPause->isChecked());
    EXPECT_EQ(window->btPause->text(), QStringLiteral("&Продолжить"));
    QTest::mouseClick(window->btPause, Qt::LeftButton);
    EXPECT_FALSE(window->btPause->isChecked());
    EXPECT_EQ(window->btPause->text(), QStringLiteral("&Пауза"));

    TrendPlot& plot = *window->plot;
    window->refresh();
    ASSERT_TRUE(plot.noData());  // the configuration page asks for no status
    const QImage image = plot.grab().toImage();
    const QRect plate = plot.noDataPlate();
    ASSERT_TRUE(plot.plotArea().contains(plate));
    EXPECT_EQ(image.pixelColor(plate.left() + 2, plate.top() + 2), TrendPlot::kNoDataPlate);
    EXPECT_EQ(image.pixelColor(plate.right() - 2, plate.center().y()), TrendPlot::kNoDataPlate);
}

}  // namespace
}  // namespace talveno::console
