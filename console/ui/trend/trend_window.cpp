// SPDX-License-Identifier: MIT
#include "trend_window.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "device_session.h"
#include "status_page.h"
#include "trend_plot.h"
#include "user_dialogs.h"
#include "whole_file.h"

namespace talveno::console {

namespace {

// The period of the refresh timer, started in showEvent and stopped in hideEvent: 1000 / 250 = 4
// refreshes a second.
constexpr int kRefreshMs = 250;
// Hours, minutes, seconds and milliseconds, such as 14:03:07.250. Both the history table and the
// CSV use it, so a row and a CSV line for the same moment read the same.
const QString kTimeFormat = QStringLiteral("HH:mm:ss.zzz");
// The '&' marks the Alt shortcut letter. The pause text shows while the window runs, and the
// resume text shows while it is paused.
const QString kPauseText = QStringLiteral("&Пауза");
const QString kResumeText = QStringLiteral("&Продолжить");

// The flags leave out Qt::ItemIsEditable, so a history cell can be selected and copied but not
// typed over. Once setItem is called, the table owns the item.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

// folder_ starts at the home folder. Each save then moves it to the folder of the file last
// chosen.
TrendWindow::TrendWindow(DeviceSession& session, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), dialogs_(dialogs), folder_(QDir::homePath()) {
    setObjectName(QStringLiteral("TrendForm"));
    setWindowTitle(QStringLiteral("График"));
    // The console ends with its main window, whether this one is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(800, 640);

    plot = new TrendPlot(this);
    btPause = new QPushButton(kPauseText, this);
    btPause->setObjectName(QStringLiteral("btPause"));
    btPause->setCheckable(true);
    btSaveCsv = new QPushButton(QStringLiteral("&Сохранить CSV..."), this);
    btSaveCsv->setObjectName(QStringLiteral("btSaveCsv"));
    history = new QTableWidget(0, 4, this);
    history->setObjectName(QStringLiteral("tbHistory"));
    history->setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Вход"),
                                        QStringLiteral("Что"), QStringLiteral("Было → стало")});
    history->verticalHeader()->hide();
    history->horizontalHeader()->setStretchLastSection(true);
    history->setColumnWidth(0, 110);
    history->setColumnWidth(1, 200);
    history->setColumnWidth(2, 100);
    history->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btPause);
    buttons->addWidget(btSaveCsv);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    // Stretch factors 3 and 2: of the spare height, the plot gets three fifths and the history two
    // fifths.
    layout->addWidget(plot, 3);
    layout->addLayout(buttons);
    layout->addWidget(history, 2);

    // On pause, refresh returns at once, so nothing changes. On resume, refresh brings in at once
    // everything recorded during the pause.
    connect(btPause, &QPushButton::toggled, this, [this](bool paused) {
        // Held down while paused, and saying what a press does now.
        btPause->setText(paused ? kResumeText : kPauseText);
        refresh();
    });
    connect(btSaveCsv, &QPushButton::clicked, this, &TrendWindow::saveCsv);
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &TrendWindow::refresh);
    // One reading of the wall clock for all times shown: the rows of one
    // sample share one time, and newer rows never read earlier.
    clockStart_ = session_.waits().now();
    wallStart_ = QDateTime::currentDateTime();
}

TrendWindow::~TrendWindow() {
    // showEvent hands the session the address of record_. Clearing it here keeps the session from
    // being left with a record that goes away with this window.
    session_.setTrendRecord(nullptr);
}

void TrendWindow::showEvent(QShowEvent* event) {
    // The record is attached only while the window is shown. The immediate refresh fills the plot
    // without waiting 250 ms for the first tick.
    session_.setTrendRecord(&record_);
    timer_.start();
    refresh();
    QWidget::showEvent(event);
}

void TrendWindow::hideEvent(QHideEvent* event) {
    // The record is detached before it is interrupted, and the timer stops, so a hidden window
    // neither records nor redraws.
    session_.setTrendRecord(nullptr);
    record_.interrupt();
    timer_.stop();
    QWidget::hideEvent(event);
}

QDateTime TrendWindow::wallTime(TrendMillis at) const {
    // Example: clockStart_ = 10000 ms, wallStart_ = 12:00:00.000, at = 12500 ms → 12:00:02.500.
    return wallStart_.addMSecs((at - clockStart_).count());
}

void TrendWindow::refresh() {
    // The record stays attached while paused and keeps recording. shownChanges_ does not move, so
    // the changes that came during the pause are listed on resume.
    if (btPause->isChecked()) {
        return;
    }
    const TrendMillis now = session_.waits().now();
    // Status replies come only while the status page asks for them, and the
    // device answers.
    const bool live = session_.state().flags.onStatusPage != 0 && !session_.statusStale();
    // The thresholds the configuration page holds now, as typed there.
    plot->setData(record_.window(now), now, session_.pageThresholds(), live);
    addChangeRows();
}

void TrendWindow::addChangeRows() {
    const Ring<ChangeRow>& changes = record_.changes();
    // changeCount() counts every change so far, and the ring keeps only the last changes.size() of
    // them. Example: changeCount 105, shownChanges_ 90, ring of 10 → fresh = min(15, 10) = 10. The
    // 5 changes that left the ring are never listed.
    const auto fresh = static_cast<std::size_t>(
        std::min<std::uint64_t>(record_.changeCount() - shownChanges_, changes.size()));
    shownChanges_ = record_.changeCount();
    // Oldest of the new rows first, each on top: the newest ends first.
    for (std::size_t k = changes.size() - fresh; k < changes.size(); ++k) {
        const ChangeRow& change = changes[k];
        history->insertRow(0);
        history->setItem(0, 0, Cell(wallTime(change.at).toString(kTimeFormat)));
        history->setItem(0, 1, Cell(SensorName(change.input)));
        history->setItem(0, 2,
                         Cell(change.kind == ChangeKind::State ? QStringLiteral("состояние")
                                                               : QStringLiteral("счётчик")));
        history->setItem(0, 3, Cell(QStringLiteral("%1 → %2").arg(change.from).arg(change.to)));
    }
    // Rows are trimmed from the bottom, where the oldest are, until at most kChangeRowCap remain.
    while (history->rowCount() > static_cast<int>(kChangeRowCap)) {
        history->removeRow(history->rowCount() - 1);
    }
}

void TrendWindow::saveCsv() {
    const QString path =
        dialogs_.saveFileName({QStringLiteral("Сохранить данные графика"), folder_,
                               QStringLiteral("CSV (*.csv)"), QStringLiteral("csv")});
    // An empty path means the dialog was cancelled, and then nothing is written and folder_ keeps
    // its value.
    if (path.isEmpty()) {
        return;
    }
    folder_ = QFileInfo(path).absolutePath();
    std::string text = TrendCsvHeader();
    // It writes the plot's samples, which freeze during a pause, so the file holds what is on
    // screen. SaveWholeFileOrTell reports a failure itself.
    for (const TrendSample& sample : plot->samples()) {
        text += TrendCsvLine(wallTime(sample.at).toString(kTimeFormat).toStdString(), sample);
    }
    (void)SaveWholeFileOrTell(dialogs_, path,
                              QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace talveno::console
