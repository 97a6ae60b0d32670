// SPDX-License-Identifier: MIT
#include "shape.h"

#include <QPainter>

namespace talveno::console {

Shape::Shape(const QString& name, QWidget* parent, Form form, bool outlined)
    : QWidget(parent), form_(form), outlined_(outlined) {
    setObjectName(name);
}

void Shape::setBrushColor(const QColor& color) {
    // Repaints only on a real change, so setting the same colour on every tick costs no repaint.
    if (color != color_) {
        color_ = color;
        update();
    }
}

void Shape::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Antialiasing is on only for circles; rectangles are drawn without it.
    painter.setRenderHint(QPainter::Antialiasing, form_ == Form::Circle);
    painter.setBrush(color_);
    painter.setPen(outlined_ ? QPen(Qt::black) : QPen(Qt::NoPen));
    // Shrunk by one so the outline's right and bottom edges fall inside the widget: a 10x10 widget
    // is drawn over pixels 0..9.
    const QRect area = rect().adjusted(0, 0, -1, -1);
    if (form_ == Form::Circle) {
        painter.drawEllipse(area);
    } else {
        painter.drawRect(area);
    }
}

}  // namespace talveno::console
