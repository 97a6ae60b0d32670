#include "device_request.h"

namespace talveno::console {

RequestRule RuleOf(RequestKind kind) {
    using F = ExchangeFlags;
    switch (kind) {
        case RequestKind::FlashModeIn:
            return {&F::flashModePending, &F::flashModeAcked, kFlashModeInWait};
        case RequestKind::FlashModeOut:
            return {&F::flashModePending, &F::flashModeAcked, kFlashModeOutWait};
        case RequestKind::SectorErase:
            return {&F::erasePending, &F::eraseAcked, kSectorEraseWait};
        case RequestKind::PageWrite:
            return {&F::pageWritePending, &F::pageWriteAcked, kPageWriteWait};
        case RequestKind::ConfigRead:
            return {&F::configReadPending, &F::configReadDone, kConfigWait};
        case RequestKind::ConfigWrite:
            break;
    }
    return {&F::configWritePending, &F::configWriteAcked, kConfigWait};
}

bool RunRequest(ExchangeState& state, const DeviceRequest& request, WaitContext& context) {
    const RequestRule rule = RuleOf(request.kind);
    if (request.kind == RequestKind::SectorErase) {
        state.sectorNo = request.sector;
    } else if (request.kind == RequestKind::PageWrite) {
        state.pagePayload = request.page;
    }
    state.flags.*rule.reply = 0;
    if (!rule.wait.repeatRequest) {
        state.flags.*rule.request = 1;
    }
    return WaitForReply(state.flags, rule.request, rule.reply, rule.wait, context);
}

}  // namespace talveno::console
