// Where the command line's lines go. Several ports are served by one thread
// each; their lines must not mix inside a line, and each names its port.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace talveno::cli {

class Output {
public:
    // `terminal`: `out` is a terminal, so progress may rewrite its line.
    Output(std::ostream& out, std::ostream& err, bool terminal = false);

    void line(std::string_view text);       // to standard output
    void errorLine(std::string_view text);  // to standard error
    // A progress line: on a terminal it replaces the previous progress line,
    // elsewhere it is written only when `plain` is set.
    void progress(std::string_view text, bool plain);

    [[nodiscard]] bool terminal() const { return terminal_; }
    [[nodiscard]] std::ostream& out() { return out_; }

private:
    void endProgressLocked();

    std::mutex mutex_;
    std::ostream& out_;
    std::ostream& err_;
    bool terminal_;
    bool progressShown_ = false;
};

// The lines of one port: prefixed with the port's name when several ports are
// served at once.
class PortOutput {
public:
    PortOutput(Output& output, std::string port, bool prefix)
        : output_(output), prefix_(prefix ? port + ": " : std::string()), port_(std::move(port)) {}

    void line(std::string_view text) { output_.line(prefix_ + std::string(text)); }
    void errorLine(std::string_view text) { output_.errorLine(prefix_ + std::string(text)); }
    // Several ports share one terminal: rewriting a line would mix their
    // progress, so each then gets plain lines.
    void progress(std::string_view text, bool plain) {
        if (prefix_.empty()) {
            output_.progress(text, plain);
        } else if (plain) {
            output_.line(prefix_ + std::string(text));
        }
    }
    [[nodiscard]] bool terminal() const { return output_.terminal() && prefix_.empty(); }
    [[nodiscard]] const std::string& port() const { return port_; }
    [[nodiscard]] Output& output() { return output_; }

private:
    Output& output_;
    std::string prefix_;
    std::string port_;
};

// --trace: every frame in and out, in hex, with the milliseconds since the
// program started and the command's name.
class Trace {
public:
    Trace(Output& output, std::chrono::steady_clock::time_point start)
        : output_(output), start_(start) {}

    void frame(std::string_view port, bool outgoing, std::span<const std::uint8_t> bytes);

private:
    Output& output_;
    std::chrono::steady_clock::time_point start_;
};

// "page write" for 0x30, and so on; "unknown" for a code no request has.
[[nodiscard]] std::string_view CommandName(std::uint8_t command);

}  // namespace talveno::cli
