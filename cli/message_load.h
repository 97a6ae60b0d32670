// SPDX-License-Identifier: MIT
// Loading voice messages into one device with the console's own load batch:
// flash mode in once, then for each message, #00 to #14, a sector erase and
// its 256 page writes, then flash mode out once; the same requests, waits,
// texts and stop rules. Here the rows are the command's N=FILE arguments, the
// progress and the boxes are lines on the terminal.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device_exchange.h"
#include "flash_layout.h"
#include "output.h"

namespace talveno::cli {

// A message checked and turned into its sector image before anything is sent.
struct PreparedMessage {
    int number = 0;  // 0..14, also the sector
    std::string file;
    std::shared_ptr<const protocol::SectorImage> image;
    std::uint32_t dataBytes = 0;
};

struct MessageResult {
    int number = 0;
    bool loaded = false;
    int pagesAcked = 0;
    std::uint32_t dataBytes = 0;
    double seconds = 0;
    std::string failure;  // the request and the console's text when not loaded
};

// Said when a load leaves the device's flash mode unknown.
inline constexpr const char* kModeUnknownText =
    "FLASH MODE UNKNOWN: the device may still be in flash mode; switch it off and on";

struct LoadOutcome {
    bool flashModeIn = false;
    bool flashModeOut = false;  // flash mode out was acknowledged
    bool interrupted = false;
    bool lineFailed = false;
    // A flash mode request went out more than once: the device may still be
    // in flash mode (kExitModeUnknown).
    bool modeUnknown = false;
    std::vector<MessageResult> messages;  // in the order they were loaded
    std::string failure;  // flash mode in or out failed: the request and the console's text
    int exitCode = 0;
};

// Loads `messages` (each number at most once, in any order: they go in the
// order of their numbers). `stop` ends the batch after the page or erase
// under way; flash mode out is still switched. Reports progress and a
// result line per message on `out`.
[[nodiscard]] LoadOutcome LoadMessages(DeviceExchange& exchange,
                                       std::span<const PreparedMessage> messages, PortOutput& out,
                                       const std::atomic<bool>& stop);

}  // namespace talveno::cli
