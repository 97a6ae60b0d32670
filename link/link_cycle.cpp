// SPDX-License-Identifier: MIT
#include "link_cycle.h"

#include <algorithm>

namespace talveno::link {

void LinkCycle::takeRequest(std::span<const std::uint8_t> frame) {
    const std::size_t n = std::min(frame.size(), txBuf_.size());
    std::copy_n(frame.begin(), n, txBuf_.begin());
    txCount_ = static_cast<std::uint32_t>(n);
}

void LinkCycle::step(bool active, CyclePort& port, CycleHost& host) {
    while (next(active, port, host) != Piece::Published) {
    }
}

LinkCycle::Piece LinkCycle::next(bool active, CyclePort& port, CycleHost& host) {
    switch (stage_) {
        case Stage::Begin:
            active_ = active;
            host.setUrgent(active_);
            host.pause(cycleMs_);
            if (!active_) {
                stage_ = Stage::Publish;
                return Piece::Paused;
            }
            ++idleCycles_;
            // A port that fails to say what it holds is taken to hold nothing:
            // a vanished adapter must not make us read stale bytes.
            queued_ = static_cast<std::uint32_t>(port.queuedBytes().value_or(0));
            // Only a cycle with nothing queued drops: input in the cycle that
            // would have dropped keeps the partial frame.
            if (queued_ == 0 && idleCycles_ > kSilentCyclesBeforeDrop) {
                idleCycles_ = 0;
                assembler_.dropPartial();
            }
            stage_ = Stage::Read;
            return Piece::Paused;
        case Stage::Read:
            if (readUntilFrame(port, host)) {
                return Piece::Delivered;
            }
            stage_ = Stage::Collect;
            [[fallthrough]];
        case Stage::Collect:
            // After the cycle's deliveries, so the scheduler sees every reply
            // that came; what it stages goes out in this same cycle.
            host.CollectRequest();
            if (txCount_ != 0) {
                if (port.write({txBuf_.data(), txCount_})) {
                    (void)port.drain();
                }
                txCount_ = 0;
            }
            stage_ = Stage::Publish;
            return Piece::Collected;
        case Stage::Publish:
            break;
    }
    host.PublishLinkState();
    stage_ = Stage::Begin;
    return Piece::Published;
}

bool LinkCycle::readUntilFrame(CyclePort& port, CycleHost& host) {
    // Only what was queued at the query is read; later bytes wait for the
    // next cycle's count.
    while (queued_ != 0) {
        idleCycles_ = 0;
        const auto byte = port.readByte();
        --queued_;
        if (!byte) {
            // The count was wrong or the port went away; what was not read
            // waits for the next cycle's count.
            queued_ = 0;
            break;
        }
        if (assembler_.feed(*byte)) {
            host.DeliverFrame();
            return true;
        }
    }
    return false;
}

}  // namespace talveno::link
