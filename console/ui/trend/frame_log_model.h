// SPDX-License-Identifier: MIT
// The exchange log as a table model over the log's own ring: a row holds no
// copy of its frame, only the frame's number, so a full log of 20,000 frames
// costs the ring and a few bytes a row, and the view asks for the text of the
// rows it draws only. One command's frames or all of them.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <deque>

#include "frame_log.h"

namespace talveno::console {

class FrameLogModel final : public QAbstractTableModel {
public:
    enum Column { Time, Direction, Command, Length, Argument, Bytes, Checksum, SinceRequest };
    static constexpr int kColumns = SinceRequest + 1;
    // Every command.
    static constexpr int kAllCommands = -1;

    explicit FrameLogModel(const FrameLog& log, QObject* parent = nullptr);

    // Takes in the frames logged since the last call and lets go of those the
    // ring dropped.
    void sync();
    // Only `command`'s frames from now on (kAllCommands: all).
    void setFilter(int command);
    // Rows made afresh from the ring (after the log was cleared).
    void rebuild();

    // The frame shown in `row` (0 <= row < rowCount()).
    [[nodiscard]] const LoggedFrame& frame(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    [[nodiscard]] bool passes(const LoggedFrame& frame) const;
    // The number the first frame the ring still holds was logged under.
    [[nodiscard]] std::uint64_t firstKept() const;

    const FrameLog& log_;
    int filter_ = kAllCommands;
    // The shown frames' numbers, oldest first.
    std::deque<std::uint64_t> rows_;
    std::uint64_t taken_ = 0;  // frames looked at so far
};

}  // namespace talveno::console
