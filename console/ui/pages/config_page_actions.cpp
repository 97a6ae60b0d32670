// SPDX-License-Identifier: MIT
// The configuration page's four buttons: reading and writing the record on
// the device, opening and saving "klc" files.
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <filesystem>

#include "config_file.h"
#include "config_page.h"
#include "device_session.h"
#include "int_text.h"
#include "request_table.h"
#include "ui_kit.h"
#include "user_dialogs.h"
#include "whole_file.h"

namespace talveno::console {

namespace {

const QString kFileFilter = QStringLiteral("Файлы конфигурации (*.klc)");
const QString kFileSuffix = QStringLiteral("klc");

// How long "OK" stays in stState after an answered exchange.
constexpr Millis kOkDisplayTime{1000};

FileDialogRequest ConfigDialog(const QString& title) {
    // Every setting is given on every use: the open dialog is shared with the
    // message page, which sets its own.
    return {title, ConfigPage::configFolder(), kFileFilter, kFileSuffix};
}

// The save date for the file header, in the system's short date format.
// Before the first clock tick no date is known yet: the text is then empty.
std::string DateText(const QDateTime& when) {
    if (!when.isValid()) {
        return {};
    }
    const QString text = QLocale::system().toString(when.date(), QLocale::ShortFormat);
    return text.left(static_cast<qsizetype>(kDateTextCapacity)).toLocal8Bit().toStdString();
}

}  // namespace

QString ConfigPage::configFolder() {
    return ConfigFolder();
}

void ConfigPage::ShowConversionError(const PageConversion& conversion) {
    ShowHandlerError(dialogs_, QString::fromStdString(ConversionErrorText(conversion.badText)));
}

Reply ConfigPage::AskDevice(const DeviceRequest& request) {
    DeviceSession::BusyScope busy(session_);
    stState->setText(QStringLiteral("Передача ... "));
    stState->show();
    const Reply reply = session_.request(request);
    if (reply.result == RequestResult::Replied) {
        stState->setText(QStringLiteral("   OK   "));
        session_.waits().serveFor(kOkDisplayTime);
    } else {
        // A request the scheduler never took (the operator left the page)
        // goes out when the page is shown again.
        stState->setText(QStringLiteral("  ОШИБКА  "));
        const protocol::RequestSpec& entry = protocol::SpecOf(request.kind);
        dialogs_.showMessage(QString::fromUtf8(entry.failureTitle),
                             QString::fromUtf8(entry.noAnswer), BoxIcon::Error);
    }
    stState->clear();
    stState->hide();
    return reply;
}

void ConfigPage::btLoadConfClick() {
    const Reply reply = AskDevice(DeviceRequest::Plain(RequestKind::ConfigRead));
    if (reply.result != RequestResult::Replied) {
        return;
    }
    // The exchange hands over only a reply that carries a whole record.
    const auto record = protocol::TakeConfigRecord(reply.payload);
    if (!record) {
        return;
    }
    ExchangeState& state = session_.state();
    state.configIncoming = *record;
    state.configEdited = state.configIncoming;
    ConfigToPage();
    noteRecordKnown();
}

void ConfigPage::btSendConfClick() {
    const PageConversion conversion = PageToConfig();
    if (!conversion.ok) {
        ShowConversionError(conversion);
        return;
    }
    // Success and failure differ only in what the operator is shown, and in
    // that the device's record is known after a success.
    const Reply reply =
        AskDevice(DeviceRequest::ConfigWrite(OutgoingRecord(session_.state().configEdited)));
    if (reply.result == RequestResult::Replied) {
        noteRecordKnown();
    }
}

void ConfigPage::btOpenClick() {
    QDir::setCurrent(ProgramFolder());
    const QString chosen =
        dialogs_.openFileName(ConfigDialog(QStringLiteral("Открыть файл конфигурации... ")));
    QDir::setCurrent(ProgramFolder());
    if (chosen.isEmpty()) {
        return;
    }

    const ConfigFileRead file = ReadConfigFile(FsPath(chosen));
    if (!file.opened) {
        dialogs_.showMessage(WarningTitle(), CannotOpenFileText(), BoxIcon::Error);
        return;
    }
    if (file.content.verdict != ConfigFileVerdict::Accepted) {
        dialogs_.showMessage(QStringLiteral("WRANING..."),
                             QStringLiteral("Неверный формат файла ! \n\n"), BoxIcon::Error);
        return;
    }
    ExchangeState& state = session_.state();
    state.configIncoming = file.content.record;
    state.configEdited = state.configIncoming;
    ConfigToPage();
    noteRecordKnown();
}

void ConfigPage::btSaveClick() {
    QDir::setCurrent(ProgramFolder());
    const QString chosen =
        dialogs_.saveFileName(ConfigDialog(QStringLiteral("Сохранить файл конфигурации ... ")));
    QDir::setCurrent(ProgramFolder());
    if (chosen.isEmpty()) {
        return;
    }

    const PageConversion conversion = PageToConfig();
    if (!conversion.ok) {
        ShowConversionError(conversion);
        return;
    }
    ExchangeState& state = session_.state();
    const ConfigFileBytes bytes = EncodeConfigFile(state.configEdited, DateText(lastClockTime_));
    std::copy_n(bytes.begin() + kFileRecordOffset, kConfigRecordSize, state.configOutgoing.begin());
    if (!WriteWholeFile(chosen, QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<qsizetype>(bytes.size())))) {
        dialogs_.showMessage(WarningTitle(), CannotSaveFileText(), BoxIcon::Error);
    }
}

}  // namespace talveno::console
