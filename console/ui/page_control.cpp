// SPDX-License-Identifier: MIT
#include "page_control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QWheelEvent>

namespace talveno::console {

namespace {

// The tab bar changes the page on mouse presses, keys and the wheel; each
// asks the page control first.
class GuardedTabBar : public QTabBar {
public:
    // The tab bar keeps a reference to the control that owns it, so the control must outlive the
    // bar; this holds because setTabBar parents the bar to the control.
    explicit GuardedTabBar(PageControl& control) : control_(control) {}

protected:
    // Only a left press on a tab other than the current one asks the guard. Presses on the current
    // tab, presses beside the tabs (tabAt gives -1) and other buttons reach QTabBar unchanged; a
    // refused press is accepted so nothing else acts on it.
    void mousePressEvent(QMouseEvent* event) override {
        const int index = tabAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index >= 0 && index != currentIndex() &&
            !control_.allowChange()) {
            event->accept();
            return;
        }
        QTabBar::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Every key asks the guard, not only the ones that would move between tabs; a refusal
        // swallows the key.
        if (!control_.allowChange()) {
            event->accept();
            return;
        }
        QTabBar::keyPressEvent(event);
    }
    // The wheel never changes the page: ignoring the event passes it on to the parent instead.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    PageControl& control_;
};

}  // namespace

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
    // QTabWidget takes its tab bar only before any tab is added, so the guarded bar is installed
    // here in the constructor.
    setTabBar(new GuardedTabBar(*this));
}

void PageControl::setChangingGuard(std::function<bool()> guard) {
    guard_ = std::move(guard);
}

bool PageControl::allowChange() const {
    // With no guard set, every change is allowed.
    return !guard_ || guard_();
}

void PageControl::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab and Ctrl+PgUp/PgDn change pages from anywhere in the control.
    const bool switching = (event->modifiers() & Qt::ControlModifier) != 0 &&
                           (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab ||
                            event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown);
    // These shortcuts are handled by QTabWidget itself and never pass through the guarded tab bar,
    // so they ask the guard here.
    if (switching && !allowChange()) {
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

}  // namespace talveno::console
