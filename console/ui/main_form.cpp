// SPDX-License-Identifier: MIT
#include "main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include "about_form.h"
#include "clock_text.h"
#include "config_page.h"
#include "device_image_menu.h"
#include "device_port.h"
#include "guide_window.h"
#include "klcom.h"
#include "load_form.h"
#include "load_page.h"
#include "page_control.h"
#include "port_hint.h"
#include "pumping.h"
#include "refusal_notice.h"
#include "service_windows.h"
#include "status_page.h"
#include "user_dialogs.h"

namespace talveno::console {

namespace {

// The main window builds its menu, its four-panel status bar and its three pages, then starts the
// device link, opens the start port and runs a 100 ms timer for the status-bar clock. It also
// serves as the exchange's view: the exchange reads the remote button from it and writes panel
// texts and the stale state to it. A port change and closing both first ask the session whether
// they are refused. Each then stops the timer and passes fixed pauses with events pumped in
// between, and disables the link before reopening the port or shutting the link down.
// changingPort_ and closing_ keep those two from overlapping.
constexpr int kClientWidth = 810;
constexpr int kClientHeight = 570;
// The port, the reply count, the link state and the clock. With the status
// bar's gaps they must fit the window's 810 pixels; the clock's width is what
// its text needs, the reply count and the link state need less than they had.
constexpr int kPanelWidths[4] = {200, 180, 250, 150};
// A port change passes three of these pauses (750 ms in all) through pause_, so tests can pass
// them without sleeping.
constexpr std::chrono::milliseconds kPortChangePause{250};

const QString kSimulatorName = QStringLiteral("Имитатор");
// OK after the link is enabled or replies come back live; down when enabling fails, a port does
// not open or replies go stale.
const QString kLinkOk = QStringLiteral("СВЯЗЬ - ОК");
const QString kLinkDown = QStringLiteral("СВЯЗЬ - НЕТ!");

// Passed to refused() as the box's text when an exchange under way refuses the action; the
// page-change check passes an empty one.
const QString kBusyPortChange = QStringLiteral(
    " Идёт обмен с устройством. \n\n Дождитесь его окончания и выберите порт снова. \n");
const QString kBusyClose = QStringLiteral(
    " Идёт обмен с устройством. \n\n Дождитесь его окончания и закройте программу снова. \n");

}  // namespace

// Members initialize in declaration order, so session_ is built last; pause_ falls back to
// sleeping when options.pause is unset.
TMainForm::TMainForm(UserDialogs& dialogs, const ConsoleOptions& options)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      pause_(options.pause ? options.pause : link::LinkPause(link::SleepPause)),
      loadForm_(new TLoadForm(this)),
      session_(std::make_unique<DeviceSession>(*this, options.waitClock)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kCaption);
    buildMenu(options);
    buildStatusBar();
    buildPages(options);
    // Created only after buildPages, because it works on the load and config pages and the page
    // control.
    deviceImage_ = new DeviceImageMenu(*imageMenu_, *session_, dialogs_, *PageControl_, *pLoad_,
                                       *pConfig_, *loadForm_);
    // The menu bar's height is added so that the client area keeps 810×570 whatever the menu font.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    // primaryScreen can be null when there is no screen; the window then stays where Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    Tm_.setObjectName(QStringLiteral("Tm"));
    // TmTimer acts on every tenth tick, so the clock changes about once a second.
    Tm_.setInterval(100);
    connect(&Tm_, &QTimer::timeout, this, &TMainForm::TmTimer);

