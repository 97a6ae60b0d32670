#include "message_load.h"

#include <chrono>
#include <cstdio>

#include "device_texts.h"
#include "exit_codes.h"
#include "link_frame.h"

namespace talveno::cli {

using console::kEraseNoAnswer;
using console::kFlashInNoAnswer;
using console::kFlashOutNoAnswer;
using console::kNoAnswer;
using console::kPageNoAnswer;

namespace {

using Clock = std::chrono::steady_clock;

std::string Two(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

std::string Seconds(Clock::duration d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(d).count());
    return text;
}

std::string LineLost(const DeviceExchange& session) {
    return "line lost: " + session.errorDetail().osText;
}

// Progress of one message: pages, bytes per second, time left.
void ShowProgress(PortOutput& out, const PreparedMessage& m, int pages, Clock::time_point start) {
    const bool plain = pages % 64 == 0;
    if (!out.terminal() && !plain) {
        return;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double rate = elapsed > 0 ? pages * 256.0 / elapsed : 0.0;
    const double left = rate > 0 ? (256 - pages) * 256.0 / rate : 0.0;
    char text[128];
    std::snprintf(text, sizeof text, "message %02d: page %3d/256, %5.0f bytes/s, %4.1f s left",
                  m.number, pages, rate, left);
    out.progress(text, plain);
}

// Erase and 256 pages. Returns false when the line failed (the batch ends).
bool LoadOne(DeviceExchange& session, const PreparedMessage& m, PortOutput& out,
             const std::atomic<bool>& stop, MessageResult& result, bool& interrupted) {
    result.number = m.number;
    const auto sector = static_cast<std::uint8_t>(m.number);
    const auto start = Clock::now();
    out.progress("message " + Two(m.number) + ": erasing sector " + std::to_string(m.number),
                 false);
    const Reply erase = session.exchange(link::CMD_SECTOR_ERASE, sector, {}, kEraseWait);
    if (erase.result == ExchangeResult::LineFailed) {
        result.failure = LineLost(session);
        return false;
    }
    if (erase.result == ExchangeResult::NoReply) {
        result.failure = std::string(kEraseNoAnswer);
        return true;
    }
    const auto pagesStart = Clock::now();
    for (int p = 0; p < static_cast<int>(console::kPagesPerSector); ++p) {
        const console::PagePayload payload =
            console::BuildPagePayload(*m.image, sector, static_cast<std::uint8_t>(p));
        const Reply page = session.exchange(link::CMD_PAGE_WRITE, 0, payload, kPageWriteWait);
        if (page.result == ExchangeResult::LineFailed) {
            result.failure = LineLost(session) + " (page " + std::to_string(p) + ")";
            return false;
        }
        if (page.result == ExchangeResult::NoReply) {
            result.failure = std::string(kPageNoAnswer) + " (page " + std::to_string(p) + ")";
            return true;
        }
        result.pagesAcked = p + 1;
        ShowProgress(out, m, p + 1, pagesStart);
        if (stop.load() && p + 1 < static_cast<int>(console::kPagesPerSector)) {
            interrupted = true;
            result.failure = "interrupted after page " + std::to_string(p + 1);
            return true;
        }
    }
    result.loaded = true;
    out.line("message " + Two(m.number) + " " + m.file + ": loaded, " +
             std::to_string(m.dataBytes) + " data bytes, " + Seconds(Clock::now() - start));
    return true;
}

}  // namespace

LoadOutcome LoadMessages(DeviceExchange& session, std::span<const PreparedMessage> messages,
                         PortOutput& out, const std::atomic<bool>& stop) {
    LoadOutcome outcome;
    out.progress(" --- Выполняется [ VUZIR_EVARI IN ] ---", false);
    const Reply in = session.exchange(link::CMD_FLASH_MODE, 0, {}, kFlashModeInWait);
    if (in.result != ExchangeResult::Replied) {
        outcome.lineFailed = in.result == ExchangeResult::LineFailed;
        out.errorLine(outcome.lineFailed ? LineLost(session) : std::string(kFlashInNoAnswer));
        outcome.exitCode = kExitDevice;
        return outcome;
    }
    outcome.flashModeIn = true;
    for (const PreparedMessage& m : messages) {
        if (stop.load()) {
            outcome.interrupted = true;
            break;
        }
        MessageResult result;
        const bool lineUp = LoadOne(session, m, out, stop, result, outcome.interrupted);
        if (!result.loaded) {
            out.errorLine("message " + Two(m.number) + " " + m.file +
                          ": FAILED: " + result.failure);
        }
        outcome.messages.push_back(result);
        if (!lineUp) {
            outcome.lineFailed = true;
            break;
        }
        if (outcome.interrupted) {
            break;
        }
    }
    if (outcome.lineFailed) {
        // Nothing can reach the device any more, flash mode out included.
        out.errorLine(std::string(kFlashOutNoAnswer) + " (" + LineLost(session) + ")");
    } else {
        out.progress(" --- Выполняется [ VUZIR_EVARI OUT ] ---", false);
        const Reply outReply = session.exchange(link::CMD_FLASH_MODE, 0, {}, kFlashModeOutWait);
        outcome.flashModeOut = outReply.result == ExchangeResult::Replied;
        if (!outcome.flashModeOut) {
            out.errorLine(outReply.result == ExchangeResult::LineFailed
                              ? std::string(kFlashOutNoAnswer) + " (" + LineLost(session) + ")"
                              : std::string(kFlashOutNoAnswer));
        }
    }
    bool allLoaded = outcome.messages.size() == messages.size();
    for (const MessageResult& r : outcome.messages) {
        allLoaded = allLoaded && r.loaded;
    }
    if (outcome.interrupted) {
        outcome.exitCode = kExitInterrupted;
    } else if (!allLoaded || !outcome.flashModeOut) {
        outcome.exitCode = kExitDevice;
    }
    return outcome;
}

}  // namespace talveno::cli
