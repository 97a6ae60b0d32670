// The console's own texts for a device that does not answer, shown in the
// command line's error lines as the console shows them in its message boxes.
#pragma once

#include <string_view>

namespace talveno::cli {

inline constexpr std::string_view kFlashInNoAnswer = " [VUZIR_EVARI IN]  Устройство не отвечает!";
inline constexpr std::string_view kFlashOutNoAnswer = " [VUZIR_EVARI OUT]  Устройство не отвечает!";
inline constexpr std::string_view kEraseNoAnswer = " [Стирание]  Устройство не отвечает!";
inline constexpr std::string_view kPageNoAnswer = " [Загрузка]  Устройство не отвечает!";
inline constexpr std::string_view kNoAnswer = "Устройство не отвечает!";

}  // namespace talveno::cli