    // The window's own start-up, in this order.
    lastClockTime_ = QDateTime();
    // Port names listed in portPaths open their mapped path, and the rest go through
    // SystemPortName; with {"COM1": "/dev/pts/3"}, COM1 opens /dev/pts/3 and COM2 opens
    // SystemPortName("COM2").
    session_->startLink(
        [paths = options.portPaths](const std::string& name) {
            const auto found = paths.find(name);
            return found != paths.end() ? found->second : link::SystemPortName(name);
        },
        pause_, options.linkCycleMs);
    // The menu marks the start port as current even if it then fails to open, so choosing it again
    // retries.
    PortItem& first = startItem(options);
    ports_->setCurrent(first.action);
    // A failed open is shown and marked "- ERROR", but start-up goes on: the timer, link enabling
    // and page setup still run.
    if (openPort(first)) {
        SetStatusText(kPortPanel, (first.display + QStringLiteral(" - OK")).toStdString());
    } else {
        showOpenFailure();
        SetStatusText(kPortPanel, (first.display + QStringLiteral(" - ERROR")).toStdString());
    }
    Tm_.start();
    // The link panel follows EnableLink's result alone, separately from whether the port opened.
    const bool linked = session_->klcom()->EnableLink(true);
    SetStatusText(kLinkPanel, (linked ? kLinkOk : kLinkDown).toStdString());
    pDebug_->trackTemperaturaChange();
    pDebug_->trackFuelChange();
    // Index 2 is the config page, the third tab added; pConfigEnter is also called directly so its
    // flag is set whatever the switch emitted.
    PageControl_->setCurrentIndex(2);
    pConfigEnter();
    pConfig_->ConfigToPage();
}

TMainForm::~TMainForm() {
    // The guide window has no parent, so it is deleted here; data() is null when it was never
    // opened or is already gone.
    delete guide_.data();
    serviceWindows_.reset();
    // A window that never went through FormClose (a test, a failed start)
    // still stops the link before its state goes.
    Tm_.stop();
    session_->shutDownLink();
}

void TMainForm::buildMenu(const ConsoleOptions& options) {
    // Every item has its letter (Alt+letter, then the letter), and F10 opens
    // the menu bar, as in any Windows program.
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Меню"));
    menu->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* portMenu = menu->addMenu(QStringLiteral("&Связь..."));
    portMenu->setObjectName(QStringLiteral("mnPort"));
    // Every port choice ends in choosePort: the callback given here and the three fixed items'
    // handlers below.
    ports_ = new PortMenu(portMenu, options.discoverPorts,
                          [this](const PortItem& item) { choosePort(item); });
    connect(ports_->fixedPort(0).action, &QAction::triggered, this, &TMainForm::mnPort1Click);
    connect(ports_->fixedPort(1).action, &QAction::triggered, this, &TMainForm::mnPort2Click);
    connect(ports_->fixedPort(2).action, &QAction::triggered, this, &TMainForm::mnPort3Click);

    // Built between the port submenu and the image submenu, so anything it adds to the menu falls
    // between them.
    serviceWindows_ = std::make_unique<ServiceWindows>(*menu, *this, *session_, dialogs_);
    // Filled once the pages it works on exist.
    imageMenu_ = menu->addMenu(QStringLiteral("Обр&аз устройства"));
    imageMenu_->setObjectName(QStringLiteral("mnImage"));
    QAction* about = menu->addAction(QStringLiteral("&О программе..."));
    about->setObjectName(QStringLiteral("mnAbout"));
    connect(about, &QAction::triggered, this, &TMainForm::mnAboutClick);
    menu->addSeparator();
    QAction* exit = menu->addAction(QStringLiteral("&Выход"));
    exit->setObjectName(QStringLiteral("mnExit"));
    connect(exit, &QAction::triggered, this, &TMainForm::mnExitClick);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Справка"));
    help->setObjectName(QStringLiteral("mnHelpMenu"));
    QAction* guide = help->addAction(QStringLiteral("&Руководство"));
    guide->setObjectName(QStringLiteral("mnGuide"));
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    // Application-wide so F1 also works while the guide or another top-level window has focus.
    guide->setShortcutContext(Qt::ApplicationShortcut);
    connect(guide, &QAction::triggered, this, &TMainForm::showGuide);

    auto* menuKey = new QAction(this);
    menuKey->setObjectName(QStringLiteral("mnMenuKey"));
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    addAction(menuKey);
    // F10 focuses the menu bar and highlights its first menu, the way a Windows program does.
    connect(menuKey, &QAction::triggered, this, [this] {
        QMenuBar* bar = menuBar();
        bar->setFocus(Qt::ShortcutFocusReason);
        bar->setActiveAction(bar->actions().constFirst());
    });
}

