// SPDX-License-Identifier: MIT
// The sound output over the system's PlaySound (winmm): it plays a PCM WAV
// file as it is, in the background, and needs no multimedia library.
#include <windows.h>
// mmsystem.h after windows.h, which it needs.
#include <mmsystem.h>

#include "message_player.h"

namespace talveno::console {

namespace {

class Win32MessagePlayer final : public MessagePlayer {
public:
    ~Win32MessagePlayer() override { stop(); }
    QString play(const QString& path) override {
        if (waveOutGetNumDevs() == 0) {
            return kNoAudioOutputText;
        }
        // Asynchronous: returns at once, and a new sound ends the last one.
        // SND_NODEFAULT: a file that cannot be played stays silent instead of
        // the system's default sound.
        const bool playing = PlaySoundW(reinterpret_cast<LPCWSTR>(path.utf16()), nullptr,
                                        SND_FILENAME | SND_ASYNC | SND_NODEFAULT) != FALSE;
        return playing ? QString() : kPlayFailedText;
    }
    void stop() override { (void)PlaySoundW(nullptr, nullptr, 0); }
};

}  // namespace

std::unique_ptr<MessagePlayer> MakeMessagePlayer() {
    return std::make_unique<Win32MessagePlayer>();
}

}  // namespace talveno::console
