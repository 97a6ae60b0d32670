// SPDX-License-Identifier: MIT
#include "refusal_notice.h"

#include "user_dialogs.h"

namespace talveno::console {

namespace {

const QString kRemoteControlWarning =
    QStringLiteral(" Внимание! \n\n Отмени УДАЛЕННОЕ УПРАВЛЕНИЕ! \n");

}  // namespace

bool ShowRefusal(UserDialogs& dialogs, QWidget* owner, Refusal refusal, const QString& busyText) {
    switch (refusal) {
        case Refusal::None:
            return false;
        case Refusal::RemoteControl:
            // The remote-control box shows the fixed warning text; `busyText` is used only for
            // Refusal::Busy.
            dialogs.showNotice(owner, QStringLiteral("Confirm"), kRemoteControlWarning,
                               BoxIcon::Question);
            // True tells the caller to stop, because a box was shown.
            return true;
        case Refusal::Busy:
            dialogs.showNotice(owner, WarningTitle(), busyText, BoxIcon::Warning);
            return true;
    }
    // Reached only for a value outside the named enumerators; it still counts as a refusal, though
    // no box appears.
    return true;
}

}  // namespace talveno::console
