// SPDX-License-Identifier: MIT
#include "guide_window.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace talveno::console {

// Builds a separate top-level window whose margin-free layout fills it with a text browser, which
// loads the built-in Markdown guide from kGuideUrl and opens external links outside the program;
// closing it never quits the application.
GuideWindow::GuideWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("GuideForm"));
    setWindowTitle(QStringLiteral("Руководство"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(860, 700);
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("tbGuide"));
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl(QString::fromLatin1(kGuideUrl)), QTextDocument::MarkdownResource);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
}

}  // namespace talveno::console
