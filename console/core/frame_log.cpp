// SPDX-License-Identifier: MIT
#include "frame_log.h"

#include <algorithm>
#include <cstdio>

#include "link_frame.h"
#include "request_table.h"

namespace talveno::console {

namespace {

// The longest command name, in letters.
constexpr std::size_t kNameWidth = 19;

// Copies the parsed header fields and at most kLoggedBytes of the frame; for shorter frames the
// rest of head stays zero, and sinceRequest is left empty for received() to fill.
LoggedFrame Entry(LogMillis at, FrameDirection direction, std::span<const std::uint8_t> frame,
                  const link::FrameInfo& info) {
    LoggedFrame entry;
    entry.at = at;
    entry.direction = direction;
    entry.command = info.command;
    entry.argument = info.argument;
    entry.size = frame.size();
    entry.checksumOk = info.checksumOk;
    std::copy_n(frame.begin(), std::min(frame.size(), kLoggedBytes), entry.head.begin());
    return entry;
}

}  // namespace

LogMillis ReplyBound(std::uint8_t command) {
    return protocol::ReplyBound(command);
}

void FrameLog::sent(LogMillis at, std::span<const std::uint8_t> frame) {
    const auto info = link::ParseFrame(frame);
    if (!info) {
        return;
    }
    // Expired requests are counted before this one opens, so the new request never counts as
    // unanswered in the same call.
    tick(at);
    // operator[] opens a deque for a command seen the first time; appending keeps each deque
    // oldest first, which tick() relies on.
    open_[info->command].push_back({at, false});
    ++counts_.requests;
    frames_.push(Entry(at, FrameDirection::Out, frame, *info));
    ++logged_;
}

void FrameLog::received(LogMillis at, std::span<const std::uint8_t> frame) {
    const auto info = link::ParseFrame(frame);
    if (!info) {
        return;
    }
    // Runs before pairing, so a request whose wait already passed is counted unanswered rather
    // than paired with this late reply.
    tick(at);
    LoggedFrame entry = Entry(at, FrameDirection::In, frame, *info);
    const auto waiting = open_.find(info->command);
    // A frame with a bad checksum is counted as an error, not as a reply.
    if (!info->checksumOk) {
        ++counts_.badChecksum;
    } else {
        ++counts_.replies;
    }
    if (waiting != open_.end()) {
        std::deque<OpenRequest>& requests = waiting->second;
        // Damaged requests are skipped, so after a corrupt frame the next good reply pairs with
        // the following request of that command.
        const auto oldest = std::find_if(requests.begin(), requests.end(),
                                         [](const OpenRequest& r) { return !r.damaged; });
        if (oldest != requests.end()) {
            if (info->checksumOk) {
                // Request out at 1000 ms and reply in at 1003 ms gives 3 ms, shown as "+3 мс".
                entry.sinceRequest = at - oldest->at;
                requests.erase(oldest);
            } else {
                oldest->damaged = true;  // stays open until its wait passes
            }
        }
    }
    frames_.push(entry);
    ++logged_;
}

void FrameLog::tick(LogMillis now) {
    for (auto& [command, requests] : open_) {
        // Oldest first, all with the same wait: the passed ones are in front.
        const LogMillis bound = ReplyBound(command);
        // Strictly greater: with a 500 ms bound, a request sent at 1000 ms is still open at 1500
        // ms and counted at 1501 ms.
        while (!requests.empty() && now - requests.front().at > bound) {
            ++counts_.unanswered;
            requests.pop_front();
        }
    }
}

// logged_ is not reset here, so a viewer's running frame number keeps growing across a clear.
void FrameLog::clear(LogMillis now) {
    frames_.clear();
    counts_ = {};
    open_.clear();
    start_ = now;
}

std::string CommandText(std::uint8_t command) {
    const std::string_view name = protocol::OperatorName(command);
    if (!name.empty()) {
        return std::string(name);
    }
    // "0x" plus two hex digits and the terminator fit in the eight bytes.
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", command);
    return code;
}

std::string HeadText(const LoggedFrame& frame) {
    std::string text;
    const std::size_t kept = std::min(frame.size, kLoggedBytes);
    for (std::size_t i = 0; i < kept; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", frame.head[i]);
        if (i > 0) {
            text += ' ';
        }
        text += hex;
    }
    // A 20-byte frame shows its first 16 bytes and then " ...".
    if (frame.size > kLoggedBytes) {
        text += " ...";
    }
    return text;
}

std::string LogLine(const LoggedFrame& frame, LogMillis start) {
    // long: 32 bits on Windows, 24 days of milliseconds.
    const long ms = static_cast<long>((frame.at - start).count());
    char time[32];
    std::snprintf(time, sizeof time, "%7ld.%03ld  %s  ", ms / 1000, ms % 1000,
                  frame.direction == FrameDirection::Out ? "->" : "<-");
    // Padded by letters, not bytes: the names are Cyrillic in UTF-8.
    std::string name = CommandText(frame.command);
    // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx): "состояние" is 18 bytes but 9
    // letters, so it gets 10 spaces of padding.
    const auto letters = static_cast<std::size_t>(
        std::count_if(name.begin(), name.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    // A name at or over the width gets no padding instead of an unsigned subtraction that would
    // wrap.
    name.append(letters < kNameWidth ? kNameWidth - letters : 0, ' ');
    char sizes[64];
    std::snprintf(sizes, sizeof sizes, "  длина %4u  арг. %3u  ", static_cast<unsigned>(frame.size),
                  static_cast<unsigned>(frame.argument));
    std::string line = time + name + sizes + HeadText(frame);
    if (frame.sinceRequest) {
        line += "  +" + std::to_string(frame.sinceRequest->count()) + " мс";
    }
    if (!frame.checksumOk) {
        line += "  ";
        line += kBadChecksumText;
    }
    return line;
}

std::string CountsText(const FrameCounts& counts) {
    return "Запросов: " + std::to_string(counts.requests) +
           "  Ответов: " + std::to_string(counts.replies) +
           "  Ошибок CRC: " + std::to_string(counts.badChecksum) +
           "  Без ответа: " + std::to_string(counts.unanswered);
}

}  // namespace talveno::console
