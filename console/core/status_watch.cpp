// SPDX-License-Identifier: MIT
#include "status_watch.h"

namespace talveno::console {

void StatusWatch::requestSent(Millis now) {
    // Keeps the earliest unanswered request's time, so repeated polls do not push the silence
    // deadline back.
    if (!waitingSince_) {
        waitingSince_ = now;
    }
}

bool StatusWatch::replied() {
    waitingSince_.reset();
    const bool wasStale = stale_;
    stale_ = false;
    return wasStale;
}

bool StatusWatch::check(Millis now) {
    // Fires once: after stale_ is set, later checks return false until a reply or restart clears
    // it.
    if (stale_ || !waitingSince_ || now - *waitingSince_ < kStatusSilence) {
        return false;
    }
    stale_ = true;
    return true;
}

void StatusWatch::restart() {
    waitingSince_.reset();
    stale_ = false;
}

}  // namespace talveno::console
