// SPDX-License-Identifier: MIT
#include "port_failure_text.h"

namespace talveno::console {

// Turns a port error into one message for the operator. Each of the four kinds with a remedy gets
// a Russian sentence that puts the operating system's reason in parentheses and adds a hint; every
// other kind falls out of the switch to the return below.
std::string PortFailureText(const link::PortError& error) {
    const std::string& reason = error.osText;
    switch (error.kind) {
        case link::PortErrorKind::NotFound:
            return "Порт не найден (" + reason +
                   "). Проверьте имя порта и подключение адаптера USB-COM.";
        case link::PortErrorKind::Permission:
            return "Нет доступа к порту (" + reason +
                   "). Пользователь должен входить в группу, которой принадлежит устройство, "
                   "обычно dialout: sudo adduser $USER dialout, затем войдите в систему заново.";
        case link::PortErrorKind::Busy:
            return "Порт занят другой программой (" + reason +
                   "). Закройте её и выберите порт снова.";
        case link::PortErrorKind::Io:
            return "Порт не принял настройки или не отвечает (" + reason + ").";
        case link::PortErrorKind::Closed:
        // Closed and None carry no hint, so their text is the reason alone, unchanged and possibly
        // empty.
        case link::PortErrorKind::None:
            break;
    }
    return reason;
}

}  // namespace talveno::console
