// SPDX-License-Identifier: MIT
// TMainForm: the main window. It holds all console state, owns the serial
// port object, and carries the window-level behaviour: the three pages and
// their flags, the status bar and clock, the port menu, About, and the
// orderly shutdown. The exchange logic lives in Exchange; the pages in their
// own classes.
#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device_session.h"
#include "exchange.h"
#include "exchange_state.h"
#include "port_menu.h"
#include "program_facts.h"

class QLabel;
class QMenu;

namespace talveno::link {
class TKLCOM;
}

namespace talveno::console {

class ConfigPage;
class DeviceImageMenu;
class LoadPage;
class MessagePlayer;
class PageControl;
class GuideWindow;
class ServiceWindows;
class StatusPage;
class TLoadForm;
class UserDialogs;

inline const QString kCaption = QStringLiteral(" TALVENO v") + kProgramVersion;

struct ConsoleOptions {
    // The port opened at start (what the operator would choose from the menu).
    QString port = QStringLiteral("COM1");
    // The port of a simulated device started beside the console, opened
    // instead of `port` and listed as "Имитатор"; empty when there is none.
    std::string simulatorPort;
    // Where named ports are found, for names the system would map otherwise
    // (COM1 is /dev/ttyS0 on Linux). Empty in the program; tests point the
    // menu's ports at pseudo-terminals here.
    std::map<std::string, std::string> portPaths;
    // The serial ports the system has besides COM1..COM3, asked each time the
    // port menu opens (system names). Unset: Qt's list of the system's ports.
    PortDiscovery discoverPorts;
    // The load page's sound output; null: the system's. Tests hear nothing.
    MessagePlayer* player = nullptr;
    // Where the load page's file dialog opens and converted files go; empty:
    // the WAV folder.
    QString messageFolder;
    // How the console passes its fixed pauses: the link's, and the window's
    // own at a port change and on closing. Unset: it sleeps them.
    link::LinkPause pause;
    // The link worker's exchange cycle: the program's 50 ms. A test that is
    // not about the cycle's length runs a shorter one.
    int linkCycleMs = link::LinkCycle::kCycleMs;
    // The clock the waits for the device run on; unset: the steady clock.
    WaitClock waitClock;
};

class TMainForm : public QMainWindow, public ExchangeView {
public:
    TMainForm(UserDialogs& dialogs, const ConsoleOptions& options);
    ~TMainForm() override;

    // What the exchange reads and writes of the window.
    [[nodiscard]] bool grandPressed() const override;
    void showRemoteActive(bool active) override;
    void RefreshStatusPage() override;
    void SetStatusText(int panel, const std::string& text) override;
    void ShowStatusStale(bool stale) override;

    // Page handlers: each sets its own page flag and clears the other two.
    void pDebugEnter();
    void pLoadEnter();
    void pConfigEnter();
    // Asked before the operator changes page; refuses while btGrand is pressed.
    [[nodiscard]] bool PageControlChanging();

    void TmTimer();
    void mnPort1Click();
    void mnPort2Click();
    void mnPort3Click();
    void mnAboutClick();
    void mnExitClick();

    // For tests: the device session and what the window shows.
    [[nodiscard]] DeviceSession& session() { return *session_; }
    [[nodiscard]] ExchangeState& state() { return session_->state(); }
    [[nodiscard]] link::TKLCOM* klcom() { return session_->klcom(); }
    [[nodiscard]] TLoadForm& loadForm() { return *loadForm_; }
    [[nodiscard]] QDateTime lastClockTime() const { return lastClockTime_; }
    // A status bar panel's text as set; the port panel may show it shortened.
    [[nodiscard]] QString statusText(int panel) const;
    [[nodiscard]] QString shownStatusText(int panel) const;

protected:
    // FormClose.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu(const ConsoleOptions& options);
    // "Справка" > "Руководство" (F1).
    void showGuide();
    void buildStatusBar();
    void buildPages(const ConsoleOptions& options);
    void choosePort(const PortItem& item);
    PortItem& startItem(const ConsoleOptions& options);
    bool openPort(const PortItem& item);
    // Tells the operator why `refusal` stops what was asked, in a box that
    // does not hold a wait under way; false if nothing does.
    bool refused(Refusal refusal, const QString& busyText);
    void showOpenFailure();

    UserDialogs& dialogs_;
    link::LinkPause pause_;
    // The progress window: a window of its own, owned by this one so that it
    // stays above it.
    TLoadForm* loadForm_;

    PageControl* PageControl_ = nullptr;
    StatusPage* pDebug_ = nullptr;
    LoadPage* pLoad_ = nullptr;
    ConfigPage* pConfig_ = nullptr;
    QLabel* panels_[4] = {};
    QString panelTexts_[4];
    QTimer Tm_;
    PortMenu* ports_ = nullptr;
    QMenu* imageMenu_ = nullptr;  // "Образ устройства"
    DeviceImageMenu* deviceImage_ = nullptr;

    // "График..." and "Журнал обмена...": ended first in the destructor,
    // while the session they record from exists.
    std::unique_ptr<ServiceWindows> serviceWindows_;
    QPointer<GuideWindow> guide_;

    QDateTime lastClockTime_;
    std::uint16_t clockTicks_ = 0;
    bool closing_ = false;
    bool changingPort_ = false;

    // Declared last: destroyed first, while everything its link calls still
    // exists.
    std::unique_ptr<DeviceSession> session_;
};

}  // namespace talveno::console
