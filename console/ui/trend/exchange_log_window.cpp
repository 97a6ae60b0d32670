// SPDX-License-Identifier: MIT
#include "exchange_log_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

#include "device_session.h"
#include "frame_log_model.h"
#include "user_dialogs.h"
#include "whole_file.h"

namespace talveno::console {

namespace {

// Frames logged between ticks wait in the log and enter the table together on the next tick.
constexpr int kRefreshMs = 250;

// Converts using the string's size, so the whole std::string becomes the QString, including any
// zero bytes.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ExchangeLogWindow::ExchangeLogWindow(DeviceSession& session, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), dialogs_(dialogs), folder_(QDir::homePath()) {
    setObjectName(QStringLiteral("ExchangeLogForm"));
    setWindowTitle(QStringLiteral("Журнал обмена"));
    // Closing this window alone does not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(1120, 560);
    // Starts the log afresh at the session's current time; the Time column counts each frame from
    // log_.start().
    log_.clear(session_.waits().now());
    // The model keeps a reference to log_ and reads its ring directly; as a child object it is
    // deleted with this widget.
    model_ = new FrameLogModel(log_, this);

    // Made in the order Tab goes through them: the filter, the table, the
    // buttons.
    cbFilter = new QComboBox(this);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    // The first item carries kAllCommands; noteCommands appends one item for each new command,
    // with the command number as its data.
    cbFilter->addItem(QStringLiteral("Все команды"), FrameLogModel::kAllCommands);
    lbCounts = new QLabel(this);
    lbCounts->setObjectName(QStringLiteral("lbCounts"));
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("tbFrames"));
    table->setModel(model_);
    table->verticalHeader()->hide();
    // Every row one line high, set once: the view never measures 20,000 rows.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setWordWrap(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    table->setFont(fixed);
    const QFontMetrics metrics(fixed);
    // A column's width is its widest expected text in the fixed font, plus 16 pixels of room.
    const auto width = [&metrics](const char* widest) {
        return metrics.horizontalAdvance(QString::fromUtf8(widest)) + 16;
    };
    table->setColumnWidth(FrameLogModel::Time, width("00000000"));
    table->setColumnWidth(FrameLogModel::Direction, width("Напр."));
    table->setColumnWidth(FrameLogModel::Command, width("запись конфигурации"));
    table->setColumnWidth(FrameLogModel::Length, width("Длина"));
    table->setColumnWidth(FrameLogModel::Argument, width("Арг."));
    table->setColumnWidth(FrameLogModel::Bytes,
                          width("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ..."));
    table->setColumnWidth(FrameLogModel::Checksum, width("ошибка CRC"));
    // The last column takes whatever width is left.
    table->horizontalHeader()->setStretchLastSection(true);
    btCopy = new QPushButton(QStringLiteral("&Копировать"), this);
    btCopy->setObjectName(QStringLiteral("btCopy"));
    btSave = new QPushButton(QStringLiteral("&Сохранить..."), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btClear = new QPushButton(QStringLiteral("&Очистить"), this);
    btClear->setObjectName(QStringLiteral("btClear"));

    auto* top = new QHBoxLayout;
    top->addWidget(cbFilter);
    top->addWidget(lbCounts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btCopy);
    buttons->addWidget(btSave);
    buttons->addWidget(btClear);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);
    setTabOrder(cbFilter, table);
    setTabOrder(table, btCopy);
    setTabOrder(btCopy, btSave);
    setTabOrder(btSave, btClear);

    connect(cbFilter, &QComboBox::currentIndexChanged, this, [this] {
        // A new filter rebuilds every row, then jumps to the newest frame and turns following back
        // on.
        model_->setFilter(cbFilter->currentData().toInt());
        followEnd_ = true;
        table->scrollToBottom();
    });
    // The table follows the newest frames while its end is shown; scrolled
    // up by the operator, it stays where it was put.
    QScrollBar* bar = table->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { followEnd_ = value == bar->maximum(); });
    // New rows raise the maximum; while following, the bar moves to it, and valueChanged then
    // keeps followEnd_ true.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (followEnd_) {
            bar->setValue(maximum);
        }
    });
    connect(btCopy, &QPushButton::clicked, this, &ExchangeLogWindow::copy);
    connect(btSave, &QPushButton::clicked, this, &ExchangeLogWindow::save);
    connect(btClear, &QPushButton::clicked, this, &ExchangeLogWindow::clear);
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &ExchangeLogWindow::refresh);
    // A first fill, so the counts label has text before the timer first fires.
    refresh();
}

