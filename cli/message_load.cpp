// SPDX-License-Identifier: MIT
#include "message_load.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "exit_codes.h"
#include "load_batch.h"

namespace talveno::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Zero-pads to two digits, so 7 becomes "07", as in "message 07".
std::string Two(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// One decimal place: a duration of 2.5 seconds becomes "2.5 s".
std::string Seconds(Clock::duration d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(d).count());
    return text;
}

// Nothing to serve between requests: a pause is a pause.
class SleepingContext final : public console::WaitContext {
public:
    // Counts from the steady clock's epoch, so only differences between two readings mean
    // anything.
    console::Millis now() override {
        return std::chrono::duration_cast<console::Millis>(Clock::now().time_since_epoch());
    }
    // Checks `done` at least every 10 ms and never sleeps past the deadline: with the deadline 25
    // ms away it sleeps 10, 10, then 5 ms. It returns at once when `done` is already true or the
    // deadline has passed.
    void serveUntil(const std::function<bool()>& done, console::Millis deadline) override {
        while (!done() && now() < deadline) {
            std::this_thread::sleep_for(std::min(deadline - now(), console::Millis(10)));
        }
    }
};

// The rows, the progress window and the boxes of the console, as lines.
class TerminalLoad final : public console::LoadRows,
                           public console::LoadProgress,
                           public console::LoadAlerts {
public:
    // Indexes the messages by number into rows_. The pointers point into `messages`, so that span
    // must outlive this object, and each number must be below kMessageCount because it indexes
    // rows_ directly. If a number appears twice, the later message takes its slot.
    TerminalLoad(std::span<const PreparedMessage> messages, PortOutput& out,
                 const std::atomic<bool>& stop, const DeviceExchange& exchange)
        : out_(out), stop_(stop), exchange_(exchange) {
        for (const PreparedMessage& m : messages) {
            rows_[static_cast<std::size_t>(m.number)] = &m;
        }
    }

    // LoadRows
    bool ticked(int n) const override { return row(n) != nullptr; }
    std::string fileName(int n) const override { return row(n) != nullptr ? row(n)->file : ""; }
    console::RowMessage message(int n) const override {
        return {console::RowMessage::State::Ready, row(n)->image};
    }
    // Resets the per-row state; pagesStart_ starts with the row but is moved to the start of the
    // page writes by setFile.
    void startRow(int n) override {
        current_ = row(n);
        failure_.clear();
        pages_ = 0;
        rowStart_ = Clock::now();
        pagesStart_ = rowStart_;
    }
    // The time runs from startRow, so it includes the erase. A failed row takes the alert text
    // when one came; otherwise it is counted as stopped after the last acknowledged page.
    void finishRow(int n, bool loaded) override {
        const PreparedMessage& m = *row(n);
        const auto took = Clock::now() - rowStart_;
        MessageResult result{
            n, loaded, pages_, m.dataBytes, std::chrono::duration<double>(took).count(), {}};
        if (loaded) {
            out_.line("message " + Two(n) + " " + m.file + ": loaded, " +
                      std::to_string(m.dataBytes) + " data bytes, " + Seconds(took));
        } else {
            result.failure =
                failure_.empty() ? "interrupted after page " + std::to_string(pages_) : failure_;
            out_.errorLine("message " + Two(n) + " " + m.file + ": FAILED: " + result.failure);
        }
        results_.push_back(result);
        current_ = nullptr;
    }

    // LoadProgress
    void show() override {}
    void hide() override {}
    // Outside a row the text is shown as it is; inside a row, the row's own file name marks where
    // the page writes begin, and any other text is shown trimmed under the message number.
    void setFile(const std::string& text) override {
        if (current_ == nullptr) {
            out_.progress(text, false);  // flash mode in or out
        } else if (text == current_->file) {
            pagesStart_ = Clock::now();
        } else {
            out_.progress("message " + Two(current_->number) + ": " + Trim(text), false);
        }
    }
    void setSector(const std::string& /*text*/) override {}
    // An empty value carries no page count and leaves the last count in place.
    void setPages(std::optional<int> acknowledged) override {
        if (!acknowledged) {
            return;
        }
        pages_ = *acknowledged;
        ShowPages();
    }
    void setBytes(const std::string& /*text*/) override {}
    void setBar(int /*bytes*/) override {}
    bool stopRequested() const override { return stop_.load(); }

    // LoadAlerts: a message of the batch's own (a file it will not load).
    void showError(const std::string& /*title*/, const std::string& text) override {
        failure_ = text;
    }
    // The request the device did not answer, named with the console's text.
    void noAnswer(RequestKind kind) override {
        fail(kind, std::string(protocol::SpecOf(kind).noAnswer));
    }
    void modeUnknown(RequestKind kind, bool replied) override {
        fail(kind, ModeUnknownText(kind, replied));
    }
    // Builds "name[ in| out]: text", then adds the line's error and, for a page write, the page
    // count. Inside a row finishRow prints it; outside a row (flash mode in or out) it is printed
    // at once and kept as the batch's failure.
    void fail(RequestKind kind, const std::string& text) {
        const protocol::RequestSpec& entry = protocol::SpecOf(kind);
        std::string line = std::string(entry.name);
        if (kind == RequestKind::FlashModeIn) {
            line += " in";
        } else if (kind == RequestKind::FlashModeOut) {
            line += " out";
        }
        line += ": " + text;
        if (!exchange_.lineError().empty()) {
            line += " (" + exchange_.lineError() + ")";
        }
        if (kind == RequestKind::PageWrite) {
            line += " (page " + std::to_string(pages_) + ")";
        }
        failure_ = line;
        if (current_ == nullptr) {
            batchFailure_ = failure_;
            out_.errorLine(failure_);
        }
    }

    [[nodiscard]] const std::vector<MessageResult>& results() const { return results_; }
    [[nodiscard]] const std::string& batchFailure() const { return batchFailure_; }

private:
    // Null for a number out of range or for one that was not given.
    [[nodiscard]] const PreparedMessage* row(int n) const {
        return n >= 0 && n < console::kMessageCount ? rows_[static_cast<std::size_t>(n)] : nullptr;
    }
    // Strips leading and trailing spaces and hyphens: " -- erase -- " becomes "erase", and text
    // made only of them becomes empty.
    static std::string Trim(std::string_view text) {
        const auto first = text.find_first_not_of(" -");
        const auto last = text.find_last_not_of(" -");
        return first == std::string_view::npos ? std::string()
                                               : std::string(text.substr(first, last - first + 1));
    }
    // Pages, bytes per second, time left.
    void ShowPages() {
        // Every 64th page is a plain line. When the output is not a terminal, only these pages are
        // shown (0, 64, 128 and so on), so a log is not flooded.
        const bool plain = pages_ % 64 == 0;
        if (!out_.terminal() && !plain) {
            return;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - pagesStart_).count();
        const auto pageBytes = static_cast<double>(protocol::kPageSize);
        const int pagesInSector = static_cast<int>(protocol::kPagesPerSector);
        // The time left is the remaining pages at the rate so far: 64 of 256 pages in 2 s leaves
        // 192 pages, so 6 s. Both values are 0 until time has passed.
        const double rate = elapsed > 0 ? pages_ * pageBytes / elapsed : 0.0;
        const double left = rate > 0 ? (pagesInSector - pages_) * pageBytes / rate : 0.0;
        char text[128];
        std::snprintf(text, sizeof text, "message %02d: page %3d/%d, %5.0f bytes/s, %4.1f s left",
                      current_->number, pages_, pagesInSector, rate, left);
        out_.progress(text, plain);
    }

    PortOutput& out_;
    const std::atomic<bool>& stop_;
    const DeviceExchange& exchange_;
    std::array<const PreparedMessage*, console::kMessageCount> rows_{};
    const PreparedMessage* current_ = nullptr;
    std::string failure_;
    std::string batchFailure_;
    int pages_ = 0;
    Clock::time_point rowStart_;
    Clock::time_point pagesStart_;
    std::vector<MessageResult> results_;
};

}  // namespace

