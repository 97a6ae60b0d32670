// talveno: the service and configuration console.
#include <QCommandLineParser>

#include "builtin_simulator.h"
#include "main_form.h"
#include "process_priority.h"
#include "single_instance.h"
#include "talveno_application.h"
#include "user_dialogs.h"

using namespace talveno::console;

int main(int argc, char** argv) {
    TalvenoApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Voice annunciator service console"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Open <name> at start instead of COM1."),
                                  QStringLiteral("name"));
    const QCommandLineOption simulator(
        QStringLiteral("simulator"),
        QStringLiteral("Start the simulated device and open it at start."));
    parser.addOption(port);
    parser.addOption(simulator);
    parser.process(app);

    QtUserDialogs dialogs;
    if (parser.isSet(simulator)) {
        // Asked for and impossible here: said plainly, rather than a console
        // that quietly opens COM1 instead.
        const QString why = BuiltInSimulator::UnavailableReason();
        if (!why.isEmpty()) {
            dialogs.showMessage(QStringLiteral("TALVENO"), QStringLiteral("Имитатор не запущен."),
                                BoxIcon::Error, why);
            return 1;
        }
    }
    SingleInstance instance(kCaption);
    if (!instance.acquire()) {
        dialogs.showMessage(QStringLiteral(" Внимание: "),
                            QStringLiteral(" Приложение уже запущено ! "), BoxIcon::Warning);
        return 0;
    }
    RaiseProcessPriority();
    app.setDialogs(&dialogs);

    ConsoleOptions options;
    if (parser.isSet(port)) {
        options.port = parser.value(port);
    }
    // Started before the window and ended after it: the window's link talks
    // to it until the window is gone.
    std::unique_ptr<BuiltInSimulator> device;
    if (parser.isSet(simulator)) {
        QString why;
        device = BuiltInSimulator::Start(why);
        if (device) {
            options.simulatorPort = device->portPath();
        } else {
            dialogs.showMessage(QStringLiteral("TALVENO"), QStringLiteral("Имитатор не запущен."),
                                BoxIcon::Error, why);
        }
    }

    TMainForm form(dialogs, options);
    form.show();
    (void)app.exec();
    return 0;
}
