// SPDX-License-Identifier: MIT
// Figures for the console on the simulated device: start-up, the status poll,
// and a message load. Prints figures; it is not a test.
//   bench_console start        launch to window shown, memory, CPU while polling
//   bench_console poll [s]     status poll interval and RefreshStatusPage time
//   bench_console load [pace] [timed]
//                              one full message: seconds, pages/s, cycles/page;
//                              pace: the device sends at the line rate; timed:
//                              the console's drain waits as a real UART's does;
//                              slow: the device answers flash mode after 60 ms
//                              and each page after 3 ms
//   bench_console soak [n]     n two-row batches with random reply delays and
//                              a busy window: how many fail (default 20)
#include <sys/resource.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "busy_window.h"
#include "device_port.h"
#include "load_page.h"
#include "main_form.h"
#include "page_control.h"
#include "request_table.h"
#include "simulator.h"
#include "talveno_application.h"
#include "user_dialogs.h"

using namespace talveno;
using namespace talveno::console;
using Clock = std::chrono::steady_clock;

namespace {

// Stands in for the console's dialogs so a run needs no one at the keyboard: boxes and notices go
// to stderr, every question is answered no, and an open-file dialog returns `answer`, which lets
// the bench pick a message file by setting it before a button click.
class SilentDialogs final : public UserDialogs {
public:
    void showMessage(const QString& title, const QString& text, BoxIcon, const QString&) override {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(title), qPrintable(text));
    }
    void showNotice(QWidget*, const QString& title, const QString& text, BoxIcon icon) override {
        showMessage(title, text, icon, {});
    }
    bool ask(const QString&, const QString&) override { return false; }
    QString openFileName(const FileDialogRequest&) override { return answer; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    // The path the next openFileName returns. Load and Soak set it before each btOpenFileClick.
    QString answer;
};

// The window with a clock on the status replies.
class TimedForm final : public TMainForm {
public:
    using TMainForm::TMainForm;
    // Stamps each status reply before the base refresh runs, so the stamps mark when replies
    // arrive and not when their refresh ends. The refresh's own cost goes to refreshMicros
    // separately.
    void RefreshStatusPage() override {
        const auto start = Clock::now();
        statusReplies.push_back(start);
        TMainForm::RefreshStatusPage();
        refreshMicros.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::vector<Clock::time_point> statusReplies;
    std::vector<double> refreshMicros;
};

// User plus system time of the whole process, summed over all its threads, which is why the
// simulated device's thread counts in Start's CPU figure. The microsecond parts are added before
// dividing, so 1 s 900000 us user and 0 s 200000 us system gives 1 + 1.1 = 2.1 s.
double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reads the Linux VmRSS line, which is in kB, and returns -1 when the file cannot be opened or has
// no such line. mid(6) drops "VmRSS:", and the first word left is the number: "VmRSS:   51234 kB"
// gives 51234.
long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

// Runs the event loop as the program does, without spinning.
void PumpFor(std::chrono::milliseconds span) {
    // exec blocks until the single-shot timer quits the loop. Meanwhile the form's timers and port
    // reads run as they would in the program, and nothing spins, so the CPU figure measures only
    // real work.
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

// Takes a copy so sorting leaves the caller's order alone. For an even count it picks the upper
// middle: {1, 2, 3, 4} gives 3. Empty gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Maps the console's port name COM1 to the simulator's path, so the form talks to the in-process
// device.
ConsoleOptions On(const devsim::Simulator& device) {
    ConsoleOptions options;
    options.portPaths = {{"COM1", device.portPath()}};
    return options;
}

int Start() {
    // Taken before the simulator starts, so the shown time includes the device's start-up as well
    // as the window's.
    const auto launched = Clock::now();
    devsim::Simulator device;
    SilentDialogs dialogs;
    TimedForm form(dialogs, On(device));
    form.show();
    // One pass lets the show be processed before the clock is read.
    QCoreApplication::processEvents();
    const double shownSeconds = std::chrono::duration<double>(Clock::now() - launched).count();
    const long rss = ResidentKiB();
    // Page 0 is the page Poll times status replies on; the CPU is measured while it is current.
    form.findChild<PageControl*>(QStringLiteral("PageControl"))->setCurrentIndex(0);
    // A second of settling keeps start-up work out of the CPU figure.
    PumpFor(std::chrono::milliseconds(1000));
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    PumpFor(std::chrono::milliseconds(10000));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    std::printf("console start-up (simulated device in-process)\n");
    std::printf("  window shown after:   %.2f s (goal <= 2 s; the built-in pauses are ~1.2 s)\n",
                shownSeconds);
    std::printf("  resident memory:      %.1f MB (goal <= 80 MB)\n", rss / 1024.0);
    std::printf(
        "  CPU while polling:    %.2f %% of one core over %.0f s (goal <= 2 %%; the "
        "simulated device's thread included)\n",
        100.0 * cpu / wall, wall);
    form.close();
    return 0;
}

int Poll(int seconds) {
    devsim::Simulator device;
    SilentDialogs dialogs;
    TimedForm form(dialogs, On(device));
    form.show();
    form.findChild<PageControl*>(QStringLiteral("PageControl"))->setCurrentIndex(0);
    PumpFor(std::chrono::milliseconds(1000));
    // The warm-up's replies are dropped so the gaps cover only the timed span.
    form.statusReplies.clear();
    form.refreshMicros.clear();
    PumpFor(std::chrono::seconds(seconds));
    std::vector<double> gaps;
    // n replies give n - 1 gaps: replies at 0, 300 and 610 ms give 300 and 310 ms.
    for (std::size_t i = 1; i < form.statusReplies.size(); ++i) {
        gaps.push_back(std::chrono::duration<double, std::milli>(form.statusReplies[i] -
                                                                 form.statusReplies[i - 1])
                           .count());
    }
    std::printf("status poll on the simulated device, %d s\n", seconds);
    std::printf("  replies:              %zu\n", form.statusReplies.size());
    // With fewer than two replies there is no gap to report, and max_element would have nothing to
    // point at.
    if (!gaps.empty()) {
        std::printf("  interval:             median %.1f ms, worst %.1f ms (design ~300 ms)\n",
                    Median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    }
    if (!form.refreshMicros.empty()) {
        std::printf("  RefreshStatusPage:    median %.0f us, worst %.0f us per reply\n",
                    Median(form.refreshMicros),
                    *std::max_element(form.refreshMicros.begin(), form.refreshMicros.end()));
    }
    form.close();
    return 0;
}

// 256 page requests of 268 bytes and their 8-byte replies at 57600 baud,
// 10 bits a byte: what the line itself allows for one message.
constexpr double kLineLimitSeconds = 256.0 * (268 + 8) * 10 / 57600;

// One message loaded through the window. pace makes the device send at the line rate, timed makes
// the form's drain wait for line time, and slow adds reply delays to flash mode and page writes.
// The erase always takes 300 ms.
int Load(bool pace, bool timed, bool slow) {
    devsim::SimulatorOptions options;
    options.pace = pace;
    options.eraseTime = std::chrono::milliseconds(300);
    if (slow) {
        // A device that takes its time: flash mode 60 ms, page 3 ms.
        options.faults.commandDelay[protocol::CMD_FLASH_MODE] = std::chrono::milliseconds(60);
        options.faults.commandDelay[protocol::CMD_PAGE_WRITE] = std::chrono::milliseconds(3);
    }
    devsim::Simulator device(options);
    SilentDialogs dialogs;
    TimedForm form(dialogs, On(device));
    if (timed) {
        form.klcom()->port().setLineTimed(talveno::link::kDeviceBaudRate);
    }
    form.show();
    form.findChild<PageControl*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
    auto* page = form.findChild<LoadPage*>(QStringLiteral("pLoad"));
    dialogs.answer = QDir(QCoreApplication::applicationDirPath())
                         .filePath(QStringLiteral("../console/WAV/msg00_vnimanie_pozhar.wav"));
    page->btOpenFileClick(0);
    page->rows[0].tick->setChecked(true);

    // Scheduler passes, CPU and wall time are read on both sides of btLoadClick only, so file
    // opening stays out of the figures.
    const auto passes0 = form.session().schedulerPasses();
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    page->btLoadClick();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    const auto passes = static_cast<double>(form.session().schedulerPasses() - passes0);
    // Success is judged by row 0's result mark turning lime.
    const bool ok = page->rows[0].resultMark->brushColor() == clLime;
    std::printf("one full message (%s line pacing, %s%s)%s\n", pace ? "with" : "without",
                timed ? "line-timed drain" : "pseudo-terminal drain",
                slow ? ", device answers flash mode after 60 ms and a page after 3 ms" : "",
                ok ? "" : "  -- LOAD FAILED");
    std::printf(
        "  batch time:           %.1f s (flash mode in, erase, 256 pages, flash mode out); "
        "line limit %.1f s, %.2f times it\n",
        wall, kLineLimitSeconds, wall / kLineLimitSeconds);
    // 256 pages a message, the same count kLineLimitSeconds uses.
    std::printf("  pages per second:     %.2f\n", 256.0 / wall);
    // Cycles of the whole batch over its pages: flash mode and the erase add
    // a handful of cycles to the 256 of the pages.
    std::printf("  exchange cycles:      %.0f, %.2f per page, mean cycle %.1f ms\n", passes,
                passes / 256.0, 1000.0 * wall / passes);
    std::printf("  own work:             CPU %.2f s = %.1f %% of the batch\n", cpu,
                100.0 * cpu / wall);
    form.close();
    // A nonzero exit lets a script notice a failed load.
    return ok ? 0 : 1;
}

// Two-row batches through the window against a device with a real device's
// timing and a further random 0..150 ms before each reply, on a line-timed
// port, with the window kept busy in bursts: how many batches fail.
int Soak(int batches) {
    // Each batch gets a fresh device and window, so one batch's leftovers cannot reach the next.
    int failed = 0;
    double total = 0;
    for (int b = 0; b < batches; ++b) {
        devsim::SimulatorOptions options;
        options.pace = true;
        options.eraseTime = std::chrono::milliseconds(300);
        options.faults.commandDelay[protocol::CMD_FLASH_MODE] = std::chrono::milliseconds(60);
        options.faults.commandDelay[protocol::CMD_PAGE_WRITE] = std::chrono::milliseconds(3);
        options.faults.randomDelayMax = std::chrono::milliseconds(150);
        // The seed follows the batch number, so batch 0 uses 1000 and batch 1 uses 1001: each
        // batch gets different delays, and every rerun repeats them.
        options.faults.randomSeed = static_cast<std::uint32_t>(1000 + b);
        devsim::Simulator device(options);
        SilentDialogs dialogs;
        TimedForm form(dialogs, On(device));
        form.klcom()->port().setLineTimed(talveno::link::kDeviceBaudRate);
        form.show();
        form.findChild<PageControl*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
        auto* page = form.findChild<LoadPage*>(QStringLiteral("pLoad"));
        const QDir wav(QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("../console/WAV")));
        // The first two .wav files by name go into rows 0 and 1.
        const QStringList files = wav.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
        for (int row = 0; row < 2; ++row) {
            dialogs.answer = wav.filePath(files.at(row));
            page->btOpenFileClick(row);
            page->rows[static_cast<std::size_t>(row)].tick->setChecked(true);
        }
        // Seeded per batch like the device. Started just before the load and stopped right after
        // it, so the bursts fall on the batch alone.
        testing_support::BusyBursts busy(&form, static_cast<std::uint32_t>(b + 1));
        busy.start();
        // Cleared so requests() below holds only this batch's requests.
        device.clearRequests();
        const auto t0 = Clock::now();
        page->btLoadClick();
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        busy.stop();
        int flashModeRequests = 0;
        for (const auto& r : device.requests()) {
            flashModeRequests += r.command == protocol::CMD_FLASH_MODE ? 1 : 0;
        }
        // A batch passes only if both rows turn lime, the device saw exactly two flash mode
        // requests (one in, one out), and it was not left in flash mode. A repeated flash mode
        // request makes the count three and fails the batch.
        const bool ok = page->rows[0].resultMark->brushColor() == clLime &&
                        page->rows[1].resultMark->brushColor() == clLime &&
                        flashModeRequests == 2 && !device.flashMode();
        failed += ok ? 0 : 1;
        total += wall;
        std::printf("  batch %2d: %5.1f s, flash mode requests %d, %s\n", b + 1, wall,
                    flashModeRequests, ok ? "both rows loaded" : "FAILED");
        // Flushed so each batch's line appears as it ends, even when stdout is a pipe.
        std::fflush(stdout);
        form.close();
    }
    std::printf("two-row batches, random reply delays 0..150 ms, busy window, line-timed port\n");
    std::printf("  %d batches, %d failed, mean %.1f s a batch\n", batches, failed,
                total / std::max(batches, 1));
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the application is built, because the platform is chosen at construction.
    // Offscreen lets the bench run with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TalvenoApplication app(argc, argv);
    // With no argument the start-up figures are taken.
    const char* what = argc > 1 ? argv[1] : "start";
    if (std::strcmp(what, "start") == 0) {
        return Start();
    }
    if (std::strcmp(what, "poll") == 0) {
        // atoi gives 0 for a word that is not a number, and Poll then pumps for no time.
        return Poll(argc > 2 ? std::atoi(argv[2]) : 30);
    }
    if (std::strcmp(what, "load") == 0) {
        bool pace = false;
        bool timed = false;
        bool slow = false;
        // The words may come in any order; unknown ones are ignored.
        for (int i = 2; i < argc; ++i) {
            pace = pace || std::strcmp(argv[i], "pace") == 0;
            timed = timed || std::strcmp(argv[i], "timed") == 0;
            slow = slow || std::strcmp(argv[i], "slow") == 0;
        }
        return Load(pace, timed, slow);
    }
    if (std::strcmp(what, "soak") == 0) {
        return Soak(argc > 2 ? std::atoi(argv[2]) : 20);
    }
    std::fprintf(stderr,
                 "usage: bench_console start | poll [seconds] | load [pace] [timed] [slow] | "
                 "soak [batches]\n");
    // 2 marks a usage error, apart from 1 for a failed load or soak.
    return 2;
}
