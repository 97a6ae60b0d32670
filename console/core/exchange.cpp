// SPDX-License-Identifier: MIT
#include "exchange.h"

#include <algorithm>
#include <cstdio>

namespace talveno::console {

namespace {

bool PageShown(const ExchangeFlags& f, protocol::ConsolePage page) {
    switch (page) {
        case protocol::ConsolePage::Any:
            return true;
        case protocol::ConsolePage::Status:
            return f.onStatusPage != 0;
        case protocol::ConsolePage::Load:
            return f.onLoadPage != 0;
        case protocol::ConsolePage::Config:
            return f.onConfigPage != 0;
    }
    return false;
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
        (void)link::SendCommand(staging, protocol::CMD_REMOTE_MODE, 0, nullptr, 0);
        return;
    }

    if (PageShown(f, protocol::SpecOf(RequestKind::Status).page) && state_.statusCountdown == 0) {
        state_.statusCountdown = kStatusPollPasses;
        StageStatus(staging);
        if (clock_) {
            watch_.requestSent(clock_());
        }
    }

    // What the handlers asked for, in the order asked: when two were raised,
    // the one staged last goes out and only its reply is due; the other runs
    // into its time-out.
    PendingRequest* sent = nullptr;
    for (PendingRequest& r : state_.pending.entries()) {
        if (!r.raised || !PageShown(f, protocol::SpecOf(r.kind).page)) {
            continue;
        }
        r.raised = false;
        if (protocol::CommandOf(r.kind) == protocol::CMD_FLASH_MODE) {
            ++state_.flashModeRequestsSent;
        }
        if (r.kind == RequestKind::ConfigWrite) {
            // A write sends the record as edited at the moment it goes out: a
            // write left waiting for its page sends what was opened meanwhile.
            state_.configOutgoing = OutgoingRecord(state_.configEdited);
            r.payload.assign(state_.configOutgoing.begin(), state_.configOutgoing.end());
        }
        // The payloads here are far within a frame; SendCommand cannot refuse them.
        (void)link::SendCommand(staging, protocol::CommandOf(r.kind), r.argument, r.payload.data(),
                                static_cast<std::uint16_t>(r.payload.size()));
        sent = &r;
    }
    if (sent != nullptr) {
        sent->due = true;
    }
}

void Exchange::StageStatus(link::TxStaging& staging) {
    const SimulationBlock block = BuildSimulationBlock(state_.sim);
    (void)link::SendCommand(staging, protocol::CMD_STATUS, 0, block.data(), block.size());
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
    const protocol::RequestSpec* entry = protocol::SpecOfCommand(info->command);
    // A reply with a zero command byte is counted as well, as it always was.
    const bool counted = entry != nullptr ? entry->replyCounted : info->command == 0x00;
    if (entry == nullptr) {
        ++state_.droppedReplies;
    } else if (entry->kind == RequestKind::Status) {
        // A short reply would show stale bytes: it is counted, not shown.
        if (info->payload.size() >= entry->replySize) {
            std::copy_n(info->payload.begin(), kStatusBlockSize, state_.statusBlock.begin());
            view_.RefreshStatusPage();
        }
    } else if (entry->kind == RequestKind::RemoteMode) {
        auto& f = state_.flags;
        f.remoteActive = f.remoteActive != 0 ? 0 : 1;
        view_.showRemoteActive(f.remoteActive != 0);
    } else if (!Answer(*entry, info->payload, info->checksumOk)) {
        ++state_.droppedReplies;
    }
    if (counted) {
        // Unsigned step: the count wraps instead of overflowing after 2^31 replies.
        state_.ioCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(state_.ioCount) + 1U);
    }
    view_.SetStatusText(kIoCountPanel, IoCountText(state_.ioCount));
}

bool Exchange::Answer(const protocol::RequestSpec& entry, std::span<const std::uint8_t> payload,
                      bool checksumOk) {
    PendingRequest* request = state_.pending.dueFor(entry.command);
    // A reply shorter than its kind's (half a record) is not taken, nor one
    // damaged on the line (its checksum fails): the waiting handler goes on
    // waiting for a whole one, and reports that the device did not answer.
    if (request == nullptr || !checksumOk ||
        payload.size() < protocol::SpecOf(request->kind).replySize) {
        return false;
    }
    request->due = false;
    request->reply.emplace(payload.begin(), payload.end());
    state_.pending.dropIfAbandoned(*request);
    return true;
}

}  // namespace talveno::console
