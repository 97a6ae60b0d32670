// SPDX-License-Identifier: MIT
#include "program_options.h"

#include <charconv>
#include <functional>
#include <map>

namespace talveno::devsim {

namespace {

// A whole non-negative number: decimal, or hexadecimal behind "0x".
std::optional<long> ParseNumber(std::string_view text) {
    // "0x" alone is not over two characters, so it stays decimal and fails at the 'x'.
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    // A minus sign parses for a signed long but is refused below; overflow sets ec and is refused
    // too. Example: "0x1F" gives 31.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Empty text, trailing characters, negative values and values over 1'000'000'000 all fail. The
    // cap keeps every accepted value within the int casts the callers make.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > 1'000'000'000) {
        return std::nullopt;
    }
    return value;
}

// Walks the arguments in order. next() must only be called while not done(). value() gives nullopt
// at the end, so an option given last reports its missing value.
class Reader {
public:
    explicit Reader(std::span<const std::string_view> args) : args_(args) {}

    [[nodiscard]] bool done() const { return at_ >= args_.size(); }
    std::string_view next() { return args_[at_++]; }
    [[nodiscard]] std::optional<std::string_view> value() {
        if (done()) {
            return std::nullopt;
        }
        return next();
    }

private:
    std::span<const std::string_view> args_;
    std::size_t at_ = 0;
};

// "CMD:N": a command code (0..0xFF) and a number.
std::optional<std::pair<std::uint8_t, long>> ParseCommandPair(
    std::optional<std::string_view> text) {
    // A missing argument or one without a colon fails. The split is at the first colon: "0x30:5"
    // gives command 0x30 and number 5, while "0x30:" fails because its number is empty.
    const auto colon = text ? text->find(':') : std::string_view::npos;
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto command = ParseNumber(text->substr(0, colon));
    const auto number = ParseNumber(text->substr(colon + 1));
    // Only the command is capped at 0xFF; the number keeps ParseNumber's range.
    if (!command || *command > 0xFF || !number) {
        return std::nullopt;
    }
    return std::pair{static_cast<std::uint8_t>(*command), *number};
}

// The error text reaches the user; main prints it followed by the usage text.
ParsedCommandLine Fail(std::string error) {
    return {std::nullopt, std::move(error)};
}

}  // namespace

