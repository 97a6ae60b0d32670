// SPDX-License-Identifier: MIT
// The service engineer's windows of the "Меню": "График..." and "Журнал
// обмена...". Each is made the first time it is asked for and shown again
// after; the main window needs only to create this and to end it before its
// device session.
#pragma once

#include <QPointer>

class QMenu;
class QWidget;

namespace talveno::console {

class DeviceSession;
class ExchangeLogWindow;
class TrendWindow;
class UserDialogs;

class ServiceWindows {
public:
    // Adds the two items to `menu`; the windows belong to `owner`.
    ServiceWindows(QMenu& menu, QWidget& owner, DeviceSession& session, UserDialogs& dialogs);
    // Ends the windows, which detach from the session: the session must still
    // exist.
    ~ServiceWindows();
    ServiceWindows(const ServiceWindows&) = delete;
    ServiceWindows& operator=(const ServiceWindows&) = delete;

    void showTrend();
    void showExchangeLog();

    // Null until first shown.
    [[nodiscard]] TrendWindow* trend() const;
    [[nodiscard]] ExchangeLogWindow* exchangeLog() const;

private:
    QWidget& owner_;
    DeviceSession& session_;
    UserDialogs& dialogs_;
    QPointer<TrendWindow> trend_;
    QPointer<ExchangeLogWindow> exchangeLog_;
};

}  // namespace talveno::console
