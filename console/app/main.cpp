// SPDX-License-Identifier: MIT
// talveno: the service and configuration console.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "builtin_simulator.h"
#include "main_form.h"
#include "process_priority.h"
#include "program_facts.h"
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

// Qt's own options (-platform offscreen, -style ...), which the application
// object takes out of the arguments: known here, unlisted in --help, so that
// the arguments can be judged before that object exists.
void AcceptQtOptions(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const char* withValue[] = {"platform",      "platformpluginpath",
                               "platformtheme", "plugin",
                               "qmljsdebugger", "qwindowgeometry",
                               "geometry",      "qwindowicon",
                               "icon",          "qwindowtitle",
                               "title",         "session",
                               "display",       "name",
                               "style",         "stylesheet"};
    for (const char* name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Judges the arguments; false, with the reason on the error output, when they
// are not the console's.
bool ParseArguments(QCommandLineParser& parser, int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s: %s (see --help)\n", argv[0],
                     parser.errorText().toLocal8Bit().constData());
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        // The console takes options only; a stray word is most likely a
        // port name or a file meant for an option.
        std::fprintf(stderr,
                     "%s: unexpected argument '%s'; the console takes options only (see --help)\n",
                     argv[0], parser.positionalArguments().constFirst().toLocal8Bit().constData());
        return false;
    }
    return true;
}

// An empty port name ("--port=", "--port ''") opens nothing: said, not
// guessed.
bool PortNamed(const QCommandLineParser& parser, const Options& options, const char* program) {
    if (parser.isSet(options.port) && parser.value(options.port).trimmed().isEmpty()) {
        std::fprintf(stderr, "%s: не указано имя порта: --port=<имя>, например --port=COM3\n",
                     program);
        return false;
    }
    return true;
}

// Why no window can be shown, or an empty text. Qt ends the program with an
// abort when its window system is missing; this says what is missing first.
// Only the X11 and Wayland platforms need a display named in the
// environment; Windows and Qt's offscreen platform need none.
QString MissingDisplay(const QCommandLineParser& parser) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    (void)parser;
    return {};
#else
    if (parser.isSet(QStringLiteral("display"))) {
        return {};
    }
    QString platforms = parser.value(QStringLiteral("platform"));
    if (platforms.isEmpty()) {
        platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    }
    for (const QString& platform : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!name.startsWith(QStringLiteral("xcb")) &&
            !name.startsWith(QStringLiteral("wayland"))) {
            return {};  // offscreen, vnc, eglfs...: no display needed
        }
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return {};
    }
    return QStringLiteral(
        "нет графического дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): консоли нужен "
        "графический сеанс");
#endif
}

void Name(QCoreApplication& app) {
    app.setApplicationName(QStringLiteral("TALVENO"));
    app.setApplicationVersion(kProgramVersion);
}

// --help and --version need no window system: they are answered before the
// application object that would connect to the display exists, by Qt's own
// printing (which needs an application object, one without a display).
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

    // Judged before the application object, which needs a display and ends
    // the program without one: a wrong argument gets its own message anyway.
    QCommandLineParser parser;
    Describe(parser, options);
    AcceptQtOptions(parser);
    if (!ParseArguments(parser, argc, argv) || !PortNamed(parser, options, argv[0])) {
        return 1;
    }
    if (const QString missing = MissingDisplay(parser); !missing.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], missing.toLocal8Bit().constData());
        return 1;
    }

    TalvenoApplication app(argc, argv);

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
