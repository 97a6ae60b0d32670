// SPDX-License-Identifier: MIT
// Time and the serving of the link while a request waits for its answer: the
// console's runs Qt's event loop on the steady clock, the command line's
// sleeps; tests run the exchange on a virtual clock, so each bound is pinned
// to the millisecond without waiting.
#pragma once

#include <functional>

#include "request_table.h"

namespace talveno::console {

using protocol::Millis;

class WaitContext {
public:
    virtual ~WaitContext() = default;
    // A monotonic clock.
    [[nodiscard]] virtual Millis now() = 0;
    // Serves the link (and the window) until `done` holds or `deadline` (on
    // now()'s clock) has come. `done` is checked after every hand-off, so a
    // wait can act between a reply and the same cycle's request collection.
    virtual void serveUntil(const std::function<bool()>& done, Millis deadline) = 0;

    // A pause that keeps serving.
    void serveFor(Millis duration) {
        serveUntil([] { return false; }, now() + duration);
    }
};

}  // namespace talveno::console
