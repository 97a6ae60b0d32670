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
        p.name = info.systemLocation().toStdString();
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
