// SPDX-License-Identifier: MIT
#include "elided_label.h"

#include <QPainter>
#include <QStyle>

namespace talveno::console {

QRect ElidedLabel::textRect() const {
    const int m = margin();
    QRect r = contentsRect().adjusted(m, m, -m, -m);
    if (indent() > 0) {
        r.adjust(indent(), 0, 0, 0);
    }
    return r;
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    // The frame and the background only: QLabel's own painting would draw
    // the whole text over the elided one.
    QFrame::paintEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    QPainter painter(this);
    style()->drawItemText(&painter, textRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

}  // namespace talveno::console
