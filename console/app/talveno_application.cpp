// SPDX-License-Identifier: MIT
#include "talveno_application.h"

#include <exception>

#include "program_facts.h"
#include "user_dialogs.h"

namespace talveno::console {

TalvenoApplication::TalvenoApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("TALVENO"));
    setApplicationVersion(kProgramVersion);
}

// An exception thrown out of an event handler is caught here and shown as a handler error, and
// false is returned as if the event went unhandled, so the event loop keeps running.
bool TalvenoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // Until setDialogs gives a non-null target, a local QtUserDialogs shows the message
        // instead.
        QtUserDialogs fallback;
        ShowHandlerError(dialogs_ != nullptr ? *dialogs_ : fallback,
                         QString::fromUtf8(error.what()));
    } catch (...) {
        QtUserDialogs fallback;
        ShowHandlerError(dialogs_ != nullptr ? *dialogs_ : fallback,
                         QStringLiteral("Unknown error."));
    }
    return false;
}

}  // namespace talveno::console
