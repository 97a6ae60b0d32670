// SPDX-License-Identifier: MIT
#include "cli_app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "atomic_file.h"
#include "audio_convert.h"
#include "config_files.h"
#include "config_json.h"
#include "device_ops.h"
#include "exit_codes.h"
#include "image_commands.h"
#include "image_file.h"
#include "json_text.h"
#include "message_files.h"
#include "message_load.h"
#include "output.h"
#include "port_failure_text.h"
#include "port_list.h"
#include "production_record.h"
#include "quoted.h"
#include "regular_file_check.h"
#include "utf8_path.h"

namespace talveno::cli {

namespace {

using namespace std::chrono_literals;

// Spacing between the starts of two status reads. The wait after a read fills only what remains,
// so a read taking 100 ms leaves about 200 ms of waiting.
constexpr auto kWatchPeriod = 300ms;

// The end of --help: every exit code, then examples.
constexpr const char* kHelpFooter = R"(
Exit codes:
  0    done (for every port)
  1    a port or a device failed: did not open, did not answer, verify failed
  2    bad usage or a bad input file: nothing was sent to any device
  3    a result or an output file could not be written (standard output
       closed or full, an output file refused or not written)
  4    flash mode unknown: a flash mode request went out more than once; the
       device may still be in flash mode: switch it off and on
  130  stopped by Ctrl+C (SIGINT), 143 by SIGTERM, 129 by SIGHUP: the request
       under way was finished, flash mode switched out, outputs left as they were
Several ports: the worst of their codes (4, then 130/143/129, 3, 1, 2).

Examples:
  talveno-cli ports
  talveno-cli status -p /dev/ttyUSB0
  talveno-cli load -p /dev/ttyUSB0 0=hello.wav 3=alarm.wav
  talveno-cli load -p /dev/ttyUSB0 -p /dev/ttyUSB1 --json 0=hello.wav >> load-log.jsonl
  talveno-cli load -p COM3 --convert --trim 5=speech.mp3
  talveno-cli config read -p /dev/ttyUSB0 -o site.klc
  talveno-cli config write -p /dev/ttyUSB0 site.json
  talveno-cli convert speech.ogg message.wav --normalize
  TALVENO_PORT=/dev/ttyUSB0 talveno-cli status --watch)";

// State every command shares: the streams, the run settings, a trace that stays null unless
// --trace is given, and the JSON choice. With several ports, every port thread reads the same
// Context through a reference.
struct Context {
    Output& output;
    const RunSettings& settings;
    std::unique_ptr<Trace> trace;
    // Set by the --json flag of whichever subcommand was given.
    bool json = false;  // results as JSON objects, one per line
};

// Runs `work` for every port, one thread each when there are several, and
// gives the worst exit code.
using Json = nlohmann::ordered_json;

// Runs `work` for every port, one thread each when there are several, and
// gives the worst exit code. `failed` reports a port that did not open.
int ForEachPort(Context& ctx, const std::vector<std::string>& ports,
                const std::function<int(DeviceExchange&, PortOutput&)>& work,
                const std::function<void(PortOutput&, const std::string&)>& failed = {}) {
    // Decides whether threads are started, and is passed to each PortOutput.
    const bool several = ports.size() > 1;
    // Serves one port: opens it, runs `work` on a DeviceExchange over it, closes it and returns
    // that port's exit code. With several ports it runs on each port's own thread.
    const auto serve = [&](const std::string& port) {
        PortOutput out(ctx.output, port, several, ctx.json);
        SerialLine line(port);
        // A port that does not open never reaches `work`. Its reason goes to standard error,
        // `failed` (when set) writes its result object, and the port counts as a device failure.
        if (!line.open()) {
            // The console's text names the port itself.
            const std::string why =
                line.error() + ": " + console::PortFailureText(line.errorDetail());
            ctx.output.errorLine(why);
            if (failed) {
                failed(out, why);
            }
            return kExitDevice;
        }
        // Zero leaves the line's timing as SerialLine sets it.
        if (ctx.settings.lineTimedBaud != 0) {
            line.setLineTimed(ctx.settings.lineTimedBaud);
        }
        if (ctx.settings.clock) {
            // The settings' clock takes a port name. It is wrapped so the line's clock needs none:
            // the clock is captured by reference and the port name by value.
            line.setClock([&clock = ctx.settings.clock, port] { return clock(port); });
        }
        DeviceExchange session(line, port, ctx.trace.get());
        // The exchange watches the same stop flag as the commands, so a signal can end it between
        // requests.
        session.setStop(&InterruptFlag());
        // A stop that came before this port's work began skips the work entirely.
        const int code = InterruptFlag().load() ? InterruptedExitCode() : work(session, out);
        line.close();
        // Damaged replies are reported whatever the port's exit code. The count is read after the
        // line is closed.
        if (session.damagedReplies() > 0) {
            out.errorLine(std::to_string(session.damagedReplies()) +
                          " damaged replies (bad checksum) passed over and asked again");
        }
        return code;
    };
    // A single port is served on the calling thread.
    if (!several) {
        return serve(ports.front());
    }
    // Each thread writes only its own slot, so the vector needs no lock. Slots start at kExitOk.
    std::vector<int> codes(ports.size(), kExitOk);
    std::vector<std::thread> threads;
    threads.reserve(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // `i` is copied; everything else is captured by reference, which holds because every
        // thread is joined before this function returns.
        threads.emplace_back([&, i] { codes[i] = serve(ports[i]); });
    }
    int worst = kExitOk;
    // Joined in order and combined with WorseExit: codes {1, 3} give 3, and {3, 4} give 4.
    for (std::size_t i = 0; i < threads.size(); ++i) {
        threads[i].join();
        worst = WorseExit(worst, codes[i]);
    }
    return worst;
}

// "status: Устройство не отвечает!": the request, then why it failed.
std::string NoAnswerText(const DeviceExchange& session, RequestKind kind, RequestResult result) {
    const std::string request(protocol::SpecOf(kind).name);
    if (result == RequestResult::LineFailed) {
        return request + ": " + session.lineError();
    }
    return request + ": " + std::string(protocol::SpecOf(kind).noAnswer);
}

// A result object: port first, then the fields of `fields`.
void Record(PortOutput& out, Json fields) {
    // ordered_json keeps insertion order, so "port" stays first. A field also named "port" would
    // replace its value but keep that first place.
    Json record = {{"port", out.port()}};
    for (auto& [key, value] : fields.items()) {
        record[key] = std::move(value);
    }
    out.record(JsonText(record));
}

// The result object of a command that works on files, not ports: its port
// is empty.
void FileRecord(Context& ctx, Json fields) {
    // JSON is forced here, so callers check ctx.json before calling.
    PortOutput out(ctx.output, "", false, true);
    Record(out, std::move(fields));
}

// A command refused or failed without a port: the reason on standard error
// and, with --json, as a result object too.
int Refuse(Context& ctx, const std::string& why, int code) {
    ctx.output.errorLine(why);
    if (ctx.json) {
        FileRecord(ctx, {{"result", "failed"}, {"error", why}});
    }
    return code;
}

// A port that did not open, as a result object when results are JSON.
std::function<void(PortOutput&, const std::string&)> FailedRecord(const Context& ctx) {
    // An empty function means ForEachPort's `if (failed)` skips the call, so no object is written
    // without --json.
    if (!ctx.json) {
        return {};
    }
    return [](PortOutput& out, const std::string& why) {
        Record(out, {{"result", "failed"}, {"error", why}});
    };
}

// --dry-run: the files were checked; the port opens and the device answers.
int DryRun(Context& ctx, const std::vector<std::string>& ports) {
    // One status request per port. A stop during that request outranks its result.
    return ForEachPort(
        ctx, ports,
        [&](DeviceExchange& session, PortOutput& out) {
            const StatusReply reply = ReadDeviceStatus(session);
            if (InterruptFlag().load()) {
                return InterruptedExitCode();
            }
            if (reply.result != RequestResult::Replied) {
                const std::string why = NoAnswerText(session, RequestKind::Status, reply.result);
                out.errorLine(why);
                if (out.json()) {
                    Record(out, {{"result", "failed"}, {"error", why}});
                }
                return kExitDevice;
            }
            out.line("ready: the device answers (dry run, nothing written)");
            if (out.json()) {
                Record(out, {{"result", "ready"}});
            }
            return kExitOk;
        },
        FailedRecord(ctx));
}

// One line per '\n'-separated piece. "a\n\nb" gives "a", "" and "b". A trailing newline adds no
// empty last line, and empty text emits nothing.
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

int Status(Context& ctx, const std::vector<std::string>& ports, bool watch) {
    auto& stop = InterruptFlag();
    // Clearing the screen is kept to one port on a terminal without JSON: with several ports their
    // lines would wipe each other, and escape codes would break JSON lines.
    const bool redraw = watch && ctx.output.terminal() && ports.size() == 1 && !ctx.json;
    const auto work = [&](DeviceExchange& session, PortOutput& out) {
        // True while the last read replied. In watch mode, a run of failures reports its error
        // once, at the first failure, until a reply comes again.
        bool answering = true;
        for (;;) {
            // Taken before the read, so the read's own time counts toward the period.
            const auto next = std::chrono::steady_clock::now() + kWatchPeriod;
            const StatusReply reply = ReadDeviceStatus(session);
            // A stop during the read ends the port before anything is printed for it.
            if (stop.load()) {
                return InterruptedExitCode();
            }
            if (reply.result == RequestResult::Replied) {
                if (redraw) {
                    // ANSI escapes: cursor home, then clear the screen.
                    ctx.output.raw("\033[H\033[2J");
                }
                if (out.json()) {
                    out.record(StatusJson(out.port(), reply.status));
                } else {
                    EmitLines(out, StatusText(reply.status));
                }
                answering = true;
            } else {
                const std::string why = NoAnswerText(session, RequestKind::Status, reply.result);
                // Silence is shown and watched through, as the console does;
                // a port that is gone ends the watch.
                if (answering || !watch) {
                    out.errorLine(why);
                }
                if (out.json()) {
                    Record(out, {{"result", "failed"}, {"error", why}, {"answering", false}});
                }
                answering = false;
                // A line failure ends even a watch as a device failure. Other unanswered reads
                // keep the watch going.
                if (!watch || reply.result == RequestResult::LineFailed) {
                    return kExitDevice;
                }
            }
            if (!watch) {
                return kExitOk;
            }
            // Waits in 10 ms steps, so a stop is noticed within about 10 ms rather than after the
            // whole period.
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
    };
    return ForEachPort(ctx, ports, work, FailedRecord(ctx));
}

// "2 of 3 messages loaded", after a load; flash mode unknown said on both
// streams.
void SayLoaded(PortOutput& out, const LoadOutcome& outcome, std::size_t messages) {
    int loaded = 0;
    for (const MessageResult& r : outcome.messages) {
        loaded += r.loaded ? 1 : 0;
    }
    out.line(std::to_string(loaded) + " of " + std::to_string(messages) + " messages loaded" +
             (outcome.interrupted ? ", interrupted" : "") +
             (outcome.modeUnknown ? std::string(", ") + kModeUnknownText : ""));
    if (outcome.modeUnknown) {
        out.errorLine(kModeUnknownText);
    }
}

// Every file is checked and prepared before any port opens, so a bad file ends with the usage code
// and nothing sent. A dry run stops after asking each device's status.
int Load(Context& ctx, const std::vector<std::string>& ports,
         const std::vector<std::string>& messages, const PrepareOptions& prepare, bool dryRun) {
    if (prepare.convert && !audio::AudioConversionAvailable()) {
        ctx.output.errorLine("--convert: audio conversion is not part of this build");
        return kExitUsage;
    }
    const PreparedBatch batch = PrepareMessages(messages, prepare);
    if (!batch.ok) {
        return Refuse(ctx, batch.error, kExitUsage);
    }
    if (dryRun) {
        return DryRun(ctx, ports);
    }
    // One result object per message, also for those never reached.
    const auto records = [&](PortOutput& out, const LoadOutcome* outcome,
                             const std::string& portFailure) {
        for (const PreparedMessage& m : batch.messages) {
            Json fields = {{"message", m.number}, {"file", m.file}, {"bytes", m.dataBytes}};
            const MessageVerdict verdict = VerdictOf(outcome, m.number, portFailure);
            fields["seconds"] = verdict.seconds;
            fields["result"] = verdict.result;
            fields["error"] = verdict.error;
            Record(out, std::move(fields));
        }
    };
    std::function<void(PortOutput&, const std::string&)> failed;
    if (ctx.json) {
        failed = [&](PortOutput& out, const std::string& why) { records(out, nullptr, why); };
    }
    const auto work = [&](DeviceExchange& session, PortOutput& out) {
        // Every port thread loads the same prepared batch, which is only read here.
        const LoadOutcome outcome = LoadMessages(session, batch.messages, out, InterruptFlag());
        SayLoaded(out, outcome, batch.messages.size());
        if (out.json()) {
            records(out, &outcome, {});
        }
        return outcome.exitCode;
    };
    return ForEachPort(ctx, ports, work, failed);
}

int ConfigRead(Context& ctx, const std::string& port, const std::string& file) {
    // Nothing is sent for an output that could never be written.
    if (!file.empty()) {
        // The output is checked before the port opens, so a file that cannot be written costs no
        // exchange with the device.
        if (const std::string why = CheckRecordOutput(fileio::PathFromUtf8(file)); !why.empty()) {
            return Refuse(ctx, why, kExitUsage);
        }
    }
    const auto result = [&](PortOutput& out, const std::string& outcome, const std::string& why,
                            const console::ConfigRecord* record) {
        if (!out.json()) {
            return;
        }
        Json fields = {{"result", outcome}, {"error", why}, {"file", file}};
        // The record is embedded only without -o; with -o it goes to the file and the object names
        // that file.
        if (record != nullptr && file.empty()) {
            fields["config"] = Json::parse(ConfigToJson(*record));
        }
        Record(out, std::move(fields));
    };
    const auto work = [&](DeviceExchange& session, PortOutput& out) {
        const RecordReply reply = ReadDeviceConfig(session);
        if (InterruptFlag().load()) {
            return InterruptedExitCode();  // the output file left as it was
        }
        if (reply.result != RequestResult::Replied) {
            const std::string why = NoAnswerText(session, RequestKind::ConfigRead, reply.result);
            out.errorLine(why);
            result(out, "failed", why, nullptr);
            return kExitDevice;
        }
        if (file.empty()) {
            EmitLines(out, ConfigText(reply.record));
            result(out, "read", "", &reply.record);
            return kExitOk;
        }
        std::string error;
        // The device did answer, so a failed write counts as an output failure (3), not a device
        // one.
        if (!WriteRecordFile(fileio::PathFromUtf8(file), reply.record, error)) {
            out.errorLine(error);
            result(out, "failed", error, nullptr);
            return kExitOutput;
        }
        out.line("configuration written to " + file);
        result(out, "read", "", &reply.record);
        return kExitOk;
    };
    std::function<void(PortOutput&, const std::string&)> failed;
    if (ctx.json) {
        failed = [&](PortOutput& out, const std::string& why) {
            result(out, "failed", why, nullptr);
        };
    }
    // A one-port list, so ForEachPort serves it on this thread.
    return ForEachPort(ctx, {port}, work, failed);
}

// What writing a record and reading it back came to.
struct ConfigWriteResult {
    std::string error;         // empty when the device holds the record
    bool written = false;      // the device acknowledged the write
    bool interrupted = false;  // a stop signal came: nothing more was asked
};

// Writes the record as the console's configuration page would, reads it back
// and compares (differences listed as lines first). `config write` and
// `program` both end this way.
ConfigWriteResult WriteAndVerifyConfig(DeviceExchange& session, PortOutput& out,
                                       const console::ConfigRecord& opened) {
    ConfigWriteResult outcome;
    // The stop flag is checked after each request. A stop after the write returns without reading
    // back, and `written` tells whether the write was acknowledged.
    const RequestResult written = WriteDeviceConfig(session, opened);
    outcome.written = written == RequestResult::Replied;
    if (InterruptFlag().load()) {
        outcome.interrupted = true;
        return outcome;
    }
    if (!outcome.written) {
        outcome.error = NoAnswerText(session, RequestKind::ConfigWrite, written);
        return outcome;
    }
    const RecordReply back = ReadDeviceConfig(session);
    if (InterruptFlag().load()) {
        outcome.interrupted = true;
        return outcome;
    }
    if (back.result != RequestResult::Replied) {
        outcome.error = "read back: " + NoAnswerText(session, RequestKind::ConfigRead, back.result);
        return outcome;
    }
    // The read-back is compared with RecordToWrite of the opened record, the same form whose size
    // ConfigWrite reports, not with the record as it was opened.
    const std::string differences = RecordDifferences(RecordToWrite(opened), back.record);
    if (!differences.empty()) {
        // The differences go out as lines before the error is returned.
        EmitLines(out, differences);
        outcome.error = "verify FAILED: the device holds another record";
        return outcome;
    }
    out.line("configuration written and verified");
    return outcome;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int ConfigWrite(Context& ctx, const std::vector<std::string>& ports, const std::string& file,
                bool dryRun) {
    // The file is read and checked before any port is opened, so a bad file sends nothing.
    const RecordRead read = ReadRecordFile(fileio::PathFromUtf8(file));
    if (!read.ok) {
        return Refuse(ctx, read.error, kExitUsage);
    }
    if (dryRun) {
        return DryRun(ctx, ports);
    }
    // Used here only for its size in the result object.
    const console::ConfigRecord wanted = RecordToWrite(read.record);
    const auto result = [&](PortOutput& out, double seconds, const std::string& error) {
        if (out.json()) {
            Record(out, {{"file", file},
                         {"bytes", wanted.size()},
                         {"seconds", seconds},
                         {"result", error.empty() ? "written and verified" : "failed"},
                         {"error", error}});
        }
    };
    const auto work = [&](DeviceExchange& session, PortOutput& out) {
        const auto start = std::chrono::steady_clock::now();
        const ConfigWriteResult written = WriteAndVerifyConfig(session, out, read.record);
        if (written.interrupted) {
            // The message says whether the write was acknowledged before the stop.
            out.errorLine(written.written ? "interrupted: the record was written, not read back"
                                          : "interrupted");
            return InterruptedExitCode();
        }
        if (!written.error.empty()) {
            out.errorLine(written.error);
        }
        result(out, SecondsSince(start), written.error);
        // Any error, whether no answer, a failed read-back or a mismatch, ends as a device
        // failure. The result object is written first.
        return written.error.empty() ? kExitOk : kExitDevice;
    };
    std::function<void(PortOutput&, const std::string&)> failed;
    if (ctx.json) {
        // A port that did not open reports 0 seconds and its opening error.
        failed = [&](PortOutput& out, const std::string& why) { result(out, 0, why); };
    }
    return ForEachPort(ctx, ports, work, failed);
}

// A whole device from an image: its messages as load sends them, then its
// configuration as config write sends it, one production record per port.
int Program(Context& ctx, const std::vector<std::string>& ports, const std::string& file,
            bool dryRun) {
    // The image is decoded and checked before any port opens. A dry run stops after asking each
    // device's status.
    const image::ImageDecoding read = image::ReadImageFile(fileio::PathFromUtf8(file));
    if (!read.ok) {
        return Refuse(ctx, read.error, kExitUsage);
    }
    if (dryRun) {
        return DryRun(ctx, ports);
    }
    const std::vector<PreparedMessage> messages = ImageMessages(read.image);
    // Computed once from the image file and shown both in the closing line and in each production
    // record.
    const std::string digest = image::DigestHex(read.fileDigest);
    const auto record = [&](PortOutput& out, const ProductionRun& run) {
        if (out.json()) {
            out.record(ProductionRecordJson(out.port(), file, digest, read.image, run));
        }
    };
    const auto work = [&](DeviceExchange& session, PortOutput& out) {
        ProductionRun run;
        // Wall-clock times for the production record, unlike the steady clock used for seconds
        // elsewhere.
        run.start = std::chrono::system_clock::now();
        // An image of the configuration alone (the console saves one when
        // no row has a file) leaves flash mode alone.
        if (!messages.empty()) {
            run.load = LoadMessages(session, messages, out, InterruptFlag());
            SayLoaded(out, run.load, messages.size());
        }
        int code = run.load.exitCode;
        // A stop after a successful load, or with no messages to load, is marked as interrupted
        // here, so the configuration is never written.
        if (code == kExitOk && InterruptFlag().load()) {
            run.load.interrupted = true;
            code = InterruptedExitCode();
        }
        // The configuration is written only after every message loaded. A failed or stopped load
        // leaves the device's record as it was.
        if (code == kExitOk) {
            const ConfigWriteResult written = WriteAndVerifyConfig(session, out, read.image.config);
            run.configError = written.error;
            // Verified only when the write was not interrupted and no error was returned.
            run.configVerified = !written.interrupted && written.error.empty();
            if (written.interrupted) {
                run.load.interrupted = true;
                run.configError = written.written
                                      ? "interrupted: the record was written, not read back"
                                      : "interrupted";
                out.errorLine(run.configError);
                code = InterruptedExitCode();
            } else if (!run.configVerified) {
                out.errorLine(run.configError);
                code = kExitDevice;
            }
        }
        run.end = std::chrono::system_clock::now();
        // A closing line is written for every served port, whatever the outcome, with the file and
        // its digest.
        out.line(std::string(code == kExitOk ? "programmed: " : "NOT programmed: ") + file +
                 " (SHA-256 " + digest + ")");
        record(out, run);
        return code;
    };
    std::function<void(PortOutput&, const std::string&)> failed;
    if (ctx.json) {
        // A port that did not open still gets a production record, with equal start and end times
        // and the opening failure.
        failed = [&](PortOutput& out, const std::string& why) {
            ProductionRun run;
            run.start = run.end = std::chrono::system_clock::now();
            run.portFailure = why;
            record(out, run);
        };
    }
    return ForEachPort(ctx, ports, work, failed);
}

int ConfigShow(Context& ctx, const std::string& file) {
    const RecordRead read = ReadRecordFile(fileio::PathFromUtf8(file));
    if (!read.ok) {
        return Refuse(ctx, read.error, kExitUsage);
    }
    // The record's JSON text is parsed, so it sits in the result as an object rather than as one
    // string.
    if (ctx.json) {
        FileRecord(ctx, {{"result", "shown"},
                         {"error", ""},
                         {"file", file},
                         {"config", Json::parse(ConfigToJson(read.record))}});
        return kExitOk;
    }
    // A PortOutput without a port name, so the lines go out as they are.
    PortOutput out(ctx.output, "", false);
    EmitLines(out, ConfigText(read.record));
    return kExitOk;
}

int ConfigConvert(Context& ctx, const std::string& in, const std::string& outFile) {
    // The input is read and the output checked before anything is written, so a refusal leaves the
    // output file as it was.
    const RecordRead read = ReadRecordFile(fileio::PathFromUtf8(in));
    if (!read.ok) {
        return Refuse(ctx, read.error, kExitUsage);
    }
    if (const std::string why = CheckRecordOutput(fileio::PathFromUtf8(outFile)); !why.empty()) {
        return Refuse(ctx, why, kExitUsage);
    }
    // A stop during the read leaves the output file untouched.
    if (InterruptFlag().load()) {
        return InterruptedExitCode();
    }
    std::string error;
    if (!WriteRecordFile(fileio::PathFromUtf8(outFile), read.record, error)) {
        return Refuse(ctx, error, kExitOutput);
    }
    if (ctx.json) {
        FileRecord(ctx, {{"result", "converted"}, {"error", ""}, {"file", outFile}});
    }
    return kExitOk;
}

int Convert(Context& ctx, const std::string& in, const std::string& outFile,
            const audio::ConvertOptions& options) {
    if (!audio::AudioConversionAvailable()) {
        return Refuse(ctx, "convert: audio conversion is not part of this build", kExitUsage);
    }
    // The conversion opens the file itself; a FIFO would block it there.
    const std::filesystem::path input = fileio::PathFromUtf8(in);
    const std::filesystem::path output = fileio::PathFromUtf8(outFile);
    const fileio::FileCheck check = fileio::CheckRegularFile(input);
    if (!check.ok) {
        return Refuse(ctx, Quoted(in) + ": " + check.reason, kExitUsage);
    }
    // The target is checked before the conversion, which can take a while.
    if (const std::string why = fileio::CheckWritableTarget(output); !why.empty()) {
        return Refuse(ctx, Quoted(outFile) + ": cannot be written (" + why + ")", kExitUsage);
    }
    const audio::ConvertedSound sound = audio::ConvertSound(input, options);
    // A stop during the conversion leaves the output file as it was.
    if (InterruptFlag().load()) {
        return InterruptedExitCode();  // the output file left as it was
    }
    if (!sound.ok) {
        // A sound that cannot be converted counts as a bad input (2). A WAV that cannot be written
        // counts as an output failure (3).
        return Refuse(ctx, sound.error, kExitUsage);
    }
    std::string error;
    if (!audio::WriteMessageWav(output, sound.samples, error)) {
        return Refuse(ctx, error, kExitOutput);
    }
    if (ctx.json) {
        FileRecord(ctx, {{"result", "converted"},
                         {"error", ""},
                         {"file", outFile},
                         {"sourceRate", sound.sourceRate},
                         {"sourceChannels", sound.sourceChannels},
                         {"sourceSeconds", sound.sourceSeconds},
                         {"bytes", sound.samples.size() * 2}});
        return kExitOk;
    }
    // The name apart from the figures: a long one is never cut.
    char facts[128];
    // At most 127 characters; snprintf cuts anything longer instead of writing past `facts`.
    std::snprintf(
        facts, sizeof facts, ": %d Hz, %d channel(s), %.2f s -> 8000 Hz mono, %zu data bytes",
        sound.sourceRate, sound.sourceChannels, sound.sourceSeconds, sound.samples.size() * 2);
    ctx.output.line(outFile + facts);
    return kExitOk;
}

int Ports(Context& ctx, bool json) {
    // A build without port listing refuses with the usage code, not a device failure.
    if (!PortListAvailable()) {
        ctx.output.errorLine("ports: listing ports is not part of this build");
        return kExitUsage;
    }
    const std::vector<PortInfo> ports = ListPorts();
    PortOutput out(ctx.output, "", false);
    // Either form goes out line by line through a PortOutput without a port.
    EmitLines(out, json ? PortsJson(ports) : PortsText(ports));
    return kExitOk;
}

// The name of a command that is not one, as "config frobnicate"; empty when
// every command word is known. Options are passed over: the commands take
// their words before their options.
std::string UnknownCommand(CLI::App& app, const std::vector<std::string>& arguments) {
    CLI::App* level = &app;
    std::string path;
    for (const std::string& argument : arguments) {
        if (argument.starts_with("-")) {
            continue;
        }
        const auto commands = level->get_subcommands([](CLI::App*) { return true; });
        if (commands.empty()) {
            return {};
        }
        const auto known = std::find_if(commands.begin(), commands.end(),
                                        [&](CLI::App* c) { return c->get_name() == argument; });
        if (known == commands.end()) {
            return path + argument;
        }
        level = *known;
        path += argument + " ";
    }
    return {};
}

// The ports to serve: those given with --port, else the one in TALVENO_PORT.
// Empty when they are unusable; `error` then tells why.
std::vector<std::string> PortsToServe(std::vector<std::string> given, std::string& error) {
    // TALVENO_PORT is read only when no --port was given. A variable that is set but empty counts
    // as unset.
    if (given.empty()) {
        const char* fromEnvironment = std::getenv("TALVENO_PORT");
        if (fromEnvironment == nullptr || *fromEnvironment == '\0') {
            error = "--port is required (or set TALVENO_PORT)";
            return {};
        }
        given.emplace_back(fromEnvironment);
    }
    std::set<std::string> seen;
    for (const std::string& port : given) {
        if (port.empty()) {
            error = "--port: an empty port name";
            return {};
        }
        // The same port given twice is refused: two threads would serve one line. "-p A -p A"
        // gives "--port 'A': given twice", depending on how Quoted renders it.
        if (!seen.insert(port).second) {
            error = "--port " + Quoted(port) + ": given twice";
            return {};
        }
    }
    return given;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           const RunSettings& settings) {
    CLI::App app{
        "talveno-cli: loads voice messages, reads and writes the configuration and "
        "watches the inputs of TALVENO devices over serial ports",
        "talveno-cli"};
    app.set_version_flag("--version", "talveno-cli 1.0");
    app.footer(kHelpFooter);
    app.require_subcommand(1);
    // Lets the top-level options such as --trace and -q follow the subcommand.
    app.fallthrough();
    bool trace = false;
    app.add_flag("--trace", trace, "every frame in and out to standard error, in hex");
    bool quiet = false;
    app.add_flag("-q,--quiet", quiet, "no progress on standard error");
    constexpr const char* kPortHelp =
        "serial port; may be given several times (default: TALVENO_PORT)";

    auto* portsCmd = app.add_subcommand("ports", "the serial ports the system knows");
    bool portsJson = false;
    portsCmd->add_flag("--json", portsJson, "as JSON, one object per line and port");

    auto* statusCmd = app.add_subcommand("status", "the 15 inputs and the two analog readings");
    std::vector<std::string> statusPorts;
    // `json` and `dryRun` are shared by every subcommand. Only one subcommand is parsed, so each
    // flag holds that subcommand's value.
    bool json = false;
    bool watch = false;
    // Each -p takes one value; several ports need -p repeated.
    statusCmd->add_option("-p,--port", statusPorts, kPortHelp)->allow_extra_args(false);
    statusCmd->add_flag("--json", json, "as JSON, one object per reading and port");
    statusCmd->add_flag("--watch", watch,
                        "refresh about every 300 ms until Ctrl+C or the port is gone");

    auto* loadCmd = app.add_subcommand("load", "load voice messages into the device FLASH");
    std::vector<std::string> loadPorts;
    std::vector<std::string> messages;
    PrepareOptions prepare;
    bool dryRun = false;
    loadCmd->add_option("-p,--port", loadPorts, kPortHelp)->allow_extra_args(false);
    loadCmd->add_flag("--json", json, "results as JSON, one object per port and message");
    loadCmd->add_flag("--dry-run", dryRun,
                      "check the files, open the ports and ask each device's status; write "
                      "nothing");
    loadCmd->add_option("messages", messages, "N=FILE, N = 0..14")->required();
    loadCmd->add_flag("--convert", prepare.convert, "convert files the device would not take");
    loadCmd->add_flag("--allow-short", prepare.allowShort,
                      "load a WAV file cut short with the data it holds");
    loadCmd->add_flag("--trim", prepare.trim, "with --convert: cut a longer sound to 4.09 s");

    auto* configCmd = app.add_subcommand("config", "the configuration record");
    configCmd->require_subcommand(1);
    auto* readCmd = configCmd->add_subcommand("read", "read the device's record");
    std::vector<std::string> readPort;
    std::string readFile;
    // config read serves one port, so exactly one value is taken here and chosen.front() is used
    // below.
    readCmd->add_option("-p,--port", readPort, "serial port (default: TALVENO_PORT)")
        ->expected(1)
        ->allow_extra_args(false);
    readCmd->add_option("-o,--output", readFile, "write a .klc or .json file");
    readCmd->add_flag("--json", json, "the result (and the record without -o) as one JSON object");
    auto* writeCmd = configCmd->add_subcommand("write", "write a record and verify it");
    std::vector<std::string> writePorts;
    std::string writeFile;
    writeCmd->add_option("-p,--port", writePorts, kPortHelp)->allow_extra_args(false);
    writeCmd->add_flag("--json", json, "results as JSON, one object per port");
    writeCmd->add_flag("--dry-run", dryRun,
                       "check the file, open the ports and ask each device's status; write "
                       "nothing");
    writeCmd->add_option("file", writeFile, ".klc or .json file")->required();
    auto* showCmd = configCmd->add_subcommand("show", "print a .klc or .json file");
    std::string showFile;
    showCmd->add_option("file", showFile, ".klc or .json file")->required();
    showCmd->add_flag("--json", json, "the record as one JSON object");
    auto* convertConfigCmd = configCmd->add_subcommand("convert", ".klc <-> .json");
    std::string configIn;
    std::string configOut;
    convertConfigCmd->add_option("in", configIn, "input file")->required();
    convertConfigCmd->add_option("out", configOut, "output file")->required();
    convertConfigCmd->add_flag("--json", json, "the result as one JSON object");

    auto* convertCmd = app.add_subcommand(
        "convert", "make a sound file into a voice message (mono, 8000 Hz, 16 bit, <= 4.09 s)");
    std::string audioIn;
    std::string audioOut;
    audio::ConvertOptions convertOptions;
    convertCmd->add_option("in", audioIn, "any sound file the audio library reads")->required();
    convertCmd->add_option("out", audioOut, "the WAV file to write")->required();
    convertCmd->add_flag("--normalize", convertOptions.normalize, "loudest sample to full scale");
    convertCmd->add_flag("--trim", convertOptions.trim, "cut a longer sound to 4.09 s");
    convertCmd->add_flag("--json", json, "the result as one JSON object");

    auto* imageCmd = app.add_subcommand("image", "device images: a configuration and its messages");
    imageCmd->require_subcommand(1);
    auto* imageCreateCmd = imageCmd->add_subcommand(
        "create", "make an image of a configuration file and message files");
    ImageCreateRequest create;
    imageCreateCmd->add_option("out", create.output, "the .tvimg file to write")->required();
    imageCreateCmd->add_option("--config", create.config, ".klc or .json file")->required();
    imageCreateCmd->add_option("messages", create.messages, "N=FILE, N = 0..14")->required();
    imageCreateCmd->add_flag("--convert", create.convert,
                             "convert files the device would not take");
    imageCreateCmd->add_flag("--trim", create.trim, "with --convert: cut a longer sound to 4.09 s");
    imageCreateCmd->add_flag("--json", json, "the result as one JSON object");
    imageCreateCmd->add_option("--name", create.names, "N=TEXT: a message's name")
        ->allow_extra_args(false);
    imageCreateCmd->add_option("--note", create.notes, "N=TEXT: a note on a message")
        ->allow_extra_args(false);
    auto* imageShowCmd = imageCmd->add_subcommand("show", "what an image holds");
    // Shared by image show, check, extract and program; only the parsed subcommand fills it.
    std::string imageFile;
    imageShowCmd->add_option("image", imageFile, ".tvimg file")->required();
    imageShowCmd->add_flag("--json", json, "as one JSON object");
    auto* imageCheckCmd = imageCmd->add_subcommand("check", "exit 0 only when an image is whole");
    imageCheckCmd->add_option("image", imageFile, ".tvimg file")->required();
    imageCheckCmd->add_flag("--json", json, "the result as one JSON object");
    auto* imageExtractCmd = imageCmd->add_subcommand(
        "extract", "the messages (NN.wav) and the configuration (config.json) into a folder");
    std::string extractFolder;
    imageExtractCmd->add_option("image", imageFile, ".tvimg file")->required();
    imageExtractCmd->add_option("folder", extractFolder, "made when missing")->required();
    imageExtractCmd->add_flag("--json", json, "the result as one JSON object");

    auto* programCmd = app.add_subcommand(
        "program", "write a whole image into devices: messages, then the configuration");
    std::vector<std::string> programPorts;
    programCmd->add_option("-p,--port", programPorts, kPortHelp)->allow_extra_args(false);
    programCmd->add_flag("--json", json, "one production record per port, as JSON");
    programCmd->add_flag("--dry-run", dryRun,
                         "check the image, open the ports and ask each device's status; write "
                         "nothing");
    programCmd->add_option("image", imageFile, ".tvimg file")->required();

    // Checked before parsing, so a mistyped command gets its own message and the usage code
    // instead of the parser's error.
    const std::string unknown = UnknownCommand(app, arguments);
    if (!unknown.empty()) {
        err << "unknown command '" << Quoted(unknown)
            << "' (talveno-cli --help lists the commands)\n";
        return kExitUsage;
    }
    // CLI11's vector form of parse takes the arguments last first, hence the reversal.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the parse error. Code 0 from --help or
        // --version maps to kExitOk; anything else is a usage error.
        const int code = app.exit(e, out, err);
        return code == 0 ? kExitOk : kExitUsage;
    }

    // Built only after a successful parse; help and parse errors go straight to the raw streams.
    Output output(out, err, {settings.terminal, settings.progressTerminal, quiet});
    Context ctx{output, settings, nullptr, json};
    if (trace) {
        // Trace times count from this moment.
        ctx.trace = std::make_unique<Trace>(output, std::chrono::steady_clock::now());
    }
    // Every command that speaks to devices takes its ports the same way.
    const auto ports = [&](const std::vector<std::string>& given) {
        std::string error;
        std::vector<std::string> chosen = PortsToServe(given, error);
        if (chosen.empty()) {
            output.errorLine(error);
        }
        return chosen;
    };
    const auto run = [&]() -> int {
        if (portsCmd->parsed()) {
            // `json` is bound only to other subcommands' flags, so here it keeps its false start
            // value.
            return Ports(ctx, portsJson || json);
        }
        if (statusCmd->parsed()) {
            const auto chosen = ports(statusPorts);
            return chosen.empty() ? kExitUsage : Status(ctx, chosen, watch);
        }
        if (loadCmd->parsed()) {
            const auto chosen = ports(loadPorts);
            return chosen.empty() ? kExitUsage : Load(ctx, chosen, messages, prepare, dryRun);
        }
        if (readCmd->parsed()) {
            const auto chosen = ports(readPort);
            return chosen.empty() ? kExitUsage : ConfigRead(ctx, chosen.front(), readFile);
        }
        if (writeCmd->parsed()) {
            const auto chosen = ports(writePorts);
            return chosen.empty() ? kExitUsage : ConfigWrite(ctx, chosen, writeFile, dryRun);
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
        if (imageCreateCmd->parsed()) {
            return ImageCreate(output, json, create);
        }
        if (imageShowCmd->parsed()) {
            return ImageShow(output, json, imageFile);
        }
        if (imageCheckCmd->parsed()) {
            return ImageCheck(output, json, imageFile);
        }
        if (imageExtractCmd->parsed()) {
            return ImageExtract(output, json, imageFile, extractFolder);
        }
        if (programCmd->parsed()) {
            const auto chosen = ports(programPorts);
            return chosen.empty() ? kExitUsage : Program(ctx, chosen, imageFile, dryRun);
        }
        // Reached only when no branch above matched; the usage code is returned.
        return kExitUsage;
    };
    const int code = run();
    // Every result was checked as it went; this finds what a buffer still held.
    if (!output.finish()) {
        return WorseExit(code, kExitOutput);
    }
    return code;
}

}  // namespace talveno::cli
