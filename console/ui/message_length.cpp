// SPDX-License-Identifier: MIT
#include "message_length.h"

#include "audio_convert.h"

namespace talveno::console {

namespace {
// Turns a message's byte count into its play time at two bytes per sample. The text is truncated
// to hundredths and the milliseconds are rounded up, using 64-bit arithmetic.
constexpr std::uint32_t kBytesPerSecond = audio::kMessageRate * 2;  // 16-bit samples
}  // namespace

QString MessageLengthText(std::uint32_t dataBytes) {
    // At 8000 samples a second, 37920 bytes give 237 hundredths, shown as "2.37 с".
    const std::uint64_t hundredths = std::uint64_t{dataBytes} * 100 / kBytesPerSecond;
    return QStringLiteral("%1.%2 с")
        .arg(hundredths / 100)
        .arg(static_cast<unsigned>(hundredths % 100), 2, 10, QLatin1Char('0'));
}

int MessageMilliseconds(std::uint32_t dataBytes) {
    return static_cast<int>((std::uint64_t{dataBytes} * 1000 + kBytesPerSecond - 1) /
                            kBytesPerSecond);
}

}  // namespace talveno::console