void TMainForm::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("stBar"));
    bar->setSizeGripEnabled(false);
    // The panels' widths are fixed; the clock's twelve blanks need the small
    // font the window was laid out for.
    QFont small = bar->font();
    small.setPointSize(7);
    bar->setFont(small);
    // Panel i takes width kPanelWidths[i] (780 pixels for all four); SetStatusText and the panel
    // constants index this same array.
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(bar);
        panels_[i]->setObjectName(QStringLiteral("stBarPanel%1").arg(i));
        panels_[i]->setFixedWidth(kPanelWidths[i]);
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panels_[i]);
    }
}

void TMainForm::buildPages(const ConsoleOptions& options) {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    PageControl_ = new PageControl(client);
    PageControl_->setObjectName(QStringLiteral("PageControl"));
    PageControl_->setGeometry(8, 6, 793, 539);
    pDebug_ = new StatusPage(PageControl_, session_->state());
    pLoad_ = new LoadPage(PageControl_, *session_, dialogs_, *loadForm_,
                          {options.player, options.messageFolder});
    pConfig_ = new ConfigPage(PageControl_, *session_, dialogs_, lastClockTime_);
    PageControl_->addTab(pDebug_, QStringLiteral("       Отладка     "));
    PageControl_->addTab(pLoad_, QStringLiteral("       Загрузка      "));
    PageControl_->addTab(pConfig_, QStringLiteral("       Конфигурация      "));
    // Asked before the operator switches tabs; a refusal from the session keeps the current tab.
    PageControl_->setChangingGuard([this] { return PageControlChanging(); });
    // The indices follow the addTab order: 0 status, 1 load, 2 config.
    connect(PageControl_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0) {
            pDebugEnter();
        } else if (index == 1) {
            pLoadEnter();
        } else if (index == 2) {
            pConfigEnter();
        }
    });
}

PortItem& TMainForm::startItem(const ConsoleOptions& options) {
    // A simulator overrides options.port, which is then not even looked up.
    if (!options.simulatorPort.empty()) {
        return ports_->addItem(kSimulatorName, options.simulatorPort,
                               QStringLiteral("mnSimulator"));
    }
    // An unlisted start port becomes a new item whose display and system names are both
    // options.port.
    if (PortItem* listed = ports_->findFixed(options.port)) {
        return *listed;
    }
    // A port named at start that the menu does not list stays in it.
    return ports_->addItem(options.port, options.port.toStdString(), QStringLiteral("mnStartPort"));
}

bool TMainForm::openPort(const PortItem& item) {
    return session_->klcom()->Open(item.systemName, link::kDeviceBaudRate);
}

void TMainForm::showOpenFailure() {
    const link::TKLCOM& link = *session_->klcom();
    // The link's last error is the box's text, and PortFailureDetail turns its detail into the
    // box's details.
    dialogs_.showMessage(QStringLiteral("TALVENO"), QString::fromStdString(link.LastError()),
                         BoxIcon::None, PortFailureDetail(link.LastErrorDetail()));
}

void TMainForm::mnPort1Click() {
    choosePort(ports_->fixedPort(0));
}

void TMainForm::mnPort2Click() {
    choosePort(ports_->fixedPort(1));
}

void TMainForm::mnPort3Click() {
    choosePort(ports_->fixedPort(2));
}

