// SPDX-License-Identifier: MIT
#include "frame_log.h"

#include <algorithm>
#include <cstdio>

#include "device_wait.h"
#include "link_frame.h"
#include "status_watch.h"

namespace talveno::console {

namespace {

constexpr LogMillis kOtherReplyBound{1000};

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
    switch (command) {
        case link::CMD_STATUS:
            return kStatusSilence;
        case link::CMD_FLASH_MODE:
            return kFlashModeInWait.tryTime;
        case link::CMD_SECTOR_ERASE:
            return kSectorEraseWait.bound();
        case link::CMD_PAGE_WRITE:
            return kPageWriteWait.bound();
        case link::CMD_CONFIG_READ:
        case link::CMD_CONFIG_WRITE:
            return kConfigWait.bound();
        default:
            return kOtherReplyBound;
    }
}

void FrameLog::sent(LogMillis at, std::span<const std::uint8_t> frame) {
    const auto info = link::ParseFrame(frame);
    if (!info) {
        return;
    }
    tick(at);
    if (open_.contains(info->command)) {
        ++counts_.unanswered;  // the next request went out before the reply came
    }
    open_[info->command] = at;
    ++counts_.requests;
    frames_.push(Entry(at, FrameDirection::Out, frame, *info));
    ++logged_;
}

void FrameLog::received(LogMillis at, std::span<const std::uint8_t> frame) {
    const auto info = link::ParseFrame(frame);
    if (!info) {
        return;
    }
    LoggedFrame entry = Entry(at, FrameDirection::In, frame, *info);
    if (!info->checksumOk) {
        ++counts_.badChecksum;
    } else {
        ++counts_.replies;
        const auto request = open_.find(info->command);
        if (request != open_.end()) {
            entry.sinceRequest = at - request->second;
            open_.erase(request);
        }
    }
    frames_.push(entry);
    ++logged_;
}

void FrameLog::tick(LogMillis now) {
    for (auto it = open_.begin(); it != open_.end();) {
        if (now - it->second > ReplyBound(it->first)) {
            ++counts_.unanswered;
            it = open_.erase(it);
        } else {
            ++it;
        }
    }
}

void FrameLog::clear(LogMillis now) {
    frames_.clear();
    counts_ = {};
    open_.clear();
    start_ = now;
}

std::string CommandText(std::uint8_t command) {
    const std::string_view name = link::CommandName(command);
    if (!name.empty()) {
        return std::string(name);
    }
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
    if (frame.size > kLoggedBytes) {
        text += " ...";
    }
    return text;
}

std::string LogLine(const LoggedFrame& frame, LogMillis start) {
    // long: 32 bits on Windows, 24 days of milliseconds.
    const long ms = static_cast<long>((frame.at - start).count());
    char head[96];
    std::snprintf(head, sizeof head, "%7ld.%03ld  %s  %-12s  len %4u  arg %3u  ", ms / 1000,
                  ms % 1000, frame.direction == FrameDirection::Out ? "->" : "<-",
                  CommandText(frame.command).c_str(), static_cast<unsigned>(frame.size),
                  static_cast<unsigned>(frame.argument));
    std::string line = head + HeadText(frame);
    if (frame.sinceRequest) {
        line += "  +" + std::to_string(frame.sinceRequest->count()) + " ms";
    }
    if (!frame.checksumOk) {
        line += "  CRC!";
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
