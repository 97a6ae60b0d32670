// SPDX-License-Identifier: MIT
// A small filled shape whose colour shows a state (lamps, marks, indicators).
#pragma once

#include <QColor>
#include <QWidget>

#include "ui_kit.h"

namespace talveno::console {

class Shape : public QWidget {
public:
    enum class Form { Rectangle, Circle };

    explicit Shape(const QString& name, QWidget* parent, Form form = Form::Rectangle,
                   bool outlined = true);

    void setBrushColor(const QColor& color);
    [[nodiscard]] QColor brushColor() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_ = clWhite;
    Form form_;
    bool outlined_;
};

}  // namespace talveno::console
