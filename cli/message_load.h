// Loading voice messages into one device as the console's batch does: flash
// mode in once, then for each message a sector erase and its 256 page writes,
// then flash mode out once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device_exchange.h"
#include "output.h"
#include "wav_message.h"

namespace talveno::cli {

// A message checked and turned into its sector image before anything is sent.
struct PreparedMessage {
    int number = 0;  // 0..14, also the sector
    std::string file;
    std::shared_ptr<const console::SectorImage> image;
    std::uint32_t dataBytes = 0;
};

struct MessageResult {
    int number = 0;
    bool loaded = false;
    int pagesAcked = 0;
    std::string failure;  // the console's text when not loaded
};

struct LoadOutcome {
    bool flashModeIn = false;
    bool flashModeOut = false;  // flash mode out was acknowledged
    bool interrupted = false;
    bool lineFailed = false;
    std::vector<MessageResult> messages;
    int exitCode = 0;
};

// Loads `messages` in their order. `stop` ends the batch after the current
// page's acknowledgement; flash mode out is still switched. Reports progress
// and a result line per message on `out`.
[[nodiscard]] LoadOutcome LoadMessages(DeviceExchange& session,
                                       std::span<const PreparedMessage> messages, PortOutput& out,
                                       const std::atomic<bool>& stop);

}  // namespace talveno::cli
