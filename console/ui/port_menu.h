// SPDX-License-Identifier: MIT
// The "Связь..." submenu: COM1..COM3, the simulated device or a port named at
// start, and below them the other serial ports the system has, asked anew
// each time the menu opens. It keeps the tick on the port in use; choosing an
// item hands it to the window, which changes the port.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;

namespace talveno::console {

struct PortItem {
    QAction* action = nullptr;
    QString display;         // as the status bar names it
    std::string systemName;  // as the link opens it
};

// The serial ports the system has besides COM1..COM3 (system names).
using PortDiscovery = std::function<std::vector<QString>()>;
[[nodiscard]] std::vector<QString> SystemSerialPorts();

class PortMenu final : public QObject {
public:
    // Fills `menu` with COM1..COM3 (object names mnPort1..mnPort3). The
    // window connects those three to its own handlers; every other item
    // calls `choose`.
    PortMenu(QMenu* menu, PortDiscovery discover, std::function<void(const PortItem&)> choose);

    [[nodiscard]] PortItem& fixedPort(int index) { return fixed_[static_cast<std::size_t>(index)]; }
    // An item above the found ports for the simulated device or for a port
    // named at start that the menu does not list; `objectName` names it.
    PortItem& addItem(const QString& display, const std::string& systemName,
                      const QString& objectName);
    // The item of `display` among COM1..COM3 and the added ones, if any.
    [[nodiscard]] PortItem* findFixed(const QString& display);

    // The port in use carries the tick; choosing another one moves the tick
    // only once the window took it (keepCurrent() puts it back otherwise).
    void setCurrent(QAction* action);
    [[nodiscard]] QAction* current() const { return current_; }
    void keepCurrent();
    [[nodiscard]] bool isCurrent(const PortItem& item) const { return item.action == current_; }

    // While a port change runs the list holds still: its items must live
    // until the change is done.
    void setChanging(bool changing) { changing_ = changing; }

    // Lists the system's ports anew (on opening the menu).
    void refresh();

private:
    PortItem* findOther(QAction* action);

    QMenu* menu_;
    QActionGroup* group_;
    QAction* separator_ = nullptr;
    PortDiscovery discover_;
    std::function<void(const PortItem&)> choose_;
    // Deques: items are handed out by reference and must not move.
    std::deque<PortItem> fixed_;  // COM1..COM3, then the added ones
    std::deque<PortItem> others_;
    QAction* current_ = nullptr;
    bool changing_ = false;
};

}  // namespace talveno::console
