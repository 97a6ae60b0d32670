// SPDX-License-Identifier: MIT
#include "faults.h"

#include <algorithm>

#include "link_frame.h"

namespace talveno::devsim {

// Turns Faults settings into decisions for each request and each reply, and provides helpers that
// corrupt, pad and split reply frames. FaultInjector counts requests and replies from the moment
// it is built. onRequest decides silence and hang-up from the request count. onReply decides drop,
// corruption, delay, noise and splitting for one reply. Random delays come from a linear
// congruential step seeded by Faults::randomSeed, so the same settings always produce the same
// delays.
Faults DropReplies(std::uint8_t command, int nth) {
    Faults faults;
    faults.dropCommand = command;
    faults.dropCommandNth = nth;
    return faults;
}

namespace {

// Counts start at 1: with every = 3, counts 3, 6 and 9 match. An `every` of 0 or less never
// matches.
bool IsNth(int count, int every) {
    return every > 0 && count % every == 0;
}

}  // namespace

RequestFate FaultInjector::onRequest() {
    ++requests_;
    RequestFate fate;
    // With silentAfter = 2, requests 1 and 2 are served and request 3 onward is silent. hangUp
    // holds from request hangUpAfter onward.
    fate.silent = faults_.silentAfter > 0 && requests_ > faults_.silentAfter;
    fate.hangUp = faults_.hangUpAfter > 0 && requests_ >= faults_.hangUpAfter;
    return fate;
}

ReplyPlan FaultInjector::onReply(std::uint8_t command) {
    ++replies_;
    ReplyPlan plan;
    plan.drop = IsNth(replies_, faults_.dropEvery);
    // This counter counts only replies to the named command. A drop already chosen by dropEvery
    // stands either way.
    if (faults_.dropCommand && *faults_.dropCommand == command) {
        ++repliesToDropCommand_;
        plan.drop = plan.drop || faults_.dropCommandNth == 0 ||
                    repliesToDropCommand_ == faults_.dropCommandNth;
    }
    plan.corrupt = IsNth(replies_, faults_.corruptEvery);
    if (faults_.corruptCommand && *faults_.corruptCommand == command) {
        ++repliesToCorruptCommand_;
        plan.corrupt = plan.corrupt || faults_.corruptCommandNth == 0 ||
                       repliesToCorruptCommand_ == faults_.corruptCommandNth;
    }
    plan.delay = faults_.delay;
    plan.delay += faults_.commandDelay[command];
    if (faults_.randomDelayMax.count() > 0) {
        randomState_ = randomState_ * 1664525U + 1013904223U;
        // Adding 1 makes the maximum itself reachable: a maximum of 5 draws 0 to 5 ms. The low 8
        // bits are shifted away because the low bits of this step repeat with short periods.
        const auto range = static_cast<std::uint32_t>(faults_.randomDelayMax.count()) + 1U;
        plan.delay += std::chrono::milliseconds((randomState_ >> 8) % range);
    }
    // Negative settings become no noise and one piece.
    plan.noiseBytes = std::max(0, faults_.noiseBytes);
    plan.pieces = std::max(1, faults_.splitPieces);
    plan.gap = faults_.splitGap;
    return plan;
}

void CorruptReply(std::vector<std::uint8_t>& frame) {
    if (frame.size() < link::kHeaderSize) {
        return;
    }
    // A frame that is exactly a header has no payload, so its command byte is inverted instead.
    const std::size_t at =
        frame.size() > link::kHeaderSize ? link::kPayloadOffset : link::kCommandOffset;
    frame[at] = static_cast<std::uint8_t>(~frame[at]);
}

std::vector<std::uint8_t> NoiseBytes(int count, std::uint32_t seed) {
    std::vector<std::uint8_t> noise;
    std::uint32_t state = seed | 1U;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525U + 1013904223U;
        auto byte = static_cast<std::uint8_t>(state >> 24);
        // Bumping the start byte to the next value keeps it out of the noise.
        if (byte == link::kStartByte) {
            byte = static_cast<std::uint8_t>(byte + 1);
        }
        noise.push_back(byte);
    }
    return noise;
}

std::vector<std::span<const std::uint8_t>> SplitReply(std::span<const std::uint8_t> frame,
                                                      int pieces) {
    std::vector<std::span<const std::uint8_t>> runs;
    // The piece count is clamped to between 1 and the frame size, so an empty frame yields one
    // empty piece. A 10-byte frame in 3 pieces ends at 3, 6 and 10, giving sizes 3, 3 and 4.
    const std::size_t count = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(pieces, 1)),
                                                      1, std::max<std::size_t>(frame.size(), 1));
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = frame.size() * (i + 1) / count;
        runs.push_back(frame.subspan(start, end - start));
        start = end;
    }
    return runs;
}

}  // namespace talveno::devsim