// Options are read left to right, and a later occurrence overwrites an earlier one's value.
ParsedCommandLine ParseCommandLine(std::span<const std::string_view> args) {
    ProgramOptions options;
    bool haveMode = false;
    // Repeating the same mode is allowed, so "--link a --link b" serves on b. A different mode is
    // a clash: "--link a --port b" fails.
    const auto setMode = [&](ProgramMode mode) {
        const bool clash = haveMode && options.mode != mode;
        options.mode = mode;
        haveMode = true;
        return !clash;
    };
    Reader reader(args);

    // Options that take one count or time in milliseconds.
    Faults& faults = options.simulator.faults;
    // Each entry stores its parsed value into one field; the upper bound from ParseNumber keeps
    // the int casts in range.
    const std::map<std::string_view, std::function<void(long)>> numeric = {
        {"--drop-every", [&](long n) { faults.dropEvery = static_cast<int>(n); }},
        {"--delay", [&](long n) { faults.delay = std::chrono::milliseconds(n); }},
        {"--noise", [&](long n) { faults.noiseBytes = static_cast<int>(n); }},
        {"--split", [&](long n) { faults.splitPieces = static_cast<int>(n); }},
        {"--split-gap", [&](long n) { faults.splitGap = std::chrono::milliseconds(n); }},
        {"--corrupt-every", [&](long n) { faults.corruptEvery = static_cast<int>(n); }},
        {"--silent-after", [&](long n) { faults.silentAfter = static_cast<int>(n); }},
        {"--hang-up-after", [&](long n) { faults.hangUpAfter = static_cast<int>(n); }},
        {"--random-delay", [&](long n) { faults.randomDelayMax = std::chrono::milliseconds(n); }},
        {"--seed", [&](long n) { faults.randomSeed = static_cast<std::uint32_t>(n); }},
        {"--erase-ms", [&](long n) { options.simulator.eraseTime = std::chrono::milliseconds(n); }},
    };

    while (!reader.done()) {
        const std::string_view arg = reader.next();
        // Help ends parsing at once: later arguments are not read and no mode is demanded, but
        // errors in earlier arguments have already returned.
        if (arg == "-h" || arg == "--help") {
            options.mode = ProgramMode::Help;
            return {options, {}};
        }
        if (arg == "-v") {
            options.simulator.verbose = true;
        } else if (arg == "--pace") {
            options.simulator.pace = true;
        } else if (arg == "--link" || arg == "--port" || arg == "--state") {
            // The value is the next argument whatever it looks like, so "--link --pace" takes
            // "--pace" as the path.
            const auto value = reader.value();
            if (!value || value->empty()) {
                return Fail(std::string(arg) + " needs a value");
            }
            // --state sets no mode, so it combines with any of them.
            if (arg == "--state") {
                options.simulator.stateDir = std::string(*value);
                continue;
            }
            const bool link = arg == "--link";
            if (!setMode(link ? ProgramMode::Link : ProgramMode::Port)) {
                return Fail("--link, --port and --export-wav exclude each other");
            }
            (link ? options.linkPath : options.portName) = std::string(*value);
        } else if (arg == "--export-wav") {
            // Both values are consumed before either is checked.
            const auto message = reader.value();
            const auto file = reader.value();
            const auto number = message ? ParseNumber(*message) : std::nullopt;
            // The message number is limited to 0..14 here, before the mode clash is tested.
            if (!number || *number > 14 || !file || file->empty()) {
                return Fail("--export-wav needs a message number 0..14 and a file name");
            }
            if (!setMode(ProgramMode::ExportWav)) {
                return Fail("--link, --port and --export-wav exclude each other");
            }
            options.exportMessage = static_cast<int>(*number);
            options.exportFile = std::string(*file);
        } else if (arg == "--drop") {
            const auto pair = ParseCommandPair(reader.value());
            if (!pair) {
                return Fail("--drop needs CMD:N, e.g. 0x30:5 (N = 0: every one)");
            }
            // An N of 0 is stored as given; the error text below describes it as meaning every
            // reply to CMD.
            faults.dropCommand = pair->first;
            faults.dropCommandNth = static_cast<int>(pair->second);
        } else if (arg == "--corrupt") {
            const auto pair = ParseCommandPair(reader.value());
            if (!pair) {
                return Fail("--corrupt needs CMD:N, e.g. 0x60:1 (N = 0: every one)");
            }
            faults.corruptCommand = pair->first;
            faults.corruptCommandNth = static_cast<int>(pair->second);
        } else if (arg == "--reply-delay") {
            const auto pair = ParseCommandPair(reader.value());
            if (!pair) {
                return Fail("--reply-delay needs CMD:MS, e.g. 0x70:60");
            }
            // Keyed by command: delays for different commands accumulate, while repeating a
            // command replaces its delay.
            faults.commandDelay[pair->first] = std::chrono::milliseconds(pair->second);
        } else if (const auto it = numeric.find(arg); it != numeric.end()) {
            const auto value = reader.value();
            const auto number = value ? ParseNumber(*value) : std::nullopt;
            if (!number) {
                return Fail(std::string(arg) + " needs a whole number");
            }
            it->second(*number);
        } else {
            return Fail("unknown option " + std::string(arg));
        }
    }
    // Reached only without -h or --help, which return from inside the loop.
    if (!haveMode) {
        return Fail("one of --link PATH, --port NAME or --export-wav N FILE is needed");
    }
    // The export reads its message from the state directory, so one must be given.
    if (options.mode == ProgramMode::ExportWav && options.simulator.stateDir.empty()) {
        return Fail("--export-wav needs --state DIR");
    }
    return {options, {}};
}

std::string UsageText() {
    // Returned verbatim; main shows it after any parse error, and Help mode logs it.
    return R"(talveno-devsim: a simulated voice annunciator on a serial line

  talveno-devsim --link PATH [options]   serve on a new pseudo-terminal; PATH
                                         becomes a link to the console's side
  talveno-devsim --port NAME [options]   serve on an existing serial port
  talveno-devsim --state DIR --export-wav N FILE
                                         write message N (0..14) as a WAV file

Options:
  --state DIR          keep FLASH and configuration in DIR across runs
  --pace               take and send bytes at 57600 baud (10 bits per byte)
  --erase-ms MS        working time of a sector erase (default 300)
  -v                   one line per request and per reply
Faults:
  --drop-every N       drop every Nth reply
  --delay MS           wait MS more before each reply
  --reply-delay CMD:MS wait MS more before each reply to command CMD
                       (e.g. 0x70:60; may be given for several commands)
  --random-delay MS    wait 0..MS more (drawn for each reply) before each reply
  --seed N             seed of the random delays (default 1)
  --noise N            send N noise bytes before each reply
  --split N            send each reply in N pieces...
  --split-gap MS       ...MS apart (default 20)
  --corrupt-every N    change one byte of every Nth reply
  --silent-after N     answer the first N requests only
  --hang-up-after N    hang up the line after the Nth request
  --drop CMD:N         drop the reply to the Nth request of command CMD
                       (e.g. 0x30:5); N = 0 drops every reply to CMD
  --corrupt CMD:N      change one byte of the reply to the Nth request of
                       command CMD (e.g. 0x60:1); N = 0: every reply to CMD
)";
}

}  // namespace talveno::devsim
