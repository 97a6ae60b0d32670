// SPDX-License-Identifier: MIT
#include "device_request.h"

namespace talveno::console {

Reply RunRequest(ExchangeState& state, const DeviceRequest& request, WaitContext& context,
                 int* sends) {
    const protocol::RequestSpec& entry = protocol::SpecOf(request.kind);
    if (sends != nullptr) {
        *sends = 0;
    }
    if (request.kind == RequestKind::Status || request.kind == RequestKind::RemoteMode) {
        return {};
    }
    // An earlier request of this command that was never answered goes: its
    // late reply is not this request's.
    const std::uint64_t id = state.pending.add(request.kind, request.argument, request.payload);
    const std::uint32_t flashModeBefore = state.flashModeRequestsSent;
    const bool answered = WaitForReply(state.pending, id, entry.wait, context);
    if (sends != nullptr) {
        *sends = entry.wait.repeatRequest
                     ? static_cast<int>(state.flashModeRequestsSent - flashModeBefore)
                     : 1;
    }
    Reply reply;
    if (answered) {
        reply.result = RequestResult::Replied;
        reply.payload = std::move(*state.pending.find(id)->reply);
    }
    state.pending.release(id);
    return reply;
}

}  // namespace talveno::console
