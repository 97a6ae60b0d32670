// SPDX-License-Identifier: MIT
// The sound output over Qt Multimedia: a QSoundEffect takes a PCM WAV file
// as it is and plays it on the default output.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "message_player.h"

namespace talveno::console {

namespace {

class QtMessagePlayer final : public MessagePlayer {
public:
    QString play(const QString& path) override {
        sound_.stop();
        // Without an output Qt only writes a line to standard error and the
        // sound goes nowhere: the operator is told instead.
        if (QMediaDevices::audioOutputs().isEmpty()) {
            return kNoAudioOutputText;
        }
        sound_.setSource(QUrl::fromLocalFile(path));
        sound_.play();
        return sound_.status() == QSoundEffect::Error ? kPlayFailedText : QString();
    }
    void stop() override { sound_.stop(); }

private:
    QSoundEffect sound_;
};

}  // namespace

std::unique_ptr<MessagePlayer> MakeMessagePlayer() {
    return std::make_unique<QtMessagePlayer>();
}

}  // namespace talveno::console
