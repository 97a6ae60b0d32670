// SPDX-License-Identifier: MIT
#include "device_wait.h"

#include <algorithm>
#include <optional>

namespace talveno::console {

bool WaitForReply(ExchangeFlags& flags, Flag request, Flag reply, const WaitSetting& setting,
                  WaitContext& context) {
    const Millis deadline = context.now() + setting.bound();
    const bool repeat = setting.repeatRequest;
    if (repeat) {
        flags.*request = 1;
    }
    // When the scheduler took the request: it is written on the line in that
    // same cycle. A second request while the first may still be answered
    // would be taken by a toggling device as "switch back", so the request
    // goes out again only a whole try after it went out without a reply.
    std::optional<Millis> takenAt;
    for (;;) {
        if (flags.*reply != 0) {
            break;
        }
        const Millis now = context.now();
        if (now >= deadline) {
            break;
        }
        Millis wakeAt = deadline;
        if (repeat && flags.*request == 0) {
            if (!takenAt) {
                takenAt = now;
            } else if (now - *takenAt >= setting.tryTime) {
                flags.*request = 1;
                takenAt.reset();
            }
            if (takenAt) {
                wakeAt = std::min(wakeAt, *takenAt + setting.tryTime);
            }
        }
        context.serveUntil(
            [&] { return flags.*reply != 0 || (repeat && !takenAt && flags.*request == 0); },
            wakeAt);
    }
    const bool answered = flags.*reply != 0;
    if (answered) {
        flags.*request = 0;
    }
    return answered;
}

}  // namespace talveno::console
