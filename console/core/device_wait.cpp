// SPDX-License-Identifier: MIT
#include "device_wait.h"

#include <algorithm>
#include <optional>

namespace talveno::console {

bool WaitForReply(PendingRequests& pending, std::uint64_t id, const WaitSetting& setting,
                  WaitContext& context) {
    const Millis deadline = context.now() + setting.bound();
    const bool repeat = setting.repeatRequest;
    const auto answered = [&] {
        const PendingRequest* r = pending.find(id);
        return r != nullptr && r->reply.has_value();
    };
    const auto raised = [&] {
        const PendingRequest* r = pending.find(id);
        return r != nullptr && r->raised;
    };
    // When the scheduler took the request: it is written on the line in that
    // same cycle. A second request while the first may still be answered
    // would be taken by a toggling device as "switch back", so the request
    // goes out again only a whole try after it went out without a reply.
    std::optional<Millis> takenAt;
    for (;;) {
        if (answered()) {
            return true;
        }
        const Millis now = context.now();
        if (now >= deadline) {
            return false;
        }
        Millis wakeAt = deadline;
        if (repeat && !raised()) {
            if (!takenAt) {
                takenAt = now;
            } else if (now - *takenAt >= setting.tryTime) {
                if (PendingRequest* r = pending.find(id)) {
                    r->raised = true;
                }
                takenAt.reset();
            }
            if (takenAt) {
                wakeAt = std::min(wakeAt, *takenAt + setting.tryTime);
            }
        }
        context.serveUntil([&] { return answered() || (repeat && !takenAt && !raised()); }, wakeAt);
    }
}

}  // namespace talveno::console
