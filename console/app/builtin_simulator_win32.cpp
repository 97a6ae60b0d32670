// SPDX-License-Identifier: MIT
#include "builtin_simulator.h"

namespace talveno::console {

// The simulated device serves on a pseudo-terminal, which Windows lacks, and
// a COM port pair would need a virtual port driver. On Windows the device runs
// as talveno-devsim on a Linux machine joined by a null-modem cable.
QString BuiltInSimulator::UnavailableReason() {
    return QStringLiteral(
        "Встроенный имитатор в Windows недоступен: ему нужен псевдотерминал. Запустите "
        "talveno-devsim --port на машине с Linux, соедините её с этим компьютером "
        "нуль-модемным кабелем и выберите порт в меню \"Связь...\".");
}

std::unique_ptr<BuiltInSimulator> BuiltInSimulator::Start(QString& error) {
    error = UnavailableReason();
    return nullptr;
}

}  // namespace talveno::console
