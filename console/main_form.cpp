/*
 * Builds the console's fixed-size main window: a port menu, four status-bar panels and three
 * device pages, all working through one DeviceSession that owns the link. The constructor opens
 * the start port, enables the link and starts a 100 ms timer that drives the clock panel. A port
 * change and a close follow the same steps: ask the session whether the interruption is refused,
 * stop the timer, let pending events run through timed pauses, disable the link, then reopen or
 * shut down. The changingPort_ and closing_ flags keep these from overlapping, and currentPort_
 * names the ticked menu item.
 */
#include "main_form.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSerialPortInfo>
#include <QStatusBar>

#include "about_form.h"
#include "builtin_simulator.h"
#include "clock_text.h"
#include "config_page.h"
#include "klcom.h"
#include "load_form.h"
#include "load_page.h"
#include "page_control.h"
#include "port_hint.h"
#include "pumping.h"
#include "status_page.h"
#include "user_dialogs.h"

namespace talveno::console {

namespace {

constexpr std::int32_t kBaudRate = 57600;
constexpr int kClientWidth = 810;
constexpr int kClientHeight = 570;
// Widths of status panels 0 to 3; SetStatusText and statusText ignore any other index.
constexpr int kPanelWidths[4] = {200, 200, 265, 150};
constexpr int kPortChangePauseMs = 250;

const QString kSimulatorName = QStringLiteral("Имитатор");
const QString kRemoteControlWarning =
    QStringLiteral(" Внимание! \n\n Отмени УДАЛЕННОЕ УПРАВЛЕНИЕ! \n");
const QString kLinkOk = QStringLiteral("СВЯЗЬ - ОК");
const QString kLinkDown = QStringLiteral("СВЯЗЬ - НЕТ!");

// The three menu ports; on POSIX the link maps them to /dev/ttyS0..2.
const char* const kFixedPortNames[3] = {"COM1", "COM2", "COM3"};

// A port counts as fixed when its system location equals the path the link maps a fixed name to,
// or when its name is that fixed name, so the discovered list never repeats those three.
bool IsFixedPort(const QSerialPortInfo& info) {
    for (const char* name : kFixedPortNames) {
        if (QString::fromStdString(link::SystemPortName(name)) == info.systemLocation() ||
            info.portName() == QLatin1String(name)) {
            return true;
        }
    }
    return false;
}

// The default discovery, used when the options give none: the system locations of every available
// port except the fixed ones.
std::vector<QString> SystemSerialPorts() {
    std::vector<QString> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (!IsFixedPort(info)) {
            names.push_back(info.systemLocation());
        }
    }
    return names;
}

const QString kBusyPortChange = QStringLiteral(
    " Идёт обмен с устройством. \n\n Дождитесь его окончания и выберите порт снова. \n");
const QString kBusyClose = QStringLiteral(
    " Идёт обмен с устройством. \n\n Дождитесь его окончания и закройте программу снова. \n");

}  // namespace

// discoverPorts_ falls back to SystemSerialPorts when the options carry no discovery function.
TMainForm::TMainForm(UserDialogs& dialogs, const ConsoleOptions& options)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      discoverPorts_(options.discoverPorts ? options.discoverPorts : SystemSerialPorts),
      loadForm_(std::make_unique<TLoadForm>()),
      session_(std::make_unique<DeviceSession>(*this)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kCaption);
    buildMenu();
    buildStatusBar();
    buildPages();
    // The fixed size is the client area plus the menu bar's height, so the pages keep their 810 by
    // 570 layout.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    Tm_.setObjectName(QStringLiteral("Tm"));
    // Ticks every 100 ms; TmTimer redraws the clock on every tenth tick, about once a second.
    Tm_.setInterval(100);
    connect(&Tm_, &QTimer::timeout, this, &TMainForm::TmTimer);

    if (options.simulator) {
        QString why;
        simulator_ = BuiltInSimulator::Start(why);
        // A simulator that fails to start is reported, but start-up goes on; startItem then uses
        // the port named in the options instead.
        if (!simulator_) {
            dialogs_.showMessage(QStringLiteral("TALVENO"), QStringLiteral("Имитатор не запущен."),
                                 BoxIcon::Error, why);
        }
    }

    // The window's own start-up, in this order.
    lastClockTime_ = QDateTime();
    // A port name is looked up in the options' portPaths first, and any name not there goes
    // through SystemPortName.
    session_->startLink([paths = options.portPaths](const std::string& name) {
        const auto found = paths.find(name);
        return found != paths.end() ? found->second : link::SystemPortName(name);
    });
    PortItem& first = startItem(options);
    currentPort_ = first.action;
    first.action->setChecked(true);
    // A failed open is reported and marked ERROR, but the timer still starts and the link is still
    // enabled, so the operator can pick another port from the menu.
    if (openPort(first)) {
        SetStatusText(kPortPanel, (first.display + QStringLiteral(" - OK")).toStdString());
    } else {
        showOpenFailure();
        SetStatusText(kPortPanel, (first.display + QStringLiteral(" - ERROR")).toStdString());
    }
    Tm_.start();
    // The link panel reports whether enabling the link succeeded, apart from how the port open
    // went.
    const bool linked = session_->klcom()->EnableLink(true);
    SetStatusText(kLinkPanel, (linked ? kLinkOk : kLinkDown).toStdString());
    pDebug_->trackTemperaturaChange();
    pDebug_->trackFuelChange();
    // Opens on the third tab. pConfigEnter is also called directly, so the page flags name the
    // configuration page whatever the tab signal does; ConfigToPage then fills the page.
    PageControl_->setCurrentIndex(2);
    pConfigEnter();
    pConfig_->ConfigToPage();
}

