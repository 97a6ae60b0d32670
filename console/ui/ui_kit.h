// SPDX-License-Identifier: MIT
// The small things every window and page of the console shares: the palette
// states are shown in, the label factory, two-digit numbers, and the
// program's folders.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <filesystem>

namespace talveno::console {

// The palette the console shows states in.
inline const QColor clLime{0, 255, 0};        // active, confirmed, successful
inline const QColor clSilver{192, 192, 192};  // inactive, idle, in progress
inline const QColor clRed{255, 0, 0};         // failed
inline const QColor clYellow{255, 255, 0};    // a nonzero counter
inline const QColor clGray{128, 128, 128};    // no data yet
inline const QColor clWhite{255, 255, 255};
inline const QColor clBlue{0, 0, 255};
// The system's scroll-bar colour, behind the configuration's enable boxes.
// Qt's palette has no role for it; this is its usual value on Windows.
inline const QColor clScrollBar{200, 200, 200};

struct LabelLook {
    bool bold = false;
    int pointSize = 0;  // 0: the parent's
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
};

// A label at a fixed place; `name` (may be empty) is its object name.
// DressLabel does the same for a label made elsewhere (an ElidedLabel).
void DressLabel(QLabel* label, const QString& name, const QString& text, QRect where,
                LabelLook look = {});
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, QRect where,
                 LabelLook look = {});

// "00".."99": row and message numbers as the pages show them.
[[nodiscard]] QString TwoDigits(int n);

// The folder the program runs from; the file dialogs set it as the current
// directory before and after they open.
[[nodiscard]] QString ProgramFolder();
// The default folders of the file dialogs, created when missing: WAV and
// CONFIG beside the program, or under the user's data folder (DataFolder).
[[nodiscard]] QString MessageFolder();
[[nodiscard]] QString ConfigFolder();

// A path as the file codecs open it, whatever its characters.
[[nodiscard]] std::filesystem::path FsPath(const QString& path);

}  // namespace talveno::console
