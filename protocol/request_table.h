// SPDX-License-Identifier: MIT
// Every request the device takes, in one table, one row each: its command
// byte and name, the console page it goes out from, how long its reply is
// waited for, the texts that go with it and how much its reply carries. The
// console's exchange cycle, the command line's stop-and-wait exchange, the
// exchange log and the simulated device's log all read it, so a bound or a
// text changed here changes everywhere at once.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "config_record.h"
#include "status_block.h"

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

// The console's page that must be shown for a request to go out; a request
// raised while another page is shown waits until its page comes back.
enum class ConsolePage : std::uint8_t { Any, Status, Load, Config };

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
    // A reply carries the command byte of the request it answers.
    std::uint8_t command;
    // "status", "page write", ... for the log lines of both ends.
    std::string_view name;
    // The same in the console's exchange log, which the operator reads.
    std::string_view operatorName;
    ConsolePage page;
    WaitSetting wait;
    // For the requests the console sends by itself, which no one waits on:
    // the silence after which their reply is given up (the status data turns
    // stale, the exchange log counts the request unanswered). Zero for the
    // others, whose wait says it.
    Millis silence;
    // Payload bytes a reply must carry to be taken; a shorter one answers
    // nothing.
    std::size_t replySize;
    // The console's I/O count counts its replies.
    bool replyCounted;
    // The box title and text when the device does not answer within the wait.
    std::string_view failureTitle;
    std::string_view noAnswer;
    // What the progress shows while the request runs; empty when the request
    // shows something of its own (a page shows its file).
    std::string_view phase;

    // How long after it went out the request counts as unanswered: one try
    // for a request asked again each try, else the whole wait.
    [[nodiscard]] constexpr Millis unansweredAfter() const {
        if (silence.count() != 0) {
            return silence;
        }
        return wait.repeatRequest ? wait.tryTime : wait.bound();
    }
};

inline constexpr std::string_view kErrorTitle = "ОШИБКА...";
inline constexpr std::string_view kWarningTitle = "WARNING...";
inline constexpr std::string_view kNoAnswer = "Устройство не отвечает!";

// In RequestKind's order. The status request of the console goes out every
// sixth exchange cycle while its page is shown and is judged by silence, not
// by its wait, which only the command line uses; the remote mode request goes
// out every cycle until the device agrees, and has no wait.
inline constexpr std::array<RequestSpec, 8> kRequestTable{{
    {RequestKind::Status,
     0x20,
     "status",
     "состояние",
     ConsolePage::Status,
     {10, Millis(500), false},
     Millis(2000),
     kStatusBlockSize,
     true,
     kWarningTitle,
     kNoAnswer,
     ""},
    {RequestKind::RemoteMode,
     0x80,
     "remote mode",
     "дистанц. управление",
     ConsolePage::Any,
     {0, Millis(0), false},
     Millis(1000),
     0,
     true,
     kErrorTitle,
     kNoAnswer,
     ""},
    {RequestKind::FlashModeIn,
     0x70,
     "flash mode",
     "режим FLASH",
     ConsolePage::Load,
     {8, Millis(500), true},
     Millis(0),
     0,
     false,
     kErrorTitle,
     " [VUZIR_EVARI IN]  Устройство не отвечает!",
     " --- Выполняется [ VUZIR_EVARI IN ] ---"},
    {RequestKind::FlashModeOut,
     0x70,
     "flash mode",
     "режим FLASH",
     ConsolePage::Load,
     {10, Millis(500), true},
     Millis(0),
     0,
     false,
     kErrorTitle,
     " [VUZIR_EVARI OUT]  Устройство не отвечает!",
     " --- Выполняется [ VUZIR_EVARI OUT ] ---"},
    {RequestKind::SectorErase,
     0x88,
     "sector erase",
     "стирание сектора",
     ConsolePage::Load,
     {20, Millis(500), false},
     Millis(0),
     0,
     true,
     kErrorTitle,
     " [Стирание]  Устройство не отвечает!",
     " --- Выполняется стирание сектора... ---"},
    {RequestKind::PageWrite,
     0x30,
     "page write",
     "запись страницы",
     ConsolePage::Load,
     {20, Millis(50), false},
     Millis(0),
     0,
     true,
     kWarningTitle,
     " [Загрузка]  Устройство не отвечает!",
     ""},
    {RequestKind::ConfigRead,
     0x60,
     "config read",
     "чтение конфигурации",
     ConsolePage::Config,
     {10, Millis(500), false},
     Millis(0),
     kConfigRecordSize,
     true,
     kWarningTitle,
     kNoAnswer,
     ""},
    {RequestKind::ConfigWrite,
     0x50,
     "config write",
     "запись конфигурации",
     ConsolePage::Config,
     {10, Millis(500), false},
     Millis(0),
     0,
     true,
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

[[nodiscard]] constexpr std::uint8_t CommandOf(RequestKind kind) {
    return SpecOf(kind).command;
}

// The first row with `command` (flash mode in and out share theirs), or
// null for a code no request has.
[[nodiscard]] constexpr const RequestSpec* SpecOfCommand(std::uint8_t command) {
    for (const RequestSpec& entry : kRequestTable) {
        if (entry.command == command) {
            return &entry;
        }
    }
    return nullptr;
}

// The request's name; empty for a code no request has.
[[nodiscard]] constexpr std::string_view CommandName(std::uint8_t command) {
    const RequestSpec* entry = SpecOfCommand(command);
    return entry != nullptr ? entry->name : std::string_view();
}

// The request's name as the console's exchange log shows it; empty for a
// code no request has.
[[nodiscard]] constexpr std::string_view OperatorName(std::uint8_t command) {
    const RequestSpec* entry = SpecOfCommand(command);
    return entry != nullptr ? entry->operatorName : std::string_view();
}

// How long the exchange log waits for a reply to `command` before it counts
// the request unanswered; a second for a code no request has.
inline constexpr Millis kUnknownReplyBound{1000};
[[nodiscard]] constexpr Millis ReplyBound(std::uint8_t command) {
    const RequestSpec* entry = SpecOfCommand(command);
    return entry != nullptr ? entry->unansweredAfter() : kUnknownReplyBound;
}

// The command bytes by name, for the code that speaks in bytes: the
// simulated device, the benchmarks and the tests.
inline constexpr std::uint8_t CMD_STATUS = CommandOf(RequestKind::Status);
inline constexpr std::uint8_t CMD_PAGE_WRITE = CommandOf(RequestKind::PageWrite);
inline constexpr std::uint8_t CMD_CONFIG_WRITE = CommandOf(RequestKind::ConfigWrite);
inline constexpr std::uint8_t CMD_CONFIG_READ = CommandOf(RequestKind::ConfigRead);
inline constexpr std::uint8_t CMD_FLASH_MODE = CommandOf(RequestKind::FlashModeIn);
inline constexpr std::uint8_t CMD_REMOTE_MODE = CommandOf(RequestKind::RemoteMode);
inline constexpr std::uint8_t CMD_SECTOR_ERASE = CommandOf(RequestKind::SectorErase);

// What came of one request, on whichever transport it went.
enum class RequestResult : std::uint8_t {
    Replied,
    NoReply,     // nothing answered within the wait
    LineFailed,  // the port refused the request or the line went away
};

// What came back: the result and, when Replied, the reply's payload as it
// came, for the caller to decode.
struct Reply {
    RequestResult result = RequestResult::NoReply;
    std::vector<std::uint8_t> payload;
};

}  // namespace talveno::protocol
