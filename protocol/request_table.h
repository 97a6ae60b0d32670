// SPDX-License-Identifier: MIT
// Every request the device takes, in one table: its command code, how long
// its reply is waited for, and the texts that go with it. The console's
// exchange cycle and the command line's stop-and-wait exchange both read it,
// so a bound or a text changed here changes in both programs at once.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "link_frame.h"

namespace talveno::protocol {

using Millis = std::chrono::milliseconds;

enum class RequestKind : std::uint8_t {
    Status,
    RemoteMode,
    FlashModeIn,
    FlashModeOut,
    SectorErase,
    PageWrite,
    ConfigRead,
    ConfigWrite,
};

// The bound of one kind of wait: `tries` of `tryTime` each.
struct WaitSetting {
    int tries;
    Millis tryTime;
    // The request goes out again when a whole try passed after it went out
    // without a reply (a lost request or a lost reply). Only flash mode does
    // this: the device toggles on each request, so a second one may never be
    // in flight while the first can still be answered.
    bool repeatRequest;

    [[nodiscard]] constexpr Millis bound() const { return tries * tryTime; }
    friend constexpr bool operator==(const WaitSetting&, const WaitSetting&) = default;
};

struct RequestSpec {
    RequestKind kind;
    std::uint8_t command;
    WaitSetting wait;
    // The box title and text when the device does not answer within the wait.
    std::string_view failureTitle;
    std::string_view noAnswer;
    // What the progress shows while the request runs; empty when the request
    // shows something of its own (a page shows its file).
    std::string_view phase;
};

inline constexpr std::string_view kErrorTitle = "ОШИБКА...";
inline constexpr std::string_view kWarningTitle = "WARNING...";
inline constexpr std::string_view kNoAnswer = "Устройство не отвечает!";

// In RequestKind's order. The status request of the console goes out every
// sixth exchange cycle while its page is shown and is judged by silence, not
// by this wait, which only the command line uses; the remote mode request goes
// out every cycle until the device agrees, and has no wait.
inline constexpr std::array<RequestSpec, 8> kRequestTable{{
    {RequestKind::Status, link::CMD_STATUS, {10, Millis(500), false}, kWarningTitle, kNoAnswer, ""},
    {RequestKind::RemoteMode,
     link::CMD_REMOTE_MODE,
     {0, Millis(0), false},
     kErrorTitle,
     kNoAnswer,
     ""},
    {RequestKind::FlashModeIn,
     link::CMD_FLASH_MODE,
     {8, Millis(500), true},
     kErrorTitle,
     " [VUZIR_EVARI IN]  Устройство не отвечает!",
     " --- Выполняется [ VUZIR_EVARI IN ] ---"},
    {RequestKind::FlashModeOut,
     link::CMD_FLASH_MODE,
     {10, Millis(500), true},
     kErrorTitle,
     " [VUZIR_EVARI OUT]  Устройство не отвечает!",
     " --- Выполняется [ VUZIR_EVARI OUT ] ---"},
    {RequestKind::SectorErase,
     link::CMD_SECTOR_ERASE,
     {20, Millis(500), false},
     kErrorTitle,
     " [Стирание]  Устройство не отвечает!",
     " --- Выполняется стирание сектора... ---"},
    {RequestKind::PageWrite,
     link::CMD_PAGE_WRITE,
     {20, Millis(50), false},
     kWarningTitle,
     " [Загрузка]  Устройство не отвечает!",
     ""},
    {RequestKind::ConfigRead,
     link::CMD_CONFIG_READ,
     {10, Millis(500), false},
     kWarningTitle,
     kNoAnswer,
     ""},
    {RequestKind::ConfigWrite,
     link::CMD_CONFIG_WRITE,
     {10, Millis(500), false},
     kWarningTitle,
     kNoAnswer,
     ""},
}};

namespace detail {
constexpr bool InKindOrder() {
    for (std::size_t i = 0; i < kRequestTable.size(); ++i) {
        if (static_cast<std::size_t>(kRequestTable[i].kind) != i) {
            return false;
        }
    }
    return true;
}
}  // namespace detail
static_assert(detail::InKindOrder(), "kRequestTable lists the kinds in RequestKind's order");

[[nodiscard]] constexpr const RequestSpec& SpecOf(RequestKind kind) {
    return kRequestTable[static_cast<std::size_t>(kind)];
}

// What came of one request, on whichever transport it went.
enum class RequestResult : std::uint8_t {
    Replied,
    NoReply,     // nothing answered within the wait
    LineFailed,  // the port refused the request or the line went away
};

}  // namespace talveno::protocol
