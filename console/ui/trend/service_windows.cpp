// SPDX-License-Identifier: MIT
#include "service_windows.h"

#include <QAction>
#include <QMenu>

#include "exchange_log_window.h"
#include "trend_window.h"

namespace talveno::console {

namespace {

void Raise(QWidget& window) {
    // show alone can leave an already shown window behind others; raise and activate bring it to
    // the front and give it focus.
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

ServiceWindows::ServiceWindows(QMenu& menu, QWidget& owner, DeviceSession& session,
                               UserDialogs& dialogs)
    : owner_(owner), session_(session), dialogs_(dialogs) {
    QAction* trend = menu.addAction(QStringLiteral("&График..."));
    trend->setObjectName(QStringLiteral("mnTrend"));
    // With the owner as the connection's context, the item stops calling this object once the
    // owner is destroyed.
    QObject::connect(trend, &QAction::triggered, &owner, [this] { showTrend(); });
    QAction* log = menu.addAction(QStringLiteral("&Журнал обмена..."));
    log->setObjectName(QStringLiteral("mnExchangeLog"));
    QObject::connect(log, &QAction::triggered, &owner, [this] { showExchangeLog(); });
}

ServiceWindows::~ServiceWindows() {
    // The windows have no parent, so only this object deletes them; a QPointer reads null once its
    // window is gone, and deleting null does nothing.
    delete trend_.data();
    delete exchangeLog_.data();
}

TrendWindow* ServiceWindows::trend() const {
    return trend_;
}

ExchangeLogWindow* ServiceWindows::exchangeLog() const {
    return exchangeLog_;
}

void ServiceWindows::showTrend() {
    // QPointer reads null both before first use and after its window was deleted, so a deleted
    // window is made again.
    if (trend_ == nullptr) {
        // No parent: a window of its own, which the main window may cover
        // (a child window would stay above it); ended by this object.
        trend_ = new TrendWindow(session_, dialogs_, nullptr);
    }
    Raise(*trend_);
}

void ServiceWindows::showExchangeLog() {
    if (exchangeLog_ == nullptr) {
        exchangeLog_ = new ExchangeLogWindow(session_, dialogs_, nullptr);
    }
    Raise(*exchangeLog_);
}

}  // namespace talveno::console
