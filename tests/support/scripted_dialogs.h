// SPDX-License-Identifier: MIT
// Answers the console's message boxes and file dialogs in GUI tests: boxes
// are recorded, file dialogs and questions answered from queues (empty:
// cancelled, No).
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "user_dialogs.h"

namespace testing_support {

struct ShownBox {
    QString title;
    QString text;
    talveno::console::BoxIcon icon;
    QString detail;
};

class ScriptedDialogs final : public talveno::console::UserDialogs {
public:
    void showMessage(const QString& title, const QString& text, talveno::console::BoxIcon icon,
                     const QString& detail) override {
        boxes.push_back({title, text, icon, detail});
        if (onBox) {
            onBox(boxes.back());
        }
    }
    // Recorded as a box; shown for real as well when `realNotices` is set,
    // for a test of what goes on while it stays open.
    void showNotice(QWidget* owner, const QString& title, const QString& text,
                    talveno::console::BoxIcon icon) override {
        showMessage(title, text, icon, {});
        if (realNotices != nullptr) {
            realNotices->showNotice(owner, title, text, icon);
        }
    }
    bool ask(const QString& title, const QString& text) override {
        questions.push_back({title, text, talveno::console::BoxIcon::Question, {}});
        if (answers.empty()) {
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    QString openFileName(const talveno::console::FileDialogRequest& request) override {
        requests.push_back(request);
        return next();
    }
    QString saveFileName(const talveno::console::FileDialogRequest& request) override {
        requests.push_back(request);
        return next();
    }

    std::vector<ShownBox> boxes;
    std::vector<talveno::console::FileDialogRequest> requests;
    std::deque<QString> fileAnswers;
    // Questions asked, and their answers from the queue (empty: No).
    std::vector<ShownBox> questions;
    std::deque<bool> answers;
    // Runs inside the box, as a person would act while it is open.
    std::function<void(const ShownBox&)> onBox;
    talveno::console::UserDialogs* realNotices = nullptr;

private:
    QString next() {
        if (fileAnswers.empty()) {
            return {};
        }
        QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
};

}  // namespace testing_support