void TMainForm::choosePort(const PortItem& chosen) {
    // The port in use again: nothing to do, unless it failed to open or its
    // device stopped answering (an adapter pulled and plugged in again): then
    // it is opened anew.
    if (ports_->isCurrent(chosen) && session_->klcom() != nullptr && session_->klcom()->isOpen() &&
        !session_->statusStale()) {
        ports_->keepCurrent();
        return;
    }
    // No link object means nothing to reopen; a change already under way or a close in progress
    // also makes this choice a no-op.
    if (changingPort_ || closing_ || session_->klcom() == nullptr) {
        ports_->keepCurrent();  // one change at a time
        return;
    }
    if (refused(session_->refusal(Interruption::PortChange), kBusyPortChange)) {
        ports_->keepCurrent();
        return;
    }
    // Works on a copy from here on, since events are pumped below while `chosen` still refers into
    // the menu.
    const PortItem item = chosen;
    changingPort_ = true;
    ports_->setChanging(true);
    // Held until choosePort returns, through both the success and the failure path.
    DeviceSession::BusyScope busy(*session_);
    link::TKLCOM& link = *session_->klcom();

    // Stops the clock, then waits 500 ms with events pumped, disables the link and waits 250 ms
    // more before the port is reopened.
    Tm_.stop();
    PumpEvents();
    pause_(kPortChangePause);
    PumpEvents();
    PumpEvents();
    pause_(kPortChangePause);
    PumpEvents();
    (void)link.EnableLink(false);
    PumpEvents();
    pause_(kPortChangePause);
    PumpEvents();

    // As at start, the new port becomes current even if it fails to open.
    ports_->setCurrent(item.action);
    if (openPort(item)) {
        // The link panel says OK before the link is enabled, and EnableLink's result is not
        // checked here.
        session_->restartStatusWatch();
        SetStatusText(kPortPanel, (item.display + QStringLiteral(" - OK")).toStdString());
        SetStatusText(kLinkPanel, kLinkOk.toStdString());
        (void)link.EnableLink(true);
    } else {
        showOpenFailure();
        SetStatusText(kPortPanel, (item.display + QStringLiteral(" - ERROR")).toStdString());
        SetStatusText(kLinkPanel, kLinkDown.toStdString());
    }
    // Both paths restart the timer and clear the change flags, changingPort_ last.
    Tm_.start();
    ports_->setChanging(false);
    changingPort_ = false;
}

void TMainForm::mnAboutClick() {
    TFormAbout about(this);
    about.exec();
}

void TMainForm::showGuide() {
    // QPointer goes null once the guide window is destroyed, so a new one is made; otherwise the
    // same window is brought to the front.
    if (guide_ == nullptr) {
        // A window of its own, which the main window may cover; ended with
        // it.
        guide_ = new GuideWindow(nullptr);
    }
    guide_->show();
    guide_->raise();
    guide_->activateWindow();
}

void TMainForm::mnExitClick() {
    close();
}

bool TMainForm::grandPressed() const {
    return pDebug_->btGrand->isChecked();
}

void TMainForm::showRemoteActive(bool active) {
    pDebug_->shapeGrand->setBrushColor(active ? clLime : clSilver);
}

void TMainForm::RefreshStatusPage() {
    pDebug_->RefreshStatusPage();
}

void TMainForm::SetStatusText(int panel, const std::string& text) {
    // Out-of-range panel numbers are ignored, so the exchange cannot write outside the four
    // panels.
    if (panel < 0 || panel >= 4) {
        return;
    }
    // The full text is kept here; statusText returns it, while shownStatusText returns what the
    // label shows, which may be shortened.
    panelTexts_[panel] = QString::fromStdString(text);
    QLabel* label = panels_[panel];
    if (panel != kPortPanel) {
        label->setText(panelTexts_[panel]);
        return;
    }
    // A long port name (/dev/serial/by-id/...) is cut in its middle so that
    // its state stays in sight; the whole name is the tooltip.
    const QString& whole = panelTexts_[panel];
    // Split at the last " - ", so "/dev/serial/by-id/usb-X - OK" gives the name
    // "/dev/serial/by-id/usb-X" and the state " - OK"; without it the whole text is the name.
    const qsizetype cut = whole.lastIndexOf(QStringLiteral(" - "));
    const QString name = cut >= 0 ? whole.left(cut) : whole;
    const QString state = cut >= 0 ? whole.mid(cut) : QString();
    const QFontMetrics metrics(label->font());
    // Room for the name is the label's inner width less its margins, 6 pixels and the state's own
    // width, so the state is never elided.
    const int room =
        label->contentsRect().width() - 2 * label->margin() - 6 - metrics.horizontalAdvance(state);
    label->setText(metrics.elidedText(name, Qt::ElideMiddle, room) + state);
    label->setToolTip(name);
}

