// SPDX-License-Identifier: MIT
// TCOMport: the link worker, the one thread besides the main thread. It loops
// over LinkCycle::step, the exchange cycle of about 50 ms: read what the port
// received, assemble frames, hand each to the console, collect the next request
// and write it (link_cycle.h holds the rules).
//
// The worker never touches console state. Everything that reads or writes the
// serial port object's areas or the console runs on the main thread through
// three hand-offs (DeliverFrame, CollectRequest, PublishLinkState) that the
// worker waits for. They run whenever the main thread handles events.
#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

#include "link_cycle.h"
#include "worker_owner.h"

namespace talveno::link {

class TCOMport final : public QThread {
public:
    // The thread is not started here: the owner starts it once everything the
    // worker reaches through it exists. `owner` must outlive the thread. Each
    // cycle begins with a pause of `cycleMs` (LinkCycle::kCycleMs unless a
    // test runs a shorter cycle).
    explicit TCOMport(WorkerOwner& owner, int cycleMs = LinkCycle::kCycleMs);
    ~TCOMport() override;

    // Main thread: whether the next cycle exchanges (true) or only sleeps.
    void setActive(bool active) { active_.store(active); }
    [[nodiscard]] bool active() const { return active_.load(); }

    // Main thread: holds the worker at its next step (before a port call or a
    // hand-off) until release(). Never waits for the worker to get there.
    //
    // The gate is not what keeps the port safe: SerialPort serialises every
    // call under its own lock, so a close never races a read. The gate exists
    // only so that no step of the cycle runs while SyncWorker changes the
    // worker's state.
    void hold();
    void release();

    // Main thread, inside a hand-off only (the worker waits meanwhile).
    [[nodiscard]] std::span<const std::uint8_t> assembledFrame() const {
        return cycle_.assembledFrame();
    }
    void takeRequest(std::span<const std::uint8_t> frame) { cycle_.takeRequest(frame); }

    // Main thread: asks the thread to end. The request is looked at only at
    // the end of a cycle, after its PublishLinkState hand-off, so the thread
    // ends only once the main thread has served that hand-off.
    void requestStop() { requestInterruption(); }

protected:
    void run() override;

private:
    class Host;
    class GatedPort;

    void passGate();
    void handOff(const std::function<void()>& onMainThread);

    WorkerOwner& owner_;
    LinkCycle cycle_;
    std::atomic<bool> active_{false};

    std::mutex gateMutex_;
    std::condition_variable gateOpen_;
    bool held_ = false;
};

}  // namespace talveno::link
