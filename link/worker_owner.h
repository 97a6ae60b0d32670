// SPDX-License-Identifier: MIT
// What the link worker reaches of the object that owns it: the port it reads
// and writes, and the three hand-offs it has run on the main thread. The
// serial port object (TKLCOM) is the one owner in the program.
#pragma once

#include <QObject>

#include "serial_port.h"

namespace talveno::link {

class WorkerOwner {
public:
    virtual ~WorkerOwner() = default;
    [[nodiscard]] virtual SerialPort& port() = 0;
    // The QObject in the main thread through which the hand-offs run.
    [[nodiscard]] virtual QObject* handOffContext() = 0;
    // The hand-offs; the worker waits while the main thread runs them.
    virtual void DeliverFrame() = 0;
    virtual void CollectRequest() = 0;
    virtual void PublishLinkState() = 0;
};

}  // namespace talveno::link
