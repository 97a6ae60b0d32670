// SPDX-License-Identifier: MIT
// The load page's sound output in tests: plays nothing, keeps what it was
// asked to play, and refuses when told to.
#pragma once

#include <QString>
#include <vector>

#include "message_player.h"

namespace testing_support {

class RecordingPlayer final : public talveno::console::MessagePlayer {
public:
    QString play(const QString& path) override {
        played.push_back(path);
        return refusal;
    }
    void stop() override { ++stops; }

    std::vector<QString> played;
    // What play() answers: empty plays, a text refuses as a system without
    // a sound output does.
    QString refusal;
    int stops = 0;
};

}  // namespace testing_support
