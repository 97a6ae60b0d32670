// SPDX-License-Identifier: MIT
#include "raw_console.h"

#include "frame_assembler.h"
#include "frames.h"

namespace talveno::devsim::testing {

// ok_ holds only if the open and the 57600-baud line settings both succeeded; the timeouts are set
// either way.
RawConsole::RawConsole(const std::string& path) {
    ok_ = port_.open(path) && port_.applyLineSettings(57600);
    port_.setTimeouts();
}

bool RawConsole::request(std::uint8_t command, std::uint8_t argument,
                         std::span<const std::uint8_t> payload) {
    return send(Request(command, argument, payload));
}

// Polls byte by byte until the deadline. firstBurst counts the first byte plus what the port
// reports queued (0 if it cannot tell). skipped counts each non-start byte seen while the
// assembler holds nothing. The first complete frame is returned.
std::optional<ReceivedFrame> RawConsole::readFrame(std::chrono::milliseconds wait) {
    link::FrameAssembler assembler;
    ReceivedFrame received;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool first = true;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto byte = port_.readByte();
        if (!byte) {
            continue;
        }
        if (first) {
            received.firstBurst = 1 + port_.queuedBytes().value_or(0);
            first = false;
        }
        if (assembler.held() == 0 && *byte != link::kStartByte) {
            ++received.skipped;
        }
        if (assembler.feed(*byte)) {
            const auto frame = assembler.frame();
            received.frame.assign(frame.begin(), frame.end());
            return received;
        }
    }
    return std::nullopt;
}

// Gives nullopt when the send fails or no frame comes within `wait`; otherwise only the frame
// bytes, dropping the skip counts.
std::optional<std::vector<std::uint8_t>> RawConsole::exchange(std::uint8_t command,
                                                              std::uint8_t argument,
                                                              std::span<const std::uint8_t> payload,
                                                              std::chrono::milliseconds wait) {
    if (!request(command, argument, payload)) {
        return std::nullopt;
    }
    auto received = readFrame(wait);
    if (!received) {
        return std::nullopt;
    }
    return received->frame;
}

}  // namespace talveno::devsim::testing
