// talveno: the service and configuration console.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "builtin_simulator.h"
#include "main_form.h"
#include "process_priority.h"
#include "qt_translations.h"
#include "serial_port.h"
#include "single_instance.h"
#include "talveno_application.h"
#include "user_dialogs.h"

using namespace talveno::console;

namespace {

struct Options {
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Open <name> at start instead of COM1."),
                            QStringLiteral("name")};
    QCommandLineOption simulator{
        QStringLiteral("simulator"),
        QStringLiteral("Start the simulated device and open it at start.")};
};

void Describe(QCommandLineParser& parser, const Options& options) {
    parser.setApplicationDescription(QStringLiteral("Voice annunciator service console"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.port);
    parser.addOption(options.simulator);
}

void Name(QCoreApplication& app) {
    app.setApplicationName(QStringLiteral("TALVENO"));
    app.setApplicationVersion(QStringLiteral("1.0"));
}

// --help and --version need no window system: they are answered before the
// application object that would connect to the display exists.
bool AsksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* flag : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], flag) == 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options;
    if (AsksForHelpOrVersion(argc, argv)) {
        QCoreApplication plain(argc, argv);
        Name(plain);
        QCommandLineParser parser;
        Describe(parser, options);
        parser.process(plain);  // prints and exits
        return 0;
    }

    TalvenoApplication app(argc, argv);
    QCommandLineParser parser;
    Describe(parser, options);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        // The console takes options only; a stray word is most likely a
        // port name or a file meant for an option.
        std::fprintf(stderr,
                     "%s: unexpected argument '%s'; the console takes options only (see --help)\n",
                     argv[0], parser.positionalArguments().constFirst().toLocal8Bit().constData());
        return 1;
    }

    (void)InstallQtTranslations(app);
    QtUserDialogs dialogs;
    if (parser.isSet(options.simulator)) {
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
    talveno::link::PutBackPortSettingsOnSignals();
    app.setDialogs(&dialogs);

    ConsoleOptions console;
    if (parser.isSet(options.port)) {
        console.port = parser.value(options.port);
    }
    // Started before the window and ended after it: the window's link talks
    // to it until the window is gone.
    std::unique_ptr<BuiltInSimulator> device;
    if (parser.isSet(options.simulator)) {
        QString why;
        device = BuiltInSimulator::Start(why);
        if (device) {
            console.simulatorPort = device->portPath();
        } else {
            dialogs.showMessage(QStringLiteral("TALVENO"), QStringLiteral("Имитатор не запущен."),
                                BoxIcon::Error, why);
        }
    }

    TMainForm form(dialogs, console);
    form.show();
    (void)app.exec();
    return 0;
}
