// SPDX-License-Identifier: MIT
// "График..." and "Журнал обмена..." against the simulated device, whose
// inputs drift on their own: what they record, when, and what they save.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <set>

#include "exchange_log_window.h"
#include "load_page.h"
#include "main_form.h"
#include "page_control.h"
#include "qt_pump.h"
#include "scripted_dialogs.h"
#include "simulator.h"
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
        ConsoleOptions options;
        options.portPaths = {{"COM1", com1}};
        form = std::make_unique<TMainForm>(dialogs, options);
        form->show();
        pages = form->findChild<PageControl*>(QStringLiteral("PageControl"));
        pages->setCurrentIndex(tab);
    }
    ~Console() { form->close(); }

    // The windows have no meta-object of their own: found by name.
    TrendWindow* openTrend() {
        form->findChild<QAction*>(QStringLiteral("mnTrend"))->trigger();
        return form->findChild<TrendWindow*>(QStringLiteral("TrendForm"));
    }
    ExchangeLogWindow* openExchangeLog() {
        form->findChild<QAction*>(QStringLiteral("mnExchangeLog"))->trigger();
        return form->findChild<ExchangeLogWindow*>(QStringLiteral("ExchangeLogForm"));
    }

    QTemporaryDir folder;
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    PageControl* pages = nullptr;
};

TEST(TrendWindow, FillsWhileTheStatusPageIsShownOnly) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    Console c(device.portPath(), kStatusTab);
    c.form->state().configEdited[kAdcThresholdOffset] = 77;
    c.form->state().configEdited[kAdcThresholdOffset + 1] = 140;
    auto* window = c.openTrend();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    TrendPlot& plot = *window->plot;

    // The drift moves АД1 and flips a discrete input every 2 s.
    ASSERT_TRUE(PumpUntil(
        [&] { return window->history->rowCount() > 0 && plot.samples().size() >= 6; }, 6s));
    EXPECT_FALSE(plot.noData());
    EXPECT_EQ(plot.thresholds(), (std::array<std::uint8_t, 2>{77, 140}));
    std::set<int> readings;
    for (const TrendSample& s : plot.samples()) {
        readings.insert(s.analog[0]);
    }
    EXPECT_GT(readings.size(), 2U);
    EXPECT_TRUE(window->history->item(0, 3)->text().contains(QStringLiteral(" → ")));

    // Another page: no status requests, no points, "нет данных".
    c.pages->setCurrentIndex(kConfigTab);
    PumpFor(400ms);
    const std::size_t before = plot.samples().size();
    PumpFor(1500ms);
    EXPECT_EQ(plot.samples().size(), before);
    EXPECT_TRUE(plot.noData());

    // Back on the status page it fills again.
    c.pages->setCurrentIndex(kStatusTab);
    ASSERT_TRUE(PumpUntil([&] { return plot.samples().size() > before + 2; }, 3s));
    EXPECT_FALSE(plot.noData());
}

TEST(TrendWindow, TheCsvHoldsWhatIsShown) {
    devsim::Simulator device;
    ASSERT_TRUE(device.ok());
    Console c(device.portPath(), kStatusTab);
    auto* window = c.openTrend();
    ASSERT_TRUE(PumpUntil([&] { return window->plot->samples().size() >= 6; }, 5s));

    // Paused, the plot keeps what it shows.
    QTest::mouseClick(window->btPause, Qt::LeftButton);
    const std::vector<TrendSample> shown = window->plot->samples();
    PumpFor(700ms);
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
    PumpFor(200ms);
    device.clearRequests();
    QTest::mouseClick(window->btClear, Qt::LeftButton);
    QTest::mouseClick(page->btLoad, Qt::LeftButton);
    PumpFor(300ms);  // the last reply's hand-off
    window->refresh();

    // Requests in the order they went out, repeats folded.
    std::vector<std::uint8_t> sent;
    for (const LoggedFrame& f : window->shown()) {
        if (f.direction == FrameDirection::Out && (sent.empty() || sent.back() != f.command)) {
            sent.push_back(f.command);
        }
    }
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{link::CMD_FLASH_MODE, link::CMD_SECTOR_ERASE,
                                               link::CMD_PAGE_WRITE, link::CMD_FLASH_MODE}));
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
    EXPECT_EQ(window->table->rowCount(), static_cast<int>(window->shown().size()));
    EXPECT_EQ(window->lbCounts->text(), QString::fromStdString(CountsText(counts)));

    // The filter shows one command's frames; the saved text holds them.
    window->cbFilter->setCurrentIndex(
        window->cbFilter->findData(static_cast<int>(link::CMD_SECTOR_ERASE)));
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
    EXPECT_TRUE(lines[1].contains(QStringLiteral("->  sector erase")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("<-  sector erase")));

    // Closed, it records nothing.
    window->close();
    const std::uint64_t logged = window->log().logged();
    device.clearRequests();
    c.pages->setCurrentIndex(kStatusTab);
    PumpFor(1000ms);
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
    PumpFor(200ms);
    device.clearRequests();
    QTest::mouseClick(window->btClear, Qt::LeftButton);

    c.pages->setCurrentIndex(kStatusTab);
    PumpFor(3000ms);
    c.pages->setCurrentIndex(kConfigTab);
    PumpFor(2500ms);  // past the status wait of the last request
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
    const auto damaged = std::count_if(window->shown().begin(), window->shown().end(),
                                       [](const LoggedFrame& f) { return !f.checksumOk; });
    EXPECT_EQ(static_cast<std::uint64_t>(damaged), expected.badChecksum);
}

}  // namespace
}  // namespace talveno::console
