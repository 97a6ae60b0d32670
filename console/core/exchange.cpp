// SPDX-License-Identifier: MIT
#include "exchange.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace talveno::console {

namespace {

// The requests a handler raises and the page that must be shown for the
// scheduler to take them.
struct PageRequest {
    RequestKind kind;
    Flag onPage;
};
constexpr PageRequest kPageRequests[] = {
    {RequestKind::SectorErase, &ExchangeFlags::onLoadPage},
    {RequestKind::PageWrite, &ExchangeFlags::onLoadPage},
    {RequestKind::FlashModeIn, &ExchangeFlags::onLoadPage},
    {RequestKind::ConfigRead, &ExchangeFlags::onConfigPage},
    {RequestKind::ConfigWrite, &ExchangeFlags::onConfigPage},
};

// The request a reply of `command` answers, of those a handler waits on.
std::optional<RequestKind> AcknowledgedKind(std::uint8_t command) {
    for (const PageRequest& r : kPageRequests) {
        if (protocol::SpecOf(r.kind).command == command) {
            return r.kind;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string IoCountText(std::int32_t count) {
    char text[32];
    std::snprintf(text, sizeof text, " I/O count: %06ld ", static_cast<long>(count));
    return text;
}

void Exchange::ExchangeScheduler(link::TxStaging& staging) {
    auto& f = state_.flags;
    if (state_.statusCountdown > 0) {
        --state_.statusCountdown;
    }
    if (clock_) {
        if (f.onStatusPage == 0) {
            watch_.paused();
        } else if (watch_.check(clock_())) {
            view_.ShowStatusStale(true);
        }
    }

    // The request carries no target state and each reply inverts
    // remoteActive, so it goes again every pass until the two agree; nothing
    // else is asked meanwhile.
    const bool pressed = view_.grandPressed();
    if (pressed != (f.remoteActive != 0)) {
        Stage(RequestKind::RemoteMode, staging);
        return;
    }

    if (f.onStatusPage != 0 && state_.statusCountdown == 0) {
        state_.statusCountdown = kStatusPollPasses;
        Stage(RequestKind::Status, staging);
        if (clock_) {
            watch_.requestSent(clock_());
        }
    }

    // What a handler raised, in the order of the table below: when two were
    // raised, the one staged last goes out and only its reply is due.
    Flag due = nullptr;
    for (const PageRequest& r : kPageRequests) {
        if (f.*r.onPage == 0) {
            continue;
        }
        const RequestRule rule = RuleOf(r.kind);
        if (f.*rule.request == 0) {
            continue;
        }
        f.*rule.request = 0;
        Stage(r.kind, staging);
        due = rule.due;
    }
    if (due != nullptr) {
        f.*due = 1;
    }
}

void Exchange::Stage(RequestKind kind, link::TxStaging& staging) {
    const std::uint8_t command = protocol::SpecOf(kind).command;
    // The payloads here are far within a frame; SendCommand cannot refuse them.
    switch (kind) {
        case RequestKind::Status: {
            const SimulationBlock block = BuildSimulationBlock(state_.sim);
            (void)link::SendCommand(staging, command, 0, block.data(), block.size());
            return;
        }
        case RequestKind::SectorErase:
            (void)link::SendCommand(staging, command, state_.sectorNo, nullptr, 0);
            return;
        case RequestKind::PageWrite:
            (void)link::SendCommand(staging, command, 0, state_.pagePayload.data(),
                                    state_.pagePayload.size());
            return;
        case RequestKind::ConfigRead:
            state_.flags.configReadDone = 0;
            (void)link::SendCommand(staging, command, 0, nullptr, 0);
            return;
        case RequestKind::ConfigWrite:
            state_.flags.configWriteAcked = 0;
            state_.configOutgoing = OutgoingRecord(state_.configEdited);
            (void)link::SendCommand(staging, command, 0, state_.configOutgoing.data(),
                                    state_.configOutgoing.size());
            return;
        case RequestKind::FlashModeIn:
        case RequestKind::FlashModeOut:
            ++state_.flashModeRequestsSent;
            (void)link::SendCommand(staging, command, 0, nullptr, 0);
            return;
        default:
            (void)link::SendCommand(staging, command, 0, nullptr, 0);
            return;
    }
}

void Exchange::ReplyDispatcher(std::span<const std::uint8_t> frame) {
    const auto info = link::ParseFrame(frame);
    if (!info) {
        return;  // the assembler never delivers less than a header
    }

    // Any reply shows the device answers: the link is live again, whichever
    // page asked (the status data is shown again with the next status reply).
    if (watch_.replied()) {
        view_.ShowStatusStale(false);
    }
    auto& f = state_.flags;
    bool counted = true;
    switch (info->command) {
        case link::CMD_STATUS:
            // A short reply would show stale bytes: it is counted, not shown.
            if (info->payload.size() >= kStatusBlockSize) {
                std::copy_n(info->payload.begin(), kStatusBlockSize, state_.statusBlock.begin());
                view_.RefreshStatusPage();
            }
            break;
        case 0x00:
            break;
        case link::CMD_REMOTE_MODE:
            f.remoteActive = f.remoteActive != 0 ? 0 : 1;
            view_.showRemoteActive(f.remoteActive != 0);
            break;
        case link::CMD_CONFIG_READ: {
            // A short record is not taken: the waiting handler then reports
            // that the device did not answer, and never shows half a record.
            // Nor is one damaged on the line (its checksum fails): the wait
            // goes on for a whole one.
            const auto record = protocol::TakeConfigRecord(info->payload);
            if (record && info->checksumOk && f.configReadDue != 0) {
                state_.configIncoming = *record;
                Acknowledge(RequestKind::ConfigRead);
            }
            break;
        }
        case link::CMD_FLASH_MODE:
            // The flash mode reply is not counted, unlike every other.
            Acknowledge(RequestKind::FlashModeIn);
            counted = false;
            break;
        default: {
            // The acknowledgements without a payload: erase, page, write.
            const auto kind = AcknowledgedKind(info->command);
            counted = kind.has_value();
            if (kind) {
                Acknowledge(*kind);
            }
            break;
        }
    }
    if (counted) {
        // Unsigned step: the count wraps instead of overflowing after 2^31 replies.
        state_.ioCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(state_.ioCount) + 1U);
    }
    view_.SetStatusText(kIoCountPanel, IoCountText(state_.ioCount));
}

void Exchange::Acknowledge(RequestKind kind) {
    const RequestRule rule = RuleOf(kind);
    if (state_.flags.*rule.due != 0) {
        state_.flags.*rule.due = 0;
        state_.flags.*rule.reply = 1;
    }
}

}  // namespace talveno::console
