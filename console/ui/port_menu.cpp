// SPDX-License-Identifier: MIT
#include "port_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSerialPortInfo>
#include <algorithm>

#include "serial_port.h"

namespace talveno::console {

namespace {

// The three menu ports; on POSIX the link maps them to /dev/ttyS0..2.
const char* const kFixedPortNames[3] = {"COM1", "COM2", "COM3"};

// A port counts as COM1..COM3 when its system location matches the link's name for it or its port
// name equals it, so it is not listed twice.
bool IsFixedPort(const QSerialPortInfo& info) {
    for (const char* name : kFixedPortNames) {
        if (QString::fromStdString(link::SystemPortName(name)) == info.systemLocation() ||
            info.portName() == QLatin1String(name)) {
            return true;
        }
    }
    return false;
}

// Windows gives its ports in the device namespace ("\\.\COM4"); people,
// the menu and the status bar know them as COM4, and the serial layer opens
// that name through the same namespace.
QString PortDisplayName(const QSerialPortInfo& info) {
    // A location "\\.\COM4" yields "COM4"; a location without this prefix is returned unchanged.
    const QString deviceNamespace = QStringLiteral("\\\\.\\");
    const QString location = info.systemLocation();
    return location.startsWith(deviceNamespace) ? location.mid(deviceNamespace.size()) : location;
}

}  // namespace

// Ports matching the fixed entries are dropped, since the menu already holds them as its first
// three items.
std::vector<QString> SystemSerialPorts() {
    std::vector<QString> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (!IsFixedPort(info)) {
            names.push_back(PortDisplayName(info));
        }
    }
    return names;
}

// An empty discover falls back to SystemSerialPorts.
PortMenu::PortMenu(QMenu* menu, PortDiscovery discover, std::function<void(const PortItem&)> choose)
    : QObject(menu),
      menu_(menu),
      group_(new QActionGroup(this)),
      discover_(discover ? std::move(discover) : SystemSerialPorts),
      choose_(std::move(choose)) {
    // Ticking any entry, fixed, added or discovered, unticks all the others.
    group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    const char* objectNames[3] = {"mnPort1", "mnPort2", "mnPort3"};
    for (int i = 0; i < 3; ++i) {
        QAction* action = menu_->addAction(QString::fromLatin1(kFixedPortNames[i]));
        action->setObjectName(QString::fromLatin1(objectNames[i]));
        action->setCheckable(true);
        group_->addAction(action);
        fixed_.push_back({action, QString::fromLatin1(kFixedPortNames[i]), kFixedPortNames[i]});
    }
    // Entries from addItem go before this separator; discovered ports are appended after it.
    separator_ = menu_->addSeparator();
    connect(menu_, &QMenu::aboutToShow, this, &PortMenu::refresh);
}

// Items added here live in fixed_, so refresh never removes them, and a discovered port with the
// same display name is skipped.
PortItem& PortMenu::addItem(const QString& display, const std::string& systemName,
                            const QString& objectName) {
    auto* action = new QAction(display, this);
    action->setObjectName(objectName);
    action->setCheckable(true);
    group_->addAction(action);
    menu_->insertAction(separator_, action);
    fixed_.push_back({action, display, systemName});
    PortItem& item = fixed_.back();
    connect(action, &QAction::triggered, this, [this, &item] { choose_(item); });
    return item;
}

PortItem* PortMenu::findFixed(const QString& display) {
    const auto found = std::find_if(fixed_.begin(), fixed_.end(),
                                    [&](const PortItem& item) { return item.display == display; });
    return found != fixed_.end() ? &*found : nullptr;
}

// The action recorded here survives refresh even when discovery no longer reports its port.
void PortMenu::setCurrent(QAction* action) {
    current_ = action;
    keepCurrent();
}

void PortMenu::keepCurrent() {
    if (current_ != nullptr) {
        current_->setChecked(true);
    }
}

// Discovered items are looked up at click time by their action, since others_ is rebuilt on every
// refresh.
PortItem* PortMenu::findOther(QAction* action) {
    const auto found = std::find_if(others_.begin(), others_.end(),
                                    [&](const PortItem& item) { return item.action == action; });
    return found != others_.end() ? &*found : nullptr;
}

// Runs each time the menu is about to show; while changing_ is set it leaves the list as it is.
void PortMenu::refresh() {
    if (changing_) {
        return;
    }
    for (auto& item : others_) {
        if (item.action == current_) {
            continue;  // the port in use stays listed and ticked
        }
        group_->removeAction(item.action);
        // Deleting the action also takes it out of the menu.
        delete item.action;
        item.action = nullptr;
    }
    // After this only the entry for the port in use, if it was discovered, remains in others_.
    std::erase_if(others_, [](const PortItem& item) { return item.action == nullptr; });

    for (const QString& name : discover_()) {
        const auto named = [&](const PortItem& item) { return item.display == name; };
        // A name already present, as the kept current port or a fixed or added entry, gets no
        // second entry.
        if (std::any_of(others_.begin(), others_.end(), named) ||
            std::any_of(fixed_.begin(), fixed_.end(), named)) {
            continue;
        }
        QAction* action = menu_->addAction(name);
        action->setCheckable(true);
        group_->addAction(action);
        others_.push_back({action, name, name.toStdString()});
        // The lambda holds the action pointer rather than the item, so it still finds the right
        // entry after others_ has changed.
        connect(action, &QAction::triggered, this, [this, action] {
            if (PortItem* item = findOther(action)) {
                choose_(*item);
            }
        });
    }
}

}  // namespace talveno::console
