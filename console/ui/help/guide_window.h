// SPDX-License-Identifier: MIT
// "Руководство": the service engineer's guide in Russian, with its pictures,
// built into the program so that F1 shows it wherever the program runs,
// without a browser or a file beside it.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace talveno::console {

// Where the guide is in the program's resources.
inline constexpr const char* kGuideUrl = "qrc:/help/guide/guide.md";

class GuideWindow final : public QWidget {
public:
    explicit GuideWindow(QWidget* parent = nullptr);

    QTextBrowser* browser = nullptr;
};

}  // namespace talveno::console
