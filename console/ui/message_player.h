// SPDX-License-Identifier: MIT
// Plays a voice message file to the operator, as the device will: the file
// is 8 kHz mono 16-bit PCM already (the load page takes no other). One sound
// at a time. Each platform's own file, chosen by CMake: Qt Multimedia on
// Linux, the system's PlaySound on Windows (no multimedia library in the
// static build).
#pragma once

#include <QString>
#include <memory>

namespace talveno::console {

class MessagePlayer {
public:
    virtual ~MessagePlayer() = default;

    // Starts playing the WAV file `path`, ending any sound still playing.
    // Empty when it plays; otherwise why not, in the operator's words ("no
    // sound output in this system").
    [[nodiscard]] virtual QString play(const QString& path) = 0;
    // Ends the sound playing, if any.
    virtual void stop() = 0;
};

// What the operator is told when the system has no sound output.
inline const QString kNoAudioOutputText =
    QStringLiteral("В системе нет устройства вывода звука: сообщение не прослушать.");
// What the operator is told when the system could not play the file.
inline const QString kPlayFailedText = QStringLiteral("Система не смогла воспроизвести файл.");

// The system's sound output.
[[nodiscard]] std::unique_ptr<MessagePlayer> MakeMessagePlayer();

}  // namespace talveno::console
