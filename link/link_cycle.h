// SPDX-License-Identifier: MIT
// One cycle of the link worker as a step over two small interfaces: the port
// (bytes queued, read one, write, drain, as libserialport draws that line) and
// the host that pauses, sets the thread's urgency and runs the hand-offs on the
// main thread. The worker thread only loops over step(); tests drive the same
// step over a scripted port and see every rule of the cycle without waiting,
// and the console's tests drive it piece by piece (next()) on a virtual clock,
// looking at their own state after every pause and hand-off as the program's
// event loop does.
//
// No Qt and no OS here: the cycle's rules live in one place, whoever runs them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "frame_assembler.h"
#include "link_frame.h"

namespace talveno::link {

// The port as the cycle uses it. A query that fails gives nothing; so does a
// read that found no byte.
class CyclePort {
public:
    virtual ~CyclePort() = default;
    [[nodiscard]] virtual std::optional<std::size_t> queuedBytes() = 0;
    [[nodiscard]] virtual std::optional<std::uint8_t> readByte() = 0;
    [[nodiscard]] virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    [[nodiscard]] virtual bool drain() = 0;
};

// What the cycle asks of the thread that runs it. The three hand-offs return
// only once the main thread has run them.
class CycleHost {
public:
    virtual ~CycleHost() = default;
    // Time-critical while active, normal while idle; set again every cycle.
    virtual void setUrgent(bool urgent) = 0;
    virtual void pause(int milliseconds) = 0;
    // A frame is complete: LinkCycle::assembledFrame() shows it meanwhile.
    virtual void DeliverFrame() = 0;
    // The console may stage a request: LinkCycle::takeRequest() takes it.
    virtual void CollectRequest() = 0;
    // The link switch goes to the worker's active flag.
    virtual void PublishLinkState() = 0;
};

class LinkCycle {
public:
    // A partial frame is dropped after this many active cycles in a row
    // without a byte received (about 5 s).
    static constexpr std::uint32_t kSilentCyclesBeforeDrop = 100;
    static constexpr int kCycleMs = 50;

    // `cycleMs` is the pause every cycle begins with: the program's kCycleMs.
    // A test that is not about the cycle's length may run a shorter one; the
    // cycle's rules, counted in cycles, stay the same.
    explicit LinkCycle(int cycleMs = kCycleMs) : cycleMs_(cycleMs) {}

    // One whole cycle. `active` is the worker's flag as it stands at the
    // cycle's start: an active cycle reads, delivers, collects and writes; an
    // idle one only pauses and never touches the port. Both end by publishing
    // the link state.
    void step(bool active, CyclePort& port, CycleHost& host);

    // What next() ended with.
    enum class Piece {
        Paused,     // the cycle's pause
        Delivered,  // a DeliverFrame hand-off
        Collected,  // the CollectRequest hand-off, and the write of what it staged
        Published,  // the PublishLinkState hand-off: the cycle is over
    };
    // The cycle up to and including its next pause or hand-off. `active` is
    // looked at only when a cycle begins. step() is next() until Published.
    Piece next(bool active, CyclePort& port, CycleHost& host);

    // Inside DeliverFrame: the frame just completed, from byte 0.
    [[nodiscard]] std::span<const std::uint8_t> assembledFrame() const {
        return assembler_.frame();
    }
    // Inside CollectRequest: the frame to write at the end of this cycle; a
    // later call in the same hand-off replaces it. At most a frame's size is
    // kept.
    void takeRequest(std::span<const std::uint8_t> frame);

    // Active cycles since a byte was last read.
    [[nodiscard]] std::uint32_t idleCycles() const { return idleCycles_; }
    // Bytes of the frame being received.
    [[nodiscard]] std::size_t held() const { return assembler_.held(); }

private:
    enum class Stage { Begin, Read, Collect, Publish };

    // Reads what the query counted until a frame is complete (true: it was
    // delivered) or nothing counted is left.
    bool readUntilFrame(CyclePort& port, CycleHost& host);

    int cycleMs_;
    Stage stage_ = Stage::Begin;
    bool active_ = false;
    std::uint32_t txCount_ = 0;
    std::uint32_t queued_ = 0;
    std::uint32_t idleCycles_ = 0;
    FrameAssembler assembler_;
    std::array<std::uint8_t, kMaxFrameSize> txBuf_{};
};

}  // namespace talveno::link
