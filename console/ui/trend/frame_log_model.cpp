// SPDX-License-Identifier: MIT
#include "frame_log_model.h"

#include <QBrush>
#include <QColor>

namespace talveno::console {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

FrameLogModel::FrameLogModel(const FrameLog& log, QObject* parent)
    : QAbstractTableModel(parent), log_(log) {
    // Starts with the frames the log already holds.
    rebuild();
}

std::uint64_t FrameLogModel::firstKept() const {
    // Frames are numbered from 0 in the order logged, and the ring keeps the newest. Example: with
    // 25,000 logged and 20,000 held, frame 5,000 is at ring index 0.
    return log_.logged() - log_.frames().size();
}

bool FrameLogModel::passes(const LoggedFrame& frame) const {
    // kAllCommands lets every frame pass; otherwise the frame's command must equal the filter.
    return filter_ == kAllCommands || filter_ == frame.command;
}

const LoggedFrame& FrameLogModel::frame(int row) const {
    // A row holds a frame number; its ring index is that number minus firstKept(). The frame must
    // still be kept, which data() checks before calling here.
    return log_
        .frames()[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)] - firstKept())];
}

void FrameLogModel::sync() {
    const std::uint64_t first = firstKept();
    std::size_t dropped = 0;
    // rows_ ascends, so the frames the ring dropped form a prefix. Example: with first at 5,000
    // and rows 4,998, 4,999, 5,003, two rows go.
    while (dropped < rows_.size() && rows_[dropped] < first) {
        ++dropped;
    }
    if (dropped > 0) {
        // The view is told of the removal before the deque changes, as Qt's model protocol
        // requires.
        beginRemoveRows({}, 0, static_cast<int>(dropped) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(dropped));
        endRemoveRows();
    }
    std::deque<std::uint64_t> fresh;
    // Starts at taken_, unless the ring has already dropped frames never looked at; those are
    // skipped.
    for (std::uint64_t n = std::max(taken_, first); n < log_.logged(); ++n) {
        if (passes(log_.frames()[static_cast<std::size_t>(n - first)])) {
            fresh.push_back(n);
        }
    }
    // Every frame logged so far counts as looked at, whether or not it passed the filter.
    taken_ = log_.logged();
    if (!fresh.empty()) {
        const auto at = static_cast<int>(rows_.size());
        // New rows go after the last one, so the view sees an append.
        beginInsertRows({}, at, at + static_cast<int>(fresh.size()) - 1);
        rows_.insert(rows_.end(), fresh.begin(), fresh.end());
        endInsertRows();
    }
}

void FrameLogModel::setFilter(int command) {
    filter_ = command;
    // A new filter can change rows anywhere, so all rows are made again.
    rebuild();
}

void FrameLogModel::rebuild() {
    beginResetModel();
    rows_.clear();
    const std::uint64_t first = firstKept();
    for (std::uint64_t n = first; n < log_.logged(); ++n) {
        if (passes(log_.frames()[static_cast<std::size_t>(n - first)])) {
            rows_.push_back(n);
        }
    }
    taken_ = log_.logged();
    endResetModel();
}

int FrameLogModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invalid root index has rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FrameLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant FrameLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() ||
        rows_[static_cast<std::size_t>(index.row())] < firstKept()) {
        return {};  // dropped by the ring since the last sync
    }
    const LoggedFrame& f = frame(index.row());
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
            case Time:
            case Length:
            case Argument:
            case SinceRequest:
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            case Direction:
                return QVariant::fromValue(Qt::AlignCenter);
            default:
                return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // A bad checksum's text is shown in red.
    if (role == Qt::ForegroundRole && index.column() == Checksum && !f.checksumOk) {
        return QBrush(QColor(200, 0, 0));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
        case Time:
            // Time since the log's start, as a plain count.
            return QString::number((f.at - log_.start()).count());
        case Direction:
            return f.direction == FrameDirection::Out ? QStringLiteral("->") : QStringLiteral("<-");
        case Command:
            return FromUtf8(CommandText(f.command));
        case Length:
            return QString::number(f.size);
        case Argument:
            return QString::number(f.argument);
        case Bytes:
            return FromUtf8(HeadText(f));
        case Checksum:
            return f.checksumOk ? QString() : FromUtf8(std::string(kBadChecksumText));
        case SinceRequest:
            // Empty for frames that have no time measured since a request.
            return f.sinceRequest ? QString::number(f.sinceRequest->count()) : QString();
        default:
            return {};
    }
}

QVariant FrameLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case Time:
            return QStringLiteral("Время, мс");
        case Direction:
            return QStringLiteral("Напр.");
        case Command:
            return QStringLiteral("Команда");
        case Length:
            return QStringLiteral("Длина");
        case Argument:
            return QStringLiteral("Арг.");
        case Bytes:
            return QStringLiteral("Байты");
        case Checksum:
            return QStringLiteral("CRC");
        case SinceRequest:
            return QStringLiteral("Ответ через, мс");
        default:
            return {};
    }
}

}  // namespace talveno::console
