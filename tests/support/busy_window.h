// SPDX-License-Identifier: MIT
// A window kept busy now and then, as an operator's desktop keeps it: every
// 170 ms the main thread does 5 to 80 ms of work in one burst, lengths drawn
// from a seeded sequence so that a run can be repeated. The load tests and the
// soak benchmark run loads under it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>

namespace testing_support {

class BusyBursts {
public:
    BusyBursts(QObject* context, std::uint32_t seed) : random_(seed) {
        QObject::connect(&timer_, &QTimer::timeout, context, [this] { burst(); });
    }
    void start() { timer_.start(170); }
    void stop() { timer_.stop(); }

private:
    void burst() {
        random_ = random_ * 1664525U + 1013904223U;
        QElapsedTimer clock;
        clock.start();
        const qint64 length = 5 + static_cast<qint64>((random_ >> 8) % 76);
        while (clock.elapsed() < length) {
        }
    }

    std::uint32_t random_;
    QTimer timer_;
};

}  // namespace testing_support
