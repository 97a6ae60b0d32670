// SPDX-License-Identifier: MIT
// The exchange log: every frame out and in while the log window is open, and
// the counts a service engineer reads a line by: requests, replies, frames
// with a bad checksum, requests without a reply. No widgets here.
//
// Pairing: a reply belongs to the oldest request of its command still within
// its wait (ReplyBound), so a slow device whose reply comes after the next
// poll went out is still paired with the request it answers. A request is
// without a reply only once its command's wait has passed (counted by tick(),
// or by the next frame logged, whichever comes first, and only once). A frame
// with a bad checksum answers nothing: the request it most likely belongs to
// is passed over by the replies after it and counted when its wait runs out.
// A reply for which no request is open (it came too late, or the log opened
// in between) is a reply all the same, without a time since its request.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ring.h"

namespace talveno::console {

using LogMillis = std::chrono::milliseconds;

inline constexpr std::size_t kFrameLogCap = 20000;
inline constexpr std::size_t kLoggedBytes = 16;  // the first bytes kept of a frame

enum class FrameDirection { Out, In };

struct LoggedFrame {
    LogMillis at{0};
    FrameDirection direction = FrameDirection::Out;
    std::uint8_t command = 0;
    std::uint8_t argument = 0;
    std::size_t size = 0;  // bytes of the whole frame
    std::array<std::uint8_t, kLoggedBytes> head{};
    bool checksumOk = true;
    std::optional<LogMillis> sinceRequest;  // replies that answered an open request
};

struct FrameCounts {
    std::uint64_t requests = 0;
    std::uint64_t replies = 0;
    std::uint64_t badChecksum = 0;
    std::uint64_t unanswered = 0;
    friend bool operator==(const FrameCounts&, const FrameCounts&) = default;
};

// How long a request of `command` waits for its reply, as its row in the
// request table says.
[[nodiscard]] LogMillis ReplyBound(std::uint8_t command);

class FrameLog {
public:
    // A frame went out at `at` (a monotonic clock); a frame shorter than a
    // header is not a frame and is left out.
    void sent(LogMillis at, std::span<const std::uint8_t> frame);
    // A frame came in at `at`.
    void received(LogMillis at, std::span<const std::uint8_t> frame);
    // Counts the open requests whose wait has passed by `now`.
    void tick(LogMillis now);
    // The log is open again after a time closed: a request that went out
    // before is not judged, its reply may have come unseen.
    void forgetOpenRequests() { open_.clear(); }
    // Empties the log and its counts; `now` is the new start of its times.
    void clear(LogMillis now);

    [[nodiscard]] const Ring<LoggedFrame>& frames() const { return frames_; }
    [[nodiscard]] const FrameCounts& counts() const { return counts_; }
    // Frames logged since the start, dropped ones included: a viewer adds
    // what came after the last number it showed.
    [[nodiscard]] std::uint64_t logged() const { return logged_; }
    [[nodiscard]] LogMillis start() const { return start_; }

private:
    Ring<LoggedFrame> frames_{kFrameLogCap};
    FrameCounts counts_;
    std::uint64_t logged_ = 0;
    LogMillis start_{0};
    struct OpenRequest {
        LogMillis at{0};       // when it went out
        bool damaged = false;  // a frame with a bad checksum came for it
    };
    // The open requests of each command, oldest first.
    std::map<std::uint8_t, std::deque<OpenRequest>> open_;
};

// The command's name as the operator reads it ("состояние", "запись
// страницы", ...), or its code as "0x42" for one no request has.
[[nodiscard]] std::string CommandText(std::uint8_t command);
// "12 34 AB" of the kept bytes.
[[nodiscard]] std::string HeadText(const LoggedFrame& frame);
// One line of the saved log, times counted from `start`:
// "     12.345  ->  состояние            длина   18  арг.   0  77 75 69 ..."
// with "  +3 мс" after a reply that answered a request and "  ошибка CRC"
// after a frame with a bad checksum.
[[nodiscard]] std::string LogLine(const LoggedFrame& frame, LogMillis start);
// "Запросов: 5  Ответов: 4  Ошибок CRC: 0  Без ответа: 1"
[[nodiscard]] std::string CountsText(const FrameCounts& counts);
// What the log says of a frame with a bad checksum.
inline constexpr std::string_view kBadChecksumText = "ошибка CRC";

}  // namespace talveno::console
