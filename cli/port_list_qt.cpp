// SPDX-License-Identifier: MIT
// Port enumeration over Qt Serial Port (Qt Core only, no widgets).
#include <QSerialPortInfo>

#include "port_list.h"

namespace talveno::cli {

bool PortListAvailable() {
    return true;
}

std::vector<PortInfo> ListPorts() {
    std::vector<PortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortInfo p;
        // Windows' device path "\\.\COM7" goes by its COM name, the one
        // --port takes and the Device Manager shows.
        QString name = info.systemLocation();
        const QString devicePrefix = QStringLiteral("\\\\.\\");
        if (name.startsWith(devicePrefix)) {
            name = name.mid(devicePrefix.size());
        }
        p.name = name.toStdString();
        p.description = info.description().toStdString();
        p.manufacturer = info.manufacturer().toStdString();
        p.serialNumber = info.serialNumber().toStdString();
        if (info.hasVendorIdentifier()) {
            p.vendorId = info.vendorIdentifier();
        }
        if (info.hasProductIdentifier()) {
            p.productId = info.productIdentifier();
        }
        ports.push_back(std::move(p));
    }
    return ports;
}

}  // namespace talveno::cli
