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

    // Starts playing the WAV file `path`, ending any sound still playing;
    // false when it cannot be played.
    virtual bool play(const QString& path) = 0;
    // Ends the sound playing, if any.
    virtual void stop() = 0;
};

// The system's sound output.
[[nodiscard]] std::unique_ptr<MessagePlayer> MakeMessagePlayer();

}  // namespace talveno::console
