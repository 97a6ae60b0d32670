// SPDX-License-Identifier: MIT
// Figures for the exchange log at its cap of 20,000 frames: the memory a
// frame costs (the log's ring and the table's rows, shown in a table view)
// and the time a change of the filter and a refresh take there, while the
// link's cycle is 50 ms. For comparison, the same frames as a table of items
// (seven items a row). Prints figures; it is not a test.
//   bench_exchange_log [repeats]
#include <malloc.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "frame_log.h"
#include "frame_log_model.h"
#include "link_frame.h"
#include "request_table.h"

using namespace talveno;
using namespace talveno::console;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<std::uint8_t> Frame(std::uint8_t command, std::size_t payload) {
    link::TxStaging staging;
    std::vector<std::uint8_t> bytes(payload, 0x5A);
    (void)link::SendCommand(staging, command, 0, bytes.data(),
                            static_cast<std::uint16_t>(bytes.size()));
    return {staging.txFrame.begin(), staging.txFrame.begin() + staging.txLength};
}

// Heap bytes in use: what the process asked for and holds, the large blocks
// the allocator maps on their own (the ring's) included.
double HeapBytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// The status page's traffic: a request and its reply every 300 ms, a
// configuration read now and then.
void Fill(FrameLog& log, std::size_t frames, long long& ms) {
    static const auto request = Frame(protocol::CMD_STATUS, 10);
    static const auto reply = Frame(protocol::CMD_STATUS, 186);
    static const auto config = Frame(protocol::CMD_CONFIG_READ, 0);
    for (std::size_t i = 0; i < frames; ++i, ms += 150) {
        if (i % 50 == 0) {
            log.sent(LogMillis(ms), config);
        } else if (i % 2 == 0) {
            log.sent(LogMillis(ms), request);
        } else {
            log.received(LogMillis(ms + 100), reply);
        }
    }
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    long long ms = 0;

    // The log and its view, as the window has them. The view is shown and
    // drawn once before counting: its window's pixels are not the frames'.
    auto view = std::make_unique<QTableView>();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->setWordWrap(false);
    view->resize(980, 480);
    view->show();
    QApplication::processEvents();
    (void)view->grab();
    const double before = HeapBytes();
    auto log = std::make_unique<FrameLog>();
    auto model = std::make_unique<FrameLogModel>(*log);
    view->setModel(model.get());
    Fill(*log, kFrameLogCap, ms);
    model->sync();
    view->scrollToBottom();
    QApplication::processEvents();
    (void)view->grab();
    const double atCap = HeapBytes();
    std::printf(
        "exchange log at its cap (%zu frames), model/view: %.0f bytes a frame "
        "(%.1f MB in all; LoggedFrame %zu bytes)\n",
        kFrameLogCap, (atCap - before) / kFrameLogCap, (atCap - before) / 1e6, sizeof(LoggedFrame));

    // A change of the filter at the cap, drawn: the link waits for the main
    // thread this long at most.
    double worst = 0;
    double total = 0;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        model->setFilter(i % 2 == 0 ? protocol::CMD_CONFIG_READ : FrameLogModel::kAllCommands);
        view->scrollToBottom();
        (void)view->grab();  // the view draws what it shows
        const double took = Ms(Clock::now() - start);
        worst = std::max(worst, took);
        total += took;
    }
    std::printf("filter change at the cap, drawn: %.2f ms mean, %.2f ms worst (%d changes)\n",
                total / repeats, worst, repeats);

    // A refresh at the cap: the frames of 250 ms (about two) taken in, the
    // two oldest let go, drawn.
    worst = 0;
    total = 0;
    for (int i = 0; i < repeats; ++i) {
        Fill(*log, 2, ms);
        const auto start = Clock::now();
        model->sync();
        view->scrollToBottom();
        (void)view->grab();
        const double took = Ms(Clock::now() - start);
        worst = std::max(worst, took);
        total += took;
    }
    std::printf("refresh at the cap, drawn: %.2f ms mean, %.2f ms worst\n", total / repeats, worst);
    view.reset();
    model.reset();
    log.reset();

    // The same frames as a table of items, seven a row.
    auto items = std::make_unique<QTableWidget>(0, 7);
    items->resize(980, 480);
    items->show();
    QApplication::processEvents();
    (void)items->grab();
    const double beforeItems = HeapBytes();
    FrameLog source;
    Fill(source, kFrameLogCap, ms);
    items->setRowCount(static_cast<int>(kFrameLogCap));
    for (std::size_t k = 0; k < source.frames().size(); ++k) {
        const LoggedFrame& f = source.frames()[k];
        const auto row = static_cast<int>(k);
        items->setItem(row, 0, new QTableWidgetItem(QString::number(f.at.count())));
        items->setItem(row, 1, new QTableWidgetItem(QStringLiteral("->")));
        items->setItem(row, 2,
                       new QTableWidgetItem(QString::fromStdString(CommandText(f.command))));
        items->setItem(row, 3, new QTableWidgetItem(QString::number(f.size)));
        items->setItem(row, 4, new QTableWidgetItem(QString::number(f.argument)));
        items->setItem(row, 5, new QTableWidgetItem(QString::fromStdString(HeadText(f))));
        items->setItem(row, 6, new QTableWidgetItem(QString()));
    }
    items->scrollToBottom();
    QApplication::processEvents();
    (void)items->grab();
    const double itemsAtCap = HeapBytes();
    std::printf(
        "the same as a table of items: %.0f bytes a frame (%.1f MB; the log's ring included "
        "as above)\n",
        (itemsAtCap - beforeItems) / kFrameLogCap, (itemsAtCap - beforeItems) / 1e6);
    return 0;
}
