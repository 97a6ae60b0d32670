// SPDX-License-Identifier: MIT
// The load page's sound output in tests: plays nothing, keeps what it was
// asked to play.
#pragma once

#include <QString>
#include <vector>

#include "message_player.h"

namespace testing_support {

class RecordingPlayer final : public talveno::console::MessagePlayer {
public:
    bool play(const QString& path) override {
        played.push_back(path);
        return true;
    }
    void stop() override { ++stops; }

    std::vector<QString> played;
    int stops = 0;
};

}  // namespace testing_support