// One TerminalLoad serves as the batch's rows, progress and alerts. Run blocks until the batch
// ends, and its flags and the collected results are then copied into the outcome.
LoadOutcome LoadMessages(DeviceExchange& exchange, std::span<const PreparedMessage> messages,
                         PortOutput& out, const std::atomic<bool>& stop) {
    TerminalLoad terminal(messages, out, stop, exchange);
    SleepingContext context;
    console::LoadBatch batch(terminal, terminal, terminal, exchange, context);
    batch.Run();

    LoadOutcome outcome;
    outcome.flashModeIn = batch.flashModeIn();
    outcome.flashModeOut = batch.flashModeOut();
    outcome.lineFailed = batch.lineLost();
    outcome.interrupted = batch.stopped();
    outcome.modeUnknown = batch.modeUnknown();
    outcome.messages = terminal.results();
    outcome.failure = terminal.batchFailure();
    // Every message must have a result, so a batch stopped before reaching a row does not count as
    // all loaded even if every row it did reach loaded.
    bool allLoaded = outcome.messages.size() == messages.size();
    for (const MessageResult& r : outcome.messages) {
        allLoaded = allLoaded && r.loaded;
    }
    // An unknown flash mode outranks a stop, and a stop outranks a device failure; when none of
    // these happened, exitCode stays 0.
    if (outcome.modeUnknown) {
        outcome.exitCode = kExitModeUnknown;
    } else if (outcome.interrupted) {
        outcome.exitCode = InterruptedExitCode();
    } else if (!outcome.flashModeIn || !allLoaded || !outcome.flashModeOut) {
        outcome.exitCode = kExitDevice;
    }
    return outcome;
}

}  // namespace talveno::cli
