// SPDX-License-Identifier: MIT
// A label for a file path: a path too long for the label is shown with its
// middle left out ("/home/…/WAV/msg.wav"), so its start and its file name
// stay in view. text() stays the whole text; whoever sets it puts the whole
// path into the tooltip.
#pragma once

#include <QLabel>

namespace talveno::console {

class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // What the label shows of text() in its present width.
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QRect textRect() const;
};

}  // namespace talveno::console
