// Figures for the console on the simulated device: start-up, the status poll,
// and a message load. Prints figures; it is not a test.
//   bench_console start        launch to window shown, memory, CPU while polling
//   bench_console poll [s]     status poll interval and RefreshStatusPage time
//   bench_console load [pace]  one full message: seconds, pages/s, cycles/page
#include <sys/resource.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "load_page.h"
#include "main_form.h"
#include "page_control.h"
#include "simulator.h"
#include "talveno_application.h"
#include "user_dialogs.h"

using namespace talveno;
using namespace talveno::console;
using Clock = std::chrono::steady_clock;

namespace {

class SilentDialogs final : public UserDialogs {
public:
    void showMessage(const QString& title, const QString& text, BoxIcon, const QString&) override {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(title), qPrintable(text));
    }
    QString openFileName(const FileDialogRequest&) override { return answer; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    QString answer;
};

// The window with clocks on the hand-offs.
class TimedForm final : public TMainForm {
public:
    using TMainForm::TMainForm;
    void ReplyDispatcher(std::span<const std::uint8_t> frame) override {
        if (frame.size() > 3 && frame[3] == link::CMD_STATUS) {
            statusReplies.push_back(Clock::now());
        }
        TMainForm::ReplyDispatcher(frame);
    }
    void ExchangeScheduler(link::TxStaging& staging) override {
        ++passes;
        TMainForm::ExchangeScheduler(staging);
    }
    void RefreshStatusPage() override {
        const auto start = Clock::now();
        TMainForm::RefreshStatusPage();
        refreshMicros.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::vector<Clock::time_point> statusReplies;
    std::vector<double> refreshMicros;
    long passes = 0;
};

double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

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
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

ConsoleOptions On(const devsim::Simulator& device) {
    ConsoleOptions options;
    options.portPaths = {{"COM1", device.portPath()}};
    return options;
}

int Start() {
    const auto launched = Clock::now();
    devsim::Simulator device;
    SilentDialogs dialogs;
    TimedForm form(dialogs, On(device));
    form.show();
    QCoreApplication::processEvents();
    const double shownSeconds = std::chrono::duration<double>(Clock::now() - launched).count();
    const long rss = ResidentKiB();
    form.findChild<PageControl*>(QStringLiteral("PageControl"))->setCurrentIndex(0);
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
    form.statusReplies.clear();
    form.refreshMicros.clear();
    PumpFor(std::chrono::seconds(seconds));
    std::vector<double> gaps;
    for (std::size_t i = 1; i < form.statusReplies.size(); ++i) {
        gaps.push_back(std::chrono::duration<double, std::milli>(form.statusReplies[i] -
                                                                 form.statusReplies[i - 1])
                           .count());
    }
    std::printf("status poll on the simulated device, %d s\n", seconds);
    std::printf("  replies:              %zu\n", form.statusReplies.size());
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

int Load(bool pace) {
    devsim::SimulatorOptions options;
    options.pace = pace;
    devsim::Simulator device(options);
    SilentDialogs dialogs;
    TimedForm form(dialogs, On(device));
    form.show();
    form.findChild<PageControl*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
    auto* page = form.findChild<LoadPage*>(QStringLiteral("pLoad"));
    dialogs.answer = QDir(QCoreApplication::applicationDirPath())
                         .filePath(QStringLiteral("../console/WAV/msg00_vnimanie_pozhar.wav"));
    page->btOpenFileClick(0);
    page->rows[0].tick->setChecked(true);

    const long passes0 = form.passes;
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    page->btLoadClick();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    const long passes = form.passes - passes0;
    const bool ok = page->rows[0].resultMark->brushColor() == clLime;
    std::printf("one full message (%s line pacing)%s\n", pace ? "with" : "without",
                ok ? "" : "  -- LOAD FAILED");
    std::printf(
        "  batch time:           %.1f s (flash mode in, erase, 256 pages, flash mode out)\n", wall);
    std::printf("  pages per second:     %.2f\n", 256.0 / wall);
    std::printf("  exchange cycles:      %ld, %.2f per page, mean cycle %.1f ms\n", passes,
                passes / 256.0, 1000.0 * wall / static_cast<double>(passes));
    // The cycle is 50 ms of the worker's own pause plus its waits for the
    // handler's next pump: the handler sleeps 50 ms between pumps, and the
    // worker's hand-offs run only then. That is the design's pace; what the
    // implementation adds is the work it does, which the CPU time shows.
    std::printf(
        "  own work:             CPU %.2f s = %.1f %% of the batch (goal < 5 %%); the rest "
        "is the design's pauses and waits\n",
        cpu, 100.0 * cpu / wall);
    form.close();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TalvenoApplication app(argc, argv);
    const char* what = argc > 1 ? argv[1] : "start";
    if (std::strcmp(what, "start") == 0) {
        return Start();
    }
    if (std::strcmp(what, "poll") == 0) {
        return Poll(argc > 2 ? std::atoi(argv[2]) : 30);
    }
    if (std::strcmp(what, "load") == 0) {
        return Load(argc > 2 && std::strcmp(argv[2], "pace") == 0);
    }
    std::fprintf(stderr, "usage: bench_console start | poll [seconds] | load [pace]\n");
    return 2;
}