TMainForm::~TMainForm() {
    // A window that never went through FormClose (a test, a failed start)
    // still stops the link before its state goes.
    Tm_.stop();
    session_->shutDownLink();
}

void TMainForm::buildMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Меню"));
    menu->setObjectName(QStringLiteral("MainMenu1"));
    portMenu_ = menu->addMenu(QStringLiteral("Связь..."));
    portMenu_->setObjectName(QStringLiteral("mnPort"));
    // Exclusive: ticking one port unticks the rest, so a refused choice must tick currentPort_
    // again.
    portGroup_ = new QActionGroup(this);
    portGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);

    const char* objectNames[3] = {"mnPort1", "mnPort2", "mnPort3"};
    for (int i = 0; i < 3; ++i) {
        QAction* action = portMenu_->addAction(QString::fromLatin1(kFixedPortNames[i]));
        action->setObjectName(QString::fromLatin1(objectNames[i]));
        action->setCheckable(true);
        portGroup_->addAction(action);
        // Each item keeps its action, the text shown and the name handed to the link. The first
        // three entries are the fixed ports, which the three click handlers reach by index.
        fixedPorts_.push_back(
            {action, QString::fromLatin1(kFixedPortNames[i]), kFixedPortNames[i]});
    }
    connect(fixedPorts_[0].action, &QAction::triggered, this, &TMainForm::mnPort1Click);
    connect(fixedPorts_[1].action, &QAction::triggered, this, &TMainForm::mnPort2Click);
    connect(fixedPorts_[2].action, &QAction::triggered, this, &TMainForm::mnPort3Click);
    // Items added at start are inserted before this separator; discovered ports are appended after
    // it.
    otherPortsSeparator_ = portMenu_->addSeparator();
    // The discovered ports are rebuilt every time the port menu opens.
    connect(portMenu_, &QMenu::aboutToShow, this, &TMainForm::refreshOtherPorts);

    QAction* about = menu->addAction(QStringLiteral("О программе..."));
    about->setObjectName(QStringLiteral("mnAbout"));
    connect(about, &QAction::triggered, this, &TMainForm::mnAboutClick);
    menu->addSeparator();
    QAction* exit = menu->addAction(QStringLiteral("Выход"));
    exit->setObjectName(QStringLiteral("mnExit"));
    connect(exit, &QAction::triggered, this, &TMainForm::mnExitClick);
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
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(bar);
        panels_[i]->setObjectName(QStringLiteral("stBarPanel%1").arg(i));
        panels_[i]->setFixedWidth(kPanelWidths[i]);
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panels_[i]);
    }
}

