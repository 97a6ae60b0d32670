// SPDX-License-Identifier: MIT
// Telling the operator why something asked for does not happen now (remote
// control on, or a wait for the device under way). The box does not wait for
// its OK: a refusal comes while a handler may wait for the device, and that
// wait must go on serving the link.
#pragma once

#include <QString>

#include "device_session.h"

class QWidget;

namespace talveno::console {

class UserDialogs;

// Shows why `refusal` stops what was asked, `busyText` for a wait under way,
// in a box modal to `owner`'s window; false (and no box) for Refusal::None.
bool ShowRefusal(UserDialogs& dialogs, QWidget* owner, Refusal refusal, const QString& busyText);

}  // namespace talveno::console
