// SPDX-License-Identifier: MIT
// Offering to make a refused sound file into a message the device takes
// (talveno_audio, the same conversion talveno-cli does). Asked after the
// format box; a sound longer than the device holds is offered to be cut.
#pragma once

#include <QString>

namespace talveno::console {

class UserDialogs;

// The questions, each asked in a box titled "Подтверждение"; a failure is
// said in Russian in a box titled "Преобразование", the library's reason in
// its details.
extern const QString kConvertQuestion;
extern const QString kCutQuestion;

// False in a build without conversion: then nothing is asked.
[[nodiscard]] bool ConversionOffered();

// The file dialog's filters for a message file: the device's messages
// (*.wav), the sound files of every format this build converts (when it
// does), and all files.
[[nodiscard]] QString SoundFileFilters();

// Asks whether to convert `source`; on Yes converts it into `folder`, named
// after it (never over an existing file), and returns the new file's path.
// Empty when the person said No, or when the conversion failed (said in a
// box).
[[nodiscard]] QString OfferConversion(UserDialogs& dialogs, const QString& source,
                                      const QString& folder);

// "<folder>/<source's base name>-8k.wav", with "-2", "-3" ... before ".wav"
// while that name is taken.
[[nodiscard]] QString ConvertedName(const QString& folder, const QString& source);

}  // namespace talveno::console
