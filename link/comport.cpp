// SPDX-License-Identifier: MIT
#include "comport.h"

#include <QMetaObject>

namespace talveno::link {

// The serial port, with the gate passed before every call.
class TCOMport::GatedPort final : public CyclePort {
public:
    GatedPort(TCOMport& worker, SerialPort& port) : worker_(worker), port_(port) {}

    std::optional<std::size_t> queuedBytes() override {
        worker_.passGate();
        return port_.queuedBytes();
    }
    std::optional<std::uint8_t> readByte() override {
        worker_.passGate();
        return port_.readByte();
    }
    bool write(std::span<const std::uint8_t> bytes) override {
        worker_.passGate();
        return port_.write(bytes);
    }
    bool drain() override { return port_.drain(); }

private:
    TCOMport& worker_;
    SerialPort& port_;
};

// The thread's side of the cycle: its priority, its pauses and the hand-offs
// to the owner on the main thread.
class TCOMport::Host final : public CycleHost {
public:
    explicit Host(TCOMport& worker) : worker_(worker) {}

    void setUrgent(bool urgent) override {
        worker_.setPriority(urgent ? QThread::TimeCriticalPriority : QThread::NormalPriority);
    }
    void pause(int milliseconds) override {
        QThread::msleep(static_cast<unsigned long>(milliseconds));
    }
    void DeliverFrame() override {
        worker_.handOff([this] { worker_.owner_.DeliverFrame(); });
    }
    void CollectRequest() override {
        worker_.handOff([this] { worker_.owner_.CollectRequest(); });
    }
    void PublishLinkState() override {
        worker_.handOff([this] { worker_.owner_.PublishLinkState(); });
    }

private:
    TCOMport& worker_;
};

TCOMport::TCOMport(WorkerOwner& owner, int cycleMs) : owner_(owner), cycle_(cycleMs) {}

TCOMport::~TCOMport() {
    // The owner stops and waits for the thread before it lets go of us; this
    // is only a last guard.
    requestInterruption();
    release();
    wait();
}

void TCOMport::hold() {
    std::lock_guard lock(gateMutex_);
    held_ = true;
}

void TCOMport::release() {
    {
        std::lock_guard lock(gateMutex_);
        held_ = false;
    }
    gateOpen_.notify_all();
}

void TCOMport::passGate() {
    std::unique_lock lock(gateMutex_);
    gateOpen_.wait(lock, [this] { return !held_; });
}

void TCOMport::handOff(const std::function<void()>& onMainThread) {
    passGate();
    // Runs on the main thread when it next handles events; the worker waits
    // until it has run. The owner's destructor keeps serving these until the
    // thread has ended, so the context outlives every call made here.
    QMetaObject::invokeMethod(owner_.handOffContext(), onMainThread, Qt::BlockingQueuedConnection);
}

void TCOMport::run() {
    GatedPort port(*this, owner_.port());
    Host host(*this);
    for (;;) {
        passGate();
        // Active or idle is decided by the flag as it stands here, at the
        // cycle's start; a change in mid-cycle shows in the next one.
        cycle_.step(active_.load(), port, host);
        if (isInterruptionRequested()) {
            return;
        }
    }
}

}  // namespace talveno::link
