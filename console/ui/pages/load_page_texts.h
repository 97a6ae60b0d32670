// SPDX-License-Identifier: MIT
// The load page's play button as it shows each state; shared by the page's
// layout and its player.
#pragma once

#include <QString>

namespace talveno::console {

inline const QString kPlaySign = QStringLiteral("\u25B6");  // ▶
inline const QString kStopSign = QStringLiteral("\u25A0");  // ■
inline const QString kPlayTip = QStringLiteral("Прослушать");
inline const QString kStopTip = QStringLiteral("Остановить");

}  // namespace talveno::console