void TMainForm::ShowStatusStale(bool stale) {
    if (stale) {
        // Only going stale touches the page; going live leaves it to the reply being shown.
        pDebug_->ShowNoData();
    }
    // Back to live: the reply has just been shown.
    SetStatusText(kLinkPanel, (stale ? kLinkDown : kLinkOk).toStdString());
}

QString TMainForm::statusText(int panel) const {
    return panel >= 0 && panel < 4 ? panelTexts_[panel] : QString();
}

QString TMainForm::shownStatusText(int panel) const {
    return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString();
}

void TMainForm::pDebugEnter() {
    // Exactly one page flag is set at a time; each of the three handlers writes all three.
    session_->state().flags.onStatusPage = 1;
    session_->state().flags.onLoadPage = 0;
    session_->state().flags.onConfigPage = 0;
}

void TMainForm::pLoadEnter() {
    session_->state().flags.onStatusPage = 0;
    session_->state().flags.onLoadPage = 1;
    session_->state().flags.onConfigPage = 0;
}

void TMainForm::pConfigEnter() {
    session_->state().flags.onStatusPage = 0;
    session_->state().flags.onLoadPage = 0;
    session_->state().flags.onConfigPage = 1;
}

bool TMainForm::refused(Refusal refusal, const QString& busyText) {
    return ShowRefusal(dialogs_, this, refusal, busyText);
}

bool TMainForm::PageControlChanging() {
    return !refused(session_->refusal(Interruption::PageChange), {});
}

void TMainForm::TmTimer() {
    // lastClockTime_ is refreshed once every ten ticks, together with the clock panel.
    ++clockTicks_;
    if (clockTicks_ >= 10) {
        clockTicks_ = 0;
        lastClockTime_ = QDateTime::currentDateTime();
        SetStatusText(kClockPanel,
                      ClockText(lastClockTime_, SeparatorsOf(QLocale::system())).toStdString());
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // closing_ is never cleared, so the window goes through one close at most.
    if (closing_) {
        event->ignore();  // a close asked again while the first one runs
        return;
    }
    // A handler below us may wait for the device: tearing the link down
    // under it would pull its state away.
    if (refused(session_->refusal(Interruption::Close), kBusyClose)) {
        event->ignore();
        return;
    }
    closing_ = true;
    // Disabled so the operator cannot start anything on a page during the shutdown.
    PageControl_->setEnabled(false);
    Tm_.stop();
    // 300 ms with events pumped before the link is disabled, then 200 ms after it, before the link
    // is shut down.
    for (int i = 0; i < 2; ++i) {
        pause_(std::chrono::milliseconds(100));
        PumpEvents();
    }
    for (int i = 0; i < 2; ++i) {
        pause_(std::chrono::milliseconds(50));
        PumpEvents();
    }
    (void)session_->klcom()->EnableLink(false);
    for (int i = 0; i < 4; ++i) {
        pause_(std::chrono::milliseconds(50));
        PumpEvents();
    }
    session_->shutDownLink();
    // The progress window is owned by this one, so it is hidden here with the main window.
    loadForm_->hide();
    event->accept();
}

}  // namespace talveno::console
