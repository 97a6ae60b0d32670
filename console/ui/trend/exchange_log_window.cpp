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
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "device_session.h"
#include "user_dialogs.h"
#include "whole_file.h"

namespace talveno::console {

namespace {

constexpr int kRefreshMs = 250;
constexpr int kAllCommands = -1;

QTableWidgetItem* Cell(const QString& text, Qt::Alignment align = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ExchangeLogWindow::ExchangeLogWindow(DeviceSession& session, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), dialogs_(dialogs), folder_(QDir::homePath()) {
    setObjectName(QStringLiteral("ExchangeLogForm"));
    setWindowTitle(QStringLiteral("Журнал обмена"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(900, 560);

    cbFilter = new QComboBox(this);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    cbFilter->addItem(QStringLiteral("Все команды"), kAllCommands);
    lbCounts = new QLabel(this);
    lbCounts->setObjectName(QStringLiteral("lbCounts"));
    btCopy = new QPushButton(QStringLiteral("Копировать"), this);
    btCopy->setObjectName(QStringLiteral("btCopy"));
    btSave = new QPushButton(QStringLiteral("Сохранить..."), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btClear = new QPushButton(QStringLiteral("Очистить"), this);
    btClear->setObjectName(QStringLiteral("btClear"));
    table = new QTableWidget(0, 7, this);
    table->setObjectName(QStringLiteral("tbFrames"));
    table->setHorizontalHeaderLabels({QStringLiteral("Время, мс"), QStringLiteral("Напр."),
                                      QStringLiteral("Команда"), QStringLiteral("Длина"),
                                      QStringLiteral("Арг."), QStringLiteral("Байты"),
                                      QStringLiteral("Ответ через, мс")});
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    const int widths[] = {90, 50, 110, 60, 50, 400};
    for (int i = 0; i < 6; ++i) {
        table->setColumnWidth(i, widths[i]);
    }
    table->horizontalHeader()->setStretchLastSection(true);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    table->setFont(fixed);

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

    connect(cbFilter, &QComboBox::currentIndexChanged, this, [this] { rebuild(); });
    connect(btCopy, &QPushButton::clicked, this, &ExchangeLogWindow::copy);
    connect(btSave, &QPushButton::clicked, this, &ExchangeLogWindow::save);
    connect(btClear, &QPushButton::clicked, this, &ExchangeLogWindow::clear);
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &ExchangeLogWindow::refresh);
    log_.clear(session_.waits().now());
    refresh();
}

ExchangeLogWindow::~ExchangeLogWindow() {
    session_.setFrameLog(nullptr);
}

void ExchangeLogWindow::showEvent(QShowEvent* event) {
    log_.forgetOpenRequests();
    session_.setFrameLog(&log_);
    timer_.start();
    QWidget::showEvent(event);
}

void ExchangeLogWindow::hideEvent(QHideEvent* event) {
    session_.setFrameLog(nullptr);
    timer_.stop();
    refresh();
    QWidget::hideEvent(event);
}

bool ExchangeLogWindow::passes(const LoggedFrame& frame) const {
    const int wanted = cbFilter->currentData().toInt();
    return wanted == kAllCommands || wanted == frame.command;
}

void ExchangeLogWindow::noteCommand(std::uint8_t command) {
    // The filter lists the commands seen, so it needs no list of its own.
    if (cbFilter->findData(static_cast<int>(command)) < 0) {
        cbFilter->addItem(FromUtf8(CommandText(command)), static_cast<int>(command));
    }
}

void ExchangeLogWindow::addRow(const LoggedFrame& frame) {
    shown_.push_back(frame);
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0,
                   Cell(QString::number((frame.at - log_.start()).count()), Qt::AlignRight));
    table->setItem(
        row, 1,
        Cell(frame.direction == FrameDirection::Out ? QStringLiteral("->") : QStringLiteral("<-"),
             Qt::AlignCenter));
    table->setItem(row, 2, Cell(FromUtf8(CommandText(frame.command))));
    table->setItem(row, 3, Cell(QString::number(frame.size), Qt::AlignRight));
    table->setItem(row, 4, Cell(QString::number(frame.argument), Qt::AlignRight));
    table->setItem(row, 5,
                   Cell(FromUtf8(HeadText(frame)) +
                        (frame.checksumOk ? QString() : QStringLiteral("  CRC!"))));
    table->setItem(
        row, 6,
        Cell(frame.sinceRequest ? QString::number(frame.sinceRequest->count()) : QString(),
             Qt::AlignRight));
}

void ExchangeLogWindow::refresh() {
    const Ring<LoggedFrame>& frames = log_.frames();
    const auto fresh = static_cast<std::size_t>(
        std::min<std::uint64_t>(log_.logged() - shownLogged_, frames.size()));
    shownLogged_ = log_.logged();
    QScrollBar* bar = table->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    for (std::size_t k = frames.size() - fresh; k < frames.size(); ++k) {
        noteCommand(frames[k].command);
        if (passes(frames[k])) {
            addRow(frames[k]);
        }
    }
    // The table keeps no more than the log.
    while (shown_.size() > kFrameLogCap) {
        shown_.pop_front();
        table->removeRow(0);
    }
    if (fresh > 0 && atEnd) {
        table->scrollToBottom();
    }
    lbCounts->setText(FromUtf8(CountsText(log_.counts())));
}

void ExchangeLogWindow::rebuild() {
    table->setRowCount(0);
    shown_.clear();
    const Ring<LoggedFrame>& frames = log_.frames();
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (passes(frames[k])) {
            addRow(frames[k]);
        }
    }
    shownLogged_ = log_.logged();
    table->scrollToBottom();
    lbCounts->setText(FromUtf8(CountsText(log_.counts())));
}

QString ExchangeLogWindow::selectedText() const {
    std::set<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
        rows.insert(index.row());
    }
    QString text;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (rows.empty() || rows.contains(static_cast<int>(i))) {
            text += FromUtf8(LogLine(shown_[i], log_.start())) + QLatin1Char('\n');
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
    if (path.isEmpty()) {
        return;
    }
    folder_ = QFileInfo(path).absolutePath();
    refresh();
    QString text = FromUtf8(CountsText(log_.counts())) + QLatin1Char('\n');
    for (const LoggedFrame& frame : shown_) {
        text += FromUtf8(LogLine(frame, log_.start())) + QLatin1Char('\n');
    }
    QString reason;
    if (!WriteWholeFile(path, text.toUtf8(), &reason)) {
        dialogs_.showMessage(QStringLiteral("WARNING..."),
                             QStringLiteral(" Невозможно сохранить файл! "), BoxIcon::Error,
                             reason);
    }
}

void ExchangeLogWindow::clear() {
    log_.clear(session_.waits().now());
    rebuild();
}

}  // namespace talveno::console
