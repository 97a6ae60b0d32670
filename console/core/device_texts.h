// The texts for a device that does not answer: the console shows them in its
// message boxes, the command line in its error lines.
#pragma once

#include <string_view>

namespace talveno::console {

inline constexpr std::string_view kFlashInNoAnswer = " [VUZIR_EVARI IN]  Устройство не отвечает!";
inline constexpr std::string_view kFlashOutNoAnswer = " [VUZIR_EVARI OUT]  Устройство не отвечает!";
inline constexpr std::string_view kEraseNoAnswer = " [Стирание]  Устройство не отвечает!";
inline constexpr std::string_view kPageNoAnswer = " [Загрузка]  Устройство не отвечает!";
inline constexpr std::string_view kNoAnswer = "Устройство не отвечает!";

}  // namespace talveno::console