void TMainForm::buildPages() {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    PageControl_ = new PageControl(client);
    PageControl_->setObjectName(QStringLiteral("PageControl"));
    PageControl_->setGeometry(8, 6, 793, 539);
    pDebug_ = new StatusPage(PageControl_, session_->state());
    pLoad_ = new LoadPage(PageControl_, *session_, dialogs_, *loadForm_);
    pConfig_ = new ConfigPage(PageControl_, *session_, dialogs_, lastClockTime_);
    PageControl_->addTab(pDebug_, QStringLiteral("       Отладка     "));
    PageControl_->addTab(pLoad_, QStringLiteral("       Загрузка      "));
    PageControl_->addTab(pConfig_, QStringLiteral("       Конфигурация      "));
    PageControl_->setChangingGuard([this] { return PageControlChanging(); });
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

TMainForm::PortItem& TMainForm::startItem(const ConsoleOptions& options) {
    // The item to open first is the simulator item when one runs, else the fixed item whose text
    // equals options.port, else a new item for that name. The simulator item follows the three
    // fixed ones, which is why its handler uses index 3.
    if (options.simulator && simulator_) {
        QAction* action = new QAction(kSimulatorName, this);
        action->setObjectName(QStringLiteral("mnSimulator"));
        action->setCheckable(true);
        portGroup_->addAction(action);
        portMenu_->insertAction(otherPortsSeparator_, action);
        fixedPorts_.push_back({action, kSimulatorName, simulator_->portPath()});
        connect(action, &QAction::triggered, this, [this] { choosePort(fixedPorts_[3]); });
        return fixedPorts_.back();
    }
    for (auto& item : fixedPorts_) {
        if (item.display == options.port) {
            return item;
        }
    }
    // A port named at start that the menu does not list stays in it.
    QAction* action = new QAction(options.port, this);
    action->setObjectName(QStringLiteral("mnStartPort"));
    action->setCheckable(true);
    portGroup_->addAction(action);
    portMenu_->insertAction(otherPortsSeparator_, action);
    fixedPorts_.push_back({action, options.port, options.port.toStdString()});
    const std::size_t index = fixedPorts_.size() - 1;
    // Captures the index, not a reference, since a later push_back may move the vector's items.
    connect(action, &QAction::triggered, this, [this, index] { choosePort(fixedPorts_[index]); });
    return fixedPorts_.back();
}

// Drops every discovered item except the one in use, then adds an item for each discovered name
// that neither list already shows.
void TMainForm::refreshOtherPorts() {
    if (changingPort_) {
        // The port being changed to may be one of these: its action must
        // live until the change is done.
        return;
    }
    for (auto& item : otherPorts_) {
        if (item.action == currentPort_) {
            continue;  // the port in use stays listed and ticked
        }
        // Deleting the action also removes it from the menu; the null marks the entry for erase_if
        // below.
        portGroup_->removeAction(item.action);
        delete item.action;
        item.action = nullptr;
    }
    std::erase_if(otherPorts_, [](const PortItem& item) { return item.action == nullptr; });

    for (const QString& name : discoverPorts_()) {
        const bool listed =
            std::any_of(otherPorts_.begin(), otherPorts_.end(),
                        [&](const PortItem& item) { return item.display == name; }) ||
            std::any_of(fixedPorts_.begin(), fixedPorts_.end(),
                        [&](const PortItem& item) { return item.display == name; });
        if (listed) {
            continue;
        }
        QAction* action = portMenu_->addAction(name);
        action->setCheckable(true);
        portGroup_->addAction(action);
        otherPorts_.push_back({action, name, name.toStdString()});
        // The item is looked up by its action when clicked, because otherPorts_ is rebuilt and its
        // entries move; an action that is no longer listed does nothing.
        connect(action, &QAction::triggered, this, [this, action] {
            if (PortItem* item = findItem(action)) {
                choosePort(*item);
            }
        });
    }
}

TMainForm::PortItem* TMainForm::findItem(QAction* action) {
    for (auto* list : {&fixedPorts_, &otherPorts_}) {
        for (auto& item : *list) {
            if (item.action == action) {
                return &item;
            }
        }
    }
    return nullptr;
}

// The link gets systemName, which the resolver given to startLink may map to a path; the baud rate
// is always 57600.
bool TMainForm::openPort(const PortItem& item) {
    return session_->klcom()->Open(item.systemName, kBaudRate);
}

void TMainForm::showOpenFailure() {
    const link::TKLCOM& link = *session_->klcom();
    dialogs_.showMessage(QStringLiteral("TALVENO"), QString::fromStdString(link.LastError()),
                         BoxIcon::None, PortFailureDetail(link.LastErrorDetail()));
}

void TMainForm::mnPort1Click() {
    choosePort(fixedPorts_[0]);
}

void TMainForm::mnPort2Click() {
    choosePort(fixedPorts_[1]);
}

void TMainForm::mnPort3Click() {
    choosePort(fixedPorts_[2]);
}

void TMainForm::choosePort(const PortItem& chosen) {
    // Choosing the port already in use only keeps it ticked.
    if (chosen.action == currentPort_) {
        chosen.action->setChecked(true);
        return;
    }
    const auto keepCurrent = [this] {
        // The group already ticked the chosen item: undo that.
        if (currentPort_ != nullptr) {
            currentPort_->setChecked(true);
        }
    };
    // Refused while another change or a close is running, or when there is no link; the earlier
    // tick is put back.
    if (changingPort_ || closing_ || session_->klcom() == nullptr) {
        keepCurrent();  // one change at a time
        return;
    }
    // The session decides whether a port change may interrupt it now; a refusal shows either the
    // remote-control warning or the busy text.
    if (refused(session_->refusal(Interruption::PortChange), kBusyPortChange)) {
        keepCurrent();
        return;
    }
    // A copy: the port lists may change while events are pumped.
    const PortItem item = chosen;
    changingPort_ = true;
    // Held until choosePort returns.
    DeviceSession::BusyScope busy(*session_);
    link::TKLCOM& link = *session_->klcom();

    // Stops polling, then lets queued events run through 500 ms of pauses before the link is
    // disabled, plus 250 ms more after, before the new port is opened.
    Tm_.stop();
    PumpEvents();
    SleepPlain(kPortChangePauseMs);
    PumpEvents();
    PumpEvents();
    SleepPlain(kPortChangePauseMs);
    PumpEvents();
    (void)link.EnableLink(false);
    PumpEvents();
    SleepPlain(kPortChangePauseMs);
    PumpEvents();

    // The chosen item becomes current before the open, so it stays ticked even if the open fails.
    currentPort_ = item.action;
    item.action->setChecked(true);
    if (openPort(item)) {
        // Only a successful open restarts the status watch and enables the link again; after a
        // failure the link stays disabled.
        session_->restartStatusWatch();
        SetStatusText(kPortPanel, (item.display + QStringLiteral(" - OK")).toStdString());
        SetStatusText(kLinkPanel, kLinkOk.toStdString());
        (void)link.EnableLink(true);
    } else {
        showOpenFailure();
        SetStatusText(kPortPanel, (item.display + QStringLiteral(" - ERROR")).toStdString());
        SetStatusText(kLinkPanel, kLinkDown.toStdString());
    }
    // The timer restarts in either case. changingPort_ is cleared last, so refreshOtherPorts
    // leaves the menu alone until this point.
    Tm_.start();
    changingPort_ = false;
}

void TMainForm::mnAboutClick() {
    TFormAbout about(this);
    about.exec();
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

// An index outside 0 to 3 is ignored rather than reaching panels_.
void TMainForm::SetStatusText(int panel, const std::string& text) {
    if (panel >= 0 && panel < 4) {
        panels_[panel]->setText(QString::fromStdString(text));
    }
}

// Only the stale case touches the status page; both cases set the link panel.
void TMainForm::ShowStatusStale(bool stale) {
    if (stale) {
        pDebug_->ShowNoData();
    }
    // Back to live: the reply has just been shown.
    SetStatusText(kLinkPanel, (stale ? kLinkDown : kLinkOk).toStdString());
}

// Gives an empty string for an index outside 0 to 3.
QString TMainForm::statusText(int panel) const {
    return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString();
}

// Each page entry sets exactly one of the three page flags in the session's state.
void TMainForm::pDebugEnter() {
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

void TMainForm::showRemoteControlWarning() {
    dialogs_.showMessage(QStringLiteral("Confirm"), kRemoteControlWarning, BoxIcon::Question);
}

// Turns the session's answer into a dialog: None allows the action, RemoteControl shows the
// remote-control warning, and Busy shows busyText. Any other value refuses without showing a
// dialog.
bool TMainForm::refused(Refusal refusal, const QString& busyText) {
    switch (refusal) {
        case Refusal::None:
            return false;
        case Refusal::RemoteControl:
            showRemoteControlWarning();
            return true;
        case Refusal::Busy:
            dialogs_.showMessage(QStringLiteral("WARNING..."), busyText, BoxIcon::Warning);
            return true;
    }
    return true;
}

// The tab change goes ahead only when the session does not refuse it; no busy text is passed here.
bool TMainForm::PageControlChanging() {
    return !refused(session_->refusal(Interruption::PageChange), {});
}

// Counts 100 ms ticks; on the tenth it updates lastClockTime_, which the config page was given,
// and the clock panel.
void TMainForm::TmTimer() {
    ++clockTicks_;
    if (clockTicks_ >= 10) {
        clockTicks_ = 0;
        lastClockTime_ = QDateTime::currentDateTime();
        SetStatusText(kClockPanel,
                      ClockText(lastClockTime_, SeparatorsOf(QLocale::system())).toStdString());
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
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
    // From here on a second close is ignored, and the pages take no more input during teardown.
    closing_ = true;
    PageControl_->setEnabled(false);
    Tm_.stop();
    // 300 ms of pauses with events pumped before the link is disabled, then 200 ms more before the
    // session shuts the link down.
    for (int i = 0; i < 2; ++i) {
        SleepPlain(100);
        PumpEvents();
    }
    for (int i = 0; i < 2; ++i) {
        SleepPlain(50);
        PumpEvents();
    }
    (void)session_->klcom()->EnableLink(false);
    for (int i = 0; i < 4; ++i) {
        SleepPlain(50);
        PumpEvents();
    }
    session_->shutDownLink();
    // The load form is a separate window, so it is hidden before the close is accepted.
    loadForm_->hide();
    event->accept();
}

}  // namespace talveno::console
