// SPDX-License-Identifier: MIT
// Everything the console asks of a person goes through here: message boxes
// and file dialogs. The real one shows Qt's dialogs; tests answer them.
#pragma once

#include <QByteArrayView>
#include <QSize>
#include <QString>

class QFileDialog;
class QWidget;

namespace talveno::console {

enum class BoxIcon { None, Information, Warning, Error, Question };

struct FileDialogRequest {
    QString title;
    QString directory;      // where the dialog opens
    QString filter;         // e.g. "WAV (*.wav)"
    QString defaultSuffix;  // added to a name typed without one
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A modal box with one OK button; `detail` (may be empty) stands under
    // the text, for the reason behind a failure.
    virtual void showMessage(const QString& title, const QString& text, BoxIcon icon,
                             const QString& detail = {}) = 0;

    // A box with one OK button that does not wait for it: the caller goes on
    // at once and the box stays, modal to `owner`'s window, until the person
    // closes it. For a refusal while a handler waits for the device: a box
    // with a loop of its own would hold that wait, and the device with it,
    // until OK.
    virtual void showNotice(QWidget* owner, const QString& title, const QString& text,
                            BoxIcon icon) = 0;

    // A modal question with Yes and No; true for Yes.
    [[nodiscard]] virtual bool ask(const QString& title, const QString& text) = 0;

    // The chosen file's path, or an empty text when the person cancelled.
    [[nodiscard]] virtual QString openFileName(const FileDialogRequest& request) = 0;
    [[nodiscard]] virtual QString saveFileName(const FileDialogRequest& request) = 0;
};

// Shows an error that left a handler: the text, "TALVENO", the error icon.
void ShowHandlerError(UserDialogs& dialogs, const QString& text);

// The size Qt's own file dialog opens at: its columns not cut.
inline constexpr QSize kFileDialogSize{920, 560};

// Sets `dialog` up for `request`: open or save, any name taken, the suffix,
// and a size at which its columns are not cut.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save);

// The boxes' texts that more than one page or window shows.
[[nodiscard]] QString WarningTitle();  // "WARNING..."
[[nodiscard]] QString CannotOpenFileText();  // " Невозможно открыть выбранный файл! "
[[nodiscard]] QString CannotSaveFileText();  // " Невозможно сохранить файл! "

// Writes the whole file, or shows the box that says it could not, with the
// system's reason: how the service windows (trend, exchange log) save.
bool SaveWholeFileOrTell(UserDialogs& dialogs, const QString& path, QByteArrayView bytes);

class QtUserDialogs final : public UserDialogs {
public:
    void showMessage(const QString& title, const QString& text, BoxIcon icon,
                     const QString& detail = {}) override;
    void showNotice(QWidget* owner, const QString& title, const QString& text,
                    BoxIcon icon) override;
    [[nodiscard]] bool ask(const QString& title, const QString& text) override;
    [[nodiscard]] QString openFileName(const FileDialogRequest& request) override;
    [[nodiscard]] QString saveFileName(const FileDialogRequest& request) override;
};

}  // namespace talveno::console
