// SPDX-License-Identifier: MIT
#include "message_conversion.h"

#include <QDir>
#include <QFileInfo>

#include "audio_convert.h"
#include "message_length.h"
#include "ui_kit.h"
#include "user_dialogs.h"

namespace talveno::console {

const QString kConvertQuestion =
    QStringLiteral("Преобразовать файл в формат устройства (8 кГц, 16 бит, моно)?");
const QString kCutQuestion =
    QStringLiteral("Звук длиннее, чем вмещает устройство. Обрезать его до ") +
    MessageLengthText(kMaxMessageBytes) + QStringLiteral("?");

namespace {
const QString kQuestionTitle = QStringLiteral("Confirm");
}  // namespace

bool ConversionOffered() {
    return audio::AudioConversionAvailable();
}

QString ConvertedName(const QString& folder, const QString& source) {
    const QString base = QFileInfo(source).completeBaseName() + QStringLiteral("-8k");
    QString name = QDir(folder).filePath(base + QStringLiteral(".wav"));
    for (int n = 2; QFileInfo::exists(name); ++n) {
        name = QDir(folder).filePath(base + QStringLiteral("-%1.wav").arg(n));
    }
    return name;
}

QString OfferConversion(UserDialogs& dialogs, const QString& source, const QString& folder) {
    if (!ConversionOffered() || !dialogs.ask(kQuestionTitle, kConvertQuestion)) {
        return {};
    }
    // Converted whole and cut to the limit; whether it was cut is asked
    // before anything is written.
    audio::ConvertOptions options;
    options.trim = true;
    const audio::ConvertedSound sound = audio::ConvertSound(FsPath(source), options);
    if (!sound.ok) {
        ShowHandlerError(dialogs, QString::fromStdString(sound.error));
        return {};
    }
    const bool cut =
        sound.sourceSeconds * audio::kMessageRate > static_cast<double>(audio::kMaxMessageSamples);
    if (cut && !dialogs.ask(kQuestionTitle, kCutQuestion)) {
        return {};
    }
    const QString target = ConvertedName(folder, source);
    std::string error;
    if (!audio::WriteMessageWav(FsPath(target), sound.samples, error)) {
        ShowHandlerError(dialogs, QString::fromStdString(error));
        return {};
    }
    return target;
}

}  // namespace talveno::console
