// SPDX-License-Identifier: MIT
#include "user_dialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>

#include "config_file.h"
#include "request_table.h"
#include "whole_file.h"

namespace talveno::console {

void ShowHandlerError(UserDialogs& dialogs, const QString& text) {
    dialogs.showMessage(QStringLiteral("TALVENO"), text, BoxIcon::Error);
}

namespace {

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString WarningTitle() {
    return FromView(protocol::kWarningTitle);
}

QString CannotOpenFileText() {
    return FromView(kCannotOpenFileText);
}

QString CannotSaveFileText() {
    return FromView(kCannotSaveFileText);
}

bool SaveWholeFileOrTell(UserDialogs& dialogs, const QString& path, QByteArrayView bytes) {
    QString reason;
    if (WriteWholeFile(path, bytes, &reason)) {
        return true;
    }
    dialogs.showMessage(QStringLiteral("Внимание"), CannotSaveFileText(), BoxIcon::Error, reason);
    return false;
}

namespace {

QMessageBox::Icon ToQt(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Information:
            return QMessageBox::Information;
        case BoxIcon::Warning:
            return QMessageBox::Warning;
        case BoxIcon::Error:
            return QMessageBox::Critical;
        case BoxIcon::Question:
            return QMessageBox::Question;
        case BoxIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QString RunFileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
    // No owner window, as the console's boxes have none.
    QFileDialog dialog(nullptr, request.title, request.directory, request.filter);
    PrepareFileDialog(dialog, request, mode == QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace

void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save) {
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Any name is taken, also a typed one of a file that does not exist: the
    // console opens it and answers a failure with its own box, in its own
    // words, where Qt would answer inside the dialog.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Qt's own dialog (where the system has none) opens small, its long
    // Russian file names and column titles cut: wider, each column as wide
    // as its content and the names taking the room left.
    dialog.resize(kFileDialogSize);
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

void QtUserDialogs::showMessage(const QString& title, const QString& text, BoxIcon icon,
                                const QString& detail) {
    QMessageBox box(ToQt(icon), title, text, QMessageBox::Ok);
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
    }
    box.exec();
}

void QtUserDialogs::showNotice(QWidget* owner, const QString& title, const QString& text,
                               BoxIcon icon) {
    auto* box = new QMessageBox(ToQt(icon), title, text, QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open(): window-modal, and it returns at once; the box deletes itself
    // when closed.
    box->open();
}

bool QtUserDialogs::ask(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

QString QtUserDialogs::openFileName(const FileDialogRequest& request) {
    return RunFileDialog(request, QFileDialog::AcceptOpen);
}

QString QtUserDialogs::saveFileName(const FileDialogRequest& request) {
    return RunFileDialog(request, QFileDialog::AcceptSave);
}

}  // namespace talveno::console
