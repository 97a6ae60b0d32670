#include "cli_app.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "audio_convert.h"
#include "config_files.h"
#include "config_json.h"
#include "device_ops.h"
#include "exit_codes.h"
#include "message_files.h"
#include "message_load.h"
#include "output.h"
#include "port_failure_text.h"
#include "port_list.h"
#include "regular_file.h"

namespace talveno::cli {

namespace {

using namespace std::chrono_literals;

constexpr auto kWatchPeriod = 300ms;

struct Context {
    Output& output;
    const RunSettings& settings;
    std::unique_ptr<Trace> trace;
};

// Runs `work` for every port, one thread each when there are several, and
// gives the worst exit code.
int ForEachPort(Context& ctx, const std::vector<std::string>& ports,
                const std::function<int(DeviceExchange&, PortOutput&)>& work) {
    const bool several = ports.size() > 1;
    const auto serve = [&](const std::string& port) {
        PortOutput out(ctx.output, port, several);
        SerialLine line(port);
        if (!line.open()) {
            out.errorLine(line.error() + ": " + console::PortFailureText(line.errorDetail()));
            return kExitDevice;
        }
        if (ctx.settings.lineTimedBaud != 0) {
            line.setLineTimed(ctx.settings.lineTimedBaud);
        }
        DeviceExchange session(line, port, ctx.trace.get());
        const int code = work(session, out);
        line.close();
        return code;
    };
    if (!several) {
        return serve(ports.front());
    }
    std::vector<int> codes(ports.size(), kExitOk);
    std::vector<std::thread> threads;
    threads.reserve(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        threads.emplace_back([&, i] { codes[i] = serve(ports[i]); });
    }
    int worst = kExitOk;
    for (std::size_t i = 0; i < threads.size(); ++i) {
        threads[i].join();
        worst = WorseExit(worst, codes[i]);
    }
    return worst;
}

std::string NoAnswerText(const DeviceExchange& session, RequestKind kind, RequestResult result) {
    if (result == RequestResult::LineFailed) {
        return session.lineError();
    }
    return std::string(protocol::SpecOf(kind).noAnswer);
}

void EmitLines(PortOutput& out, const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out.line(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

int Status(Context& ctx, const std::vector<std::string>& ports, bool json, bool watch) {
    auto& stop = InterruptFlag();
    const bool redraw = watch && ctx.output.terminal() && ports.size() == 1 && !json;
    return ForEachPort(ctx, ports, [&](DeviceExchange& session, PortOutput& out) {
        for (;;) {
            const auto next = std::chrono::steady_clock::now() + kWatchPeriod;
            const StatusReply reply = ReadDeviceStatus(session);
            if (reply.result != RequestResult::Replied) {
                out.errorLine(NoAnswerText(session, RequestKind::Status, reply.result));
                return kExitDevice;
            }
            if (redraw) {
                ctx.output.out() << "\033[H\033[2J";
            }
            EmitLines(out, json ? StatusJson(reply.block) : StatusText(reply.block));
            if (!watch) {
                return kExitOk;
            }
            while (std::chrono::steady_clock::now() < next) {
                if (stop.load()) {
                    return InterruptedExitCode();
                }
                std::this_thread::sleep_for(10ms);
            }
            if (stop.load()) {
                return InterruptedExitCode();
            }
        }
    });
}

int Load(Context& ctx, const std::vector<std::string>& ports,
         const std::vector<std::string>& messages, const PrepareOptions& prepare) {
    if (prepare.convert && !AudioConversionAvailable()) {
        ctx.output.errorLine("--convert: audio conversion is not part of this build");
        return kExitUsage;
    }
    const PreparedBatch batch = PrepareMessages(messages, prepare);
    if (!batch.ok) {
        ctx.output.errorLine(batch.error);
        return kExitUsage;
    }
    return ForEachPort(ctx, ports, [&](DeviceExchange& session, PortOutput& out) {
        const LoadOutcome outcome = LoadMessages(session, batch.messages, out, InterruptFlag());
        int loaded = 0;
        for (const MessageResult& r : outcome.messages) {
            loaded += r.loaded ? 1 : 0;
        }
        out.line(std::to_string(loaded) + " of " + std::to_string(batch.messages.size()) +
                 " messages loaded" + (outcome.interrupted ? ", interrupted" : ""));
        return outcome.exitCode;
    });
}

int ConfigRead(Context& ctx, const std::string& port, const std::string& file) {
    return ForEachPort(ctx, {port}, [&](DeviceExchange& session, PortOutput& out) {
        const RecordReply reply = ReadDeviceConfig(session);
        if (reply.result != RequestResult::Replied) {
            out.errorLine(NoAnswerText(session, RequestKind::ConfigRead, reply.result));
            return kExitDevice;
        }
        if (file.empty()) {
            EmitLines(out, ConfigText(reply.record));
            return kExitOk;
        }
        std::string error;
        if (!WriteRecordFile(file, reply.record, error)) {
            out.errorLine(error);
            return kExitUsage;
        }
        out.line("configuration written to " + file);
        return kExitOk;
    });
}

int ConfigWrite(Context& ctx, const std::vector<std::string>& ports, const std::string& file) {
    const RecordRead read = ReadRecordFile(file);
    if (!read.ok) {
        ctx.output.errorLine(read.error);
        return kExitUsage;
    }
    const console::ConfigRecord wanted = RecordToWrite(read.record);
    return ForEachPort(ctx, ports, [&](DeviceExchange& session, PortOutput& out) {
        const RequestResult written = WriteDeviceConfig(session, read.record);
        if (written != RequestResult::Replied) {
            out.errorLine("write: " + NoAnswerText(session, RequestKind::ConfigWrite, written));
            return kExitDevice;
        }
        const RecordReply back = ReadDeviceConfig(session);
        if (back.result != RequestResult::Replied) {
            out.errorLine("read back: " +
                          NoAnswerText(session, RequestKind::ConfigRead, back.result));
            return kExitDevice;
        }
        const std::string differences = RecordDifferences(wanted, back.record);
        if (!differences.empty()) {
            out.errorLine("verify FAILED: the device holds another record");
            EmitLines(out, differences);
            return kExitDevice;
        }
        out.line("configuration written and verified");
        return kExitOk;
    });
}

int ConfigShow(Context& ctx, const std::string& file) {
    const RecordRead read = ReadRecordFile(file);
    if (!read.ok) {
        ctx.output.errorLine(read.error);
        return kExitUsage;
    }
    PortOutput out(ctx.output, "", false);
    EmitLines(out, ConfigText(read.record));
    return kExitOk;
}

int ConfigConvert(Context& ctx, const std::string& in, const std::string& outFile) {
    const RecordRead read = ReadRecordFile(in);
    if (!read.ok) {
        ctx.output.errorLine(read.error);
        return kExitUsage;
    }
    std::string error;
    if (!WriteRecordFile(outFile, read.record, error)) {
        ctx.output.errorLine(error);
        return kExitUsage;
    }
    return kExitOk;
}

int Convert(Context& ctx, const std::string& in, const std::string& outFile,
            const ConvertOptions& options) {
    if (!AudioConversionAvailable()) {
        ctx.output.errorLine("convert: audio conversion is not part of this build");
        return kExitUsage;
    }
    // The conversion opens the file itself; a FIFO would block it there.
    const fileio::FileCheck check = fileio::CheckRegularFile(in);
    if (!check.ok) {
        ctx.output.errorLine(in + ": " + check.reason);
        return kExitUsage;
    }
    const ConvertedSound sound = ConvertSound(in, options);
    if (!sound.ok) {
        ctx.output.errorLine(sound.error);
        return kExitUsage;
    }
    std::string error;
    if (!WriteMessageWav(outFile, sound.samples, error)) {
        ctx.output.errorLine(error);
        return kExitUsage;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s: %d Hz, %d channel(s), %.2f s -> 8000 Hz mono, %zu data bytes",
                  outFile.c_str(), sound.sourceRate, sound.sourceChannels, sound.sourceSeconds,
                  sound.samples.size() * 2);
    ctx.output.line(text);
    return kExitOk;
}

int Ports(Context& ctx, bool json) {
    if (!PortListAvailable()) {
        ctx.output.errorLine("ports: listing ports is not part of this build");
        return kExitUsage;
    }
    const std::vector<PortInfo> ports = ListPorts();
    PortOutput out(ctx.output, "", false);
    EmitLines(out, json ? PortsJson(ports) : PortsText(ports));
    return kExitOk;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           const RunSettings& settings) {
    CLI::App app{
        "talveno-cli: loads voice messages, reads and writes the configuration and "
        "watches the inputs of TALVENO devices over serial ports",
        "talveno-cli"};
    app.set_version_flag("--version", "talveno-cli 1.0");
    app.require_subcommand(1);
    app.fallthrough();
    bool trace = false;
    app.add_flag("--trace", trace, "every frame in and out to standard error, in hex");

    auto* portsCmd = app.add_subcommand("ports", "the serial ports the system knows");
    bool portsJson = false;
    portsCmd->add_flag("--json", portsJson, "as JSON");

    auto* statusCmd = app.add_subcommand("status", "the 15 inputs and the two analog readings");
    std::vector<std::string> statusPorts;
    bool statusJson = false;
    bool watch = false;
    statusCmd->add_option("--port", statusPorts, "serial port; may be given several times")
        ->required()
        ->allow_extra_args(false);
    statusCmd->add_flag("--json", statusJson, "as JSON, one object per reading");
    statusCmd->add_flag("--watch", watch, "refresh about every 300 ms until Ctrl+C");

    auto* loadCmd = app.add_subcommand("load", "load voice messages into the device FLASH");
    std::vector<std::string> loadPorts;
    std::vector<std::string> messages;
    PrepareOptions prepare;
    loadCmd->add_option("--port", loadPorts, "serial port; may be given several times")
        ->required()
        ->allow_extra_args(false);
    loadCmd->add_option("messages", messages, "N=FILE, N = 0..14")->required();
    loadCmd->add_flag("--convert", prepare.convert, "convert files the device would not take");
    loadCmd->add_flag("--allow-short", prepare.allowShort,
                      "load a WAV file cut short with the data it holds");

    auto* configCmd = app.add_subcommand("config", "the configuration record");
    configCmd->require_subcommand(1);
    auto* readCmd = configCmd->add_subcommand("read", "read the device's record");
    std::string readPort;
    std::string readFile;
    readCmd->add_option("--port", readPort, "serial port")->required();
    readCmd->add_option("-o,--output", readFile, "write a .klc or .json file");
    auto* writeCmd = configCmd->add_subcommand("write", "write a record and verify it");
    std::vector<std::string> writePorts;
    std::string writeFile;
    writeCmd->add_option("--port", writePorts, "serial port; may be given several times")
        ->required()
        ->allow_extra_args(false);
    writeCmd->add_option("file", writeFile, ".klc or .json file")->required();
    auto* showCmd = configCmd->add_subcommand("show", "print a .klc or .json file");
    std::string showFile;
    showCmd->add_option("file", showFile, ".klc or .json file")->required();
    auto* convertConfigCmd = configCmd->add_subcommand("convert", ".klc <-> .json");
    std::string configIn;
    std::string configOut;
    convertConfigCmd->add_option("in", configIn, "input file")->required();
    convertConfigCmd->add_option("out", configOut, "output file")->required();

    auto* convertCmd = app.add_subcommand(
        "convert", "make a sound file into a voice message (mono, 8000 Hz, 16 bit, <= 4.09 s)");
    std::string audioIn;
    std::string audioOut;
    ConvertOptions convertOptions;
    convertCmd->add_option("in", audioIn, "any sound file the audio library reads")->required();
    convertCmd->add_option("out", audioOut, "the WAV file to write")->required();
    convertCmd->add_flag("--normalize", convertOptions.normalize, "loudest sample to full scale");
    convertCmd->add_flag("--trim", convertOptions.trim, "cut a longer sound to 4.09 s");

    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? kExitOk : kExitUsage;
    }

    Output output(out, err, settings.terminal);
    Context ctx{output, settings, nullptr};
    if (trace) {
        ctx.trace = std::make_unique<Trace>(output, std::chrono::steady_clock::now());
    }
    if (portsCmd->parsed()) {
        return Ports(ctx, portsJson);
    }
    if (statusCmd->parsed()) {
        return Status(ctx, statusPorts, statusJson, watch);
    }
    if (loadCmd->parsed()) {
        return Load(ctx, loadPorts, messages, prepare);
    }
    if (readCmd->parsed()) {
        return ConfigRead(ctx, readPort, readFile);
    }
    if (writeCmd->parsed()) {
        return ConfigWrite(ctx, writePorts, writeFile);
    }
    if (showCmd->parsed()) {
        return ConfigShow(ctx, showFile);
    }
    if (convertConfigCmd->parsed()) {
        return ConfigConvert(ctx, configIn, configOut);
    }
    if (convertCmd->parsed()) {
        return Convert(ctx, audioIn, audioOut, convertOptions);
    }
    return kExitUsage;
}

}  // namespace talveno::cli