ExchangeLogWindow::~ExchangeLogWindow() {
    // The session stops writing into log_ before log_ is destroyed.
    session_.setFrameLog(nullptr);
}

void ExchangeLogWindow::showEvent(QShowEvent* event) {
    // Requests still open from an earlier showing are dropped before logging resumes; frames
    // exchanged while hidden were never logged.
    log_.forgetOpenRequests();
    session_.setFrameLog(&log_);
    timer_.start();
    QWidget::showEvent(event);
}

void ExchangeLogWindow::hideEvent(QHideEvent* event) {
    // Logging stops first, so the refresh below takes in every frame logged up to this point.
    session_.setFrameLog(nullptr);
    timer_.stop();
    refresh();
    QWidget::hideEvent(event);
}

void ExchangeLogWindow::noteCommands() {
    // The filter lists the commands seen, so it needs no list of its own.
    const Ring<LoggedFrame>& frames = log_.frames();
    // Only frames logged since the last look are new; the min caps them at what the ring still
    // holds. Example: noted_ 100, logged 900, ring holding 500 gives fresh 500, not 800.
    const auto fresh =
        static_cast<std::size_t>(std::min<std::uint64_t>(log_.logged() - noted_, frames.size()));
    noted_ = log_.logged();
    // The newest frames sit at the ring's end, so the loop walks its last `fresh` entries.
    for (std::size_t k = frames.size() - fresh; k < frames.size(); ++k) {
        const int command = frames[k].command;
        // findData gives -1 when no item holds the command, so each command is added once, in the
        // order first seen.
        if (cbFilter->findData(command) < 0) {
            cbFilter->addItem(FromUtf8(CommandText(frames[k].command)), command);
        }
    }
}

void ExchangeLogWindow::showCounts() {
    lbCounts->setText(FromUtf8(CountsText(log_.counts())));
}

void ExchangeLogWindow::refresh() {
    noteCommands();
    model_->sync();
    showCounts();
}

std::vector<LoggedFrame> ExchangeLogWindow::shown() const {
    std::vector<LoggedFrame> frames;
    frames.reserve(static_cast<std::size_t>(model_->rowCount()));
    for (int row = 0; row < model_->rowCount(); ++row) {
        frames.push_back(model_->frame(row));
    }
    return frames;
}

QString ExchangeLogWindow::selectedText() const {
    std::set<int> rows;
    // The set makes the membership test per row cheap, and the text follows the model's order
    // rather than the order of selection.
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
        rows.insert(index.row());
    }
    QString text;
    for (int row = 0; row < model_->rowCount(); ++row) {
        // An empty selection stands for every shown row.
        if (rows.empty() || rows.contains(row)) {
            text += FromUtf8(LogLine(model_->frame(row), log_.start())) + QLatin1Char('\n');
        }
    }
    return text;
}

void ExchangeLogWindow::copy() {
    QApplication::clipboard()->setText(selectedText());
}

void ExchangeLogWindow::save() {
    const QString path =
        dialogs_.saveFileName({QStringLiteral("Сохранить журнал обмена"), folder_,
                               QStringLiteral("Текст (*.txt)"), QStringLiteral("txt")});
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) {
        return;
    }
    // The next save opens in the folder chosen this time; the first one starts in the home folder.
    folder_ = QFileInfo(path).absolutePath();
    // Refreshed first, so the file includes frames logged since the last tick.
    refresh();
    // The counts head the file, then every shown row follows; unlike Copy, the selection is
    // ignored.
    QString text = FromUtf8(CountsText(log_.counts())) + QLatin1Char('\n');
    for (int row = 0; row < model_->rowCount(); ++row) {
        text += FromUtf8(LogLine(model_->frame(row), log_.start())) + QLatin1Char('\n');
    }
    (void)SaveWholeFileOrTell(dialogs_, path, text.toUtf8());
}

void ExchangeLogWindow::clear() {
    log_.clear(session_.waits().now());
    // rebuild, not sync: sync only drops rows from the front and appends new ones, so it cannot
    // follow a log that was emptied under it.
    model_->rebuild();
    showCounts();
}

}  // namespace talveno::console
