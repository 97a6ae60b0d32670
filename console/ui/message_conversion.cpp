// SPDX-License-Identifier: MIT
#include "message_conversion.h"

#include <QDir>
#include <QFileInfo>

#include "audio_convert.h"
#include "message_length.h"
#include "ui_kit.h"
#include "user_dialogs.h"

namespace talveno::console {

// Offers to turn a refused sound file into a device message. It asks first, converts with trimming
// on and asks again if the sound had to be cut. It then writes the result under a file name not
// yet taken and returns its path. Any No or failure returns an empty string, and each failure is
// shown with the library's reason. It also builds the file dialog's filters from the extensions
// the audio library reads.
const QString kConvertQuestion =
    QStringLiteral("Преобразовать файл в формат устройства (8 кГц, 16 бит, моно)?");
// The limit in the question comes from MessageLengthText(kMaxMessageBytes), the same text the load
// page shows.
const QString kCutQuestion =
    QStringLiteral("Звук длиннее, чем вмещает устройство. Обрезать его до ") +
    MessageLengthText(kMaxMessageBytes) + QStringLiteral("?");

namespace {

const QString kQuestionTitle = QStringLiteral("Подтверждение");
const QString kFailureTitle = QStringLiteral("Преобразование");

// Resampling, None and any other value fall through to the general message.
QString FailureText(audio::ConvertFailure failure) {
    switch (failure) {
        case audio::ConvertFailure::NotInBuild:
            return QStringLiteral("Эта сборка программы не умеет преобразовывать звук.");
        case audio::ConvertFailure::NotSound:
            return QStringLiteral(
                "Файл не преобразовать: это не звуковой файл или его формат программе не "
                "известен.");
        case audio::ConvertFailure::Empty:
            return QStringLiteral("Файл не преобразовать: в нём нет звука.");
        case audio::ConvertFailure::Damaged:
            return QStringLiteral("Файл не преобразовать: он повреждён или обрезан.");
        case audio::ConvertFailure::TooLong:
            return QStringLiteral("Звук длиннее, чем вмещает устройство.");
        case audio::ConvertFailure::Resampling:
        case audio::ConvertFailure::None:
            break;
    }
    return QStringLiteral("Файл не преобразовать.");
}

// The operator's text, and the library's own words as the details: they name
// the file and the reason as the library found it.
void ShowFailure(UserDialogs& dialogs, const QString& text, const std::string& reason) {
    dialogs.showMessage(kFailureTitle, text, BoxIcon::Error, QString::fromStdString(reason));
}

}  // namespace

QString SoundFileFilters() {
    const QString messages = QStringLiteral("Файлы Windows PCM 16bit 8kHz (*.wav)");
    const QString all = QStringLiteral("Все файлы (*)");
    QStringList patterns;
    for (const std::string& extension : audio::ReadableExtensions()) {
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    }
    // Without conversion, or with no readable extensions, only the WAV and all-files filters are
    // offered; {"mp3", "flac"} adds "Звуковые файлы (*.mp3 *.flac)" between them.
    if (!ConversionOffered() || patterns.isEmpty()) {
        return messages + QStringLiteral(";;") + all;
    }
    return messages + QStringLiteral(";;Звуковые файлы (") + patterns.join(QLatin1Char(' ')) +
           QStringLiteral(");;") + all;
}

bool ConversionOffered() {
    return audio::AudioConversionAvailable();
}

QString ConvertedName(const QString& folder, const QString& source) {
    // completeBaseName drops only the last suffix: "talk.v2.mp3" becomes "talk.v2-8k.wav".
    const QString base = QFileInfo(source).completeBaseName() + QStringLiteral("-8k");
    QString name = QDir(folder).filePath(base + QStringLiteral(".wav"));
    // Counting starts at 2, so the second name tried is "talk.v2-8k-2.wav".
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
        ShowFailure(dialogs, FailureText(sound.failure), sound.error);
        return {};
    }
    // The sound counts as cut when the source's length at the message rate has more samples than
    // the device holds.
    const bool cut =
        sound.sourceSeconds * audio::kMessageRate > static_cast<double>(audio::kMaxMessageSamples);
    if (cut && !dialogs.ask(kQuestionTitle, kCutQuestion)) {
        return {};
    }
    const QString target = ConvertedName(folder, source);
    std::string error;
    // Nothing is written until both questions are answered Yes.
    if (!audio::WriteMessageWav(FsPath(target), sound.samples, error)) {
        ShowFailure(dialogs, QStringLiteral("Преобразованный файл не записать."), error);
        return {};
    }
    return target;
}

}  // namespace talveno::console
