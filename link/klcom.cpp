// SPDX-License-Identifier: MIT
#include "klcom.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

#include "comport.h"
#include "device_port.h"

namespace talveno::link {

namespace {
using std::chrono::milliseconds;
constexpr milliseconds kSyncPause{200};
constexpr milliseconds kEnablePause{100};
constexpr milliseconds kShutdownPause{200};
}  // namespace

void SleepPause(std::chrono::milliseconds duration) {
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

TKLCOM::TKLCOM(ExchangeClient& client, PortNameMap names, LinkPause pause, int cycleMs)
    : client_(client),
      names_(names ? std::move(names) : PortNameMap(SystemPortName)),
      pause_(pause ? std::move(pause) : LinkPause(SleepPause)),
      worker_(std::make_unique<TCOMport>(*this, cycleMs)) {
    SyncWorker();
    errorText_ = " COM-port has NO Errors ";
    worker_->start();
}

TKLCOM::~TKLCOM() {
    closing_ = true;
    linkEnabled_ = false;
    Pause(kShutdownPause);
    SyncWorker();
    Pause(kShutdownPause);
    worker_->requestStop();
    Pause(kShutdownPause);
    // The worker ends after the cycle it is in, and that cycle ends with a
    // hand-off that only the main thread can run: serve this object's
    // hand-offs (and nothing else) until the thread is gone. A cycle that was
    // active when the link went off may still write its request; the port is
    // closed only after the thread has ended.
    while (!worker_->wait(QDeadlineTimer(5))) {
        QCoreApplication::sendPostedEvents(&handOffContext_, QEvent::MetaCall);
    }
    worker_.reset();
    if (isOpen_) {
        CloseDevicePort(port_);
        isOpen_ = false;
    }
    // A port held after a failed set-up is closed by port_'s destructor, its
    // settings untouched.
}

bool TKLCOM::Open(const std::string& portName, std::int32_t baudRate) {
    isOpen_ = false;
    SyncWorker();
    if (port_.isOpen()) {
        port_.close();
    }
    switch (OpenDevicePort(port_, names_(portName), baudRate)) {
        case DevicePortOpen::CannotOpen:
            errorText_ = CannotOpenText(portName);
            errorDetail_ = port_.lastError();
            return false;
        case DevicePortOpen::CannotConfigure:
            // The port stays held, as the system's own tool leaves it; the
            // destructor closes it without putting its settings back.
            errorText_ = std::string(kCannotConfigureText);
            errorDetail_ = port_.lastError();
            return false;
        case DevicePortOpen::Opened:
            break;
    }
    isOpen_ = true;
    SyncWorker();
    return true;
}

bool TKLCOM::EnableLink(bool state) {
    linkEnabled_ = state;
    PublishLinkState();
    Pause(kEnablePause);
    return worker_->active() == state;
}

void TKLCOM::SyncWorker() {
    worker_->hold();
    Pause(kSyncPause);
    worker_->setActive(isOpen_ && linkEnabled_);
    Pause(kSyncPause);
    worker_->release();
}

void TKLCOM::PublishLinkState() {
    worker_->setActive(linkEnabled_);
}

bool TKLCOM::workerActive() const {
    return worker_->active();
}

void TKLCOM::DeliverFrame() {
    const auto frame = worker_->assembledFrame();
    std::copy(frame.begin(), frame.end(), rxFrame_.begin());
    rxLength_ = frame.size();
    if (!closing_) {
        client_.ReplyDispatcher(rxFrame());
    }
}

void TKLCOM::CollectRequest() {
    if (!closing_) {
        client_.ExchangeScheduler(staging_);
    }
    if (staging_.txPending != 0) {
        // SendCommand never stages more than a frame can hold.
        worker_->takeRequest({staging_.txFrame.data(), staging_.txLength});
        staging_.txPending = 0;
        staging_.txLength = 0;
    }
}

}  // namespace talveno::link
