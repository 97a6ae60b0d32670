// SPDX-License-Identifier: MIT
#include "device_request.h"

namespace talveno::console {

RequestRule RuleOf(RequestKind kind) {
    using F = ExchangeFlags;
    switch (kind) {
        case RequestKind::FlashModeIn:
        case RequestKind::FlashModeOut:
            return {&F::flashModePending, &F::flashModeAcked, &F::flashModeDue};
        case RequestKind::SectorErase:
            return {&F::erasePending, &F::eraseAcked, &F::eraseDue};
        case RequestKind::PageWrite:
            return {&F::pageWritePending, &F::pageWriteAcked, &F::pageWriteDue};
        case RequestKind::ConfigRead:
            return {&F::configReadPending, &F::configReadDone, &F::configReadDue};
        case RequestKind::ConfigWrite:
            return {&F::configWritePending, &F::configWriteAcked, &F::configWriteDue};
        case RequestKind::Status:
        case RequestKind::RemoteMode:
            break;
    }
    return {nullptr, nullptr, nullptr};
}

RequestResult RunRequest(ExchangeState& state, const DeviceRequest& request, WaitContext& context,
                         int* sends) {
    const RequestRule rule = RuleOf(request.kind);
    if (sends != nullptr) {
        *sends = 0;
    }
    if (rule.request == nullptr) {
        return RequestResult::NoReply;
    }
    const WaitSetting& wait = protocol::SpecOf(request.kind).wait;
    if (request.kind == RequestKind::SectorErase) {
        state.sectorNo = request.sector;
    } else if (request.kind == RequestKind::PageWrite) {
        state.pagePayload = request.page;
    }
    state.flags.*rule.reply = 0;
    // A reply to an earlier request of this kind that comes late is not this
    // request's: only a reply after this request went out counts.
    state.flags.*rule.due = 0;
    if (!wait.repeatRequest) {
        state.flags.*rule.request = 1;
    }
    const std::uint32_t flashModeBefore = state.flashModeRequestsSent;
    const bool answered = WaitForReply(state.flags, rule.request, rule.reply, wait, context);
    if (sends != nullptr) {
        *sends = wait.repeatRequest
                     ? static_cast<int>(state.flashModeRequestsSent - flashModeBefore)
                     : 1;
    }
    return answered ? RequestResult::Replied : RequestResult::NoReply;
}

}  // namespace talveno::console
