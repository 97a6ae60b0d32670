// SPDX-License-Identifier: MIT
// How long a voice message plays, as the load page shows it.
#pragma once

#include <QString>
#include <cstdint>

#include "wav_message.h"

namespace talveno::console {

// "2.37 с": the seconds `dataBytes` of 16-bit 8 kHz sound last, cut (not
// rounded) to hundredths, so that the most the device holds shows as 4.09.
[[nodiscard]] QString MessageLengthText(std::uint32_t dataBytes);

// The same in milliseconds, rounded up.
[[nodiscard]] int MessageMilliseconds(std::uint32_t dataBytes);

}  // namespace talveno::console
