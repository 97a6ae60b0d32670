// SPDX-License-Identifier: MIT
// Where the command line's lines go. Several ports are served by one thread
// each; their lines must not mix inside a line, and each names its port.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "quoted.h"

namespace talveno::cli {

// Results go to standard output, progress and errors to standard error, so
// a script that reads the results sees nothing else.
struct OutputSettings {
    bool terminal = false;          // standard output is a terminal
    bool progressTerminal = false;  // standard error is: progress rewrites its line
    bool quiet = false;             // no progress at all
};

class Output {
public:
    Output(std::ostream& out, std::ostream& err, OutputSettings settings = {});

    // To standard output, flushed and checked: a line that could not be
    // written is said once on standard error and marks the run (failed()).
    void line(std::string_view text);
    void errorLine(std::string_view text);  // to standard error
    // A progress line to standard error: on a terminal it replaces the
    // previous progress line when `rewrite`, elsewhere it is written only
    // when `plain` is set.
    void progress(std::string_view text, bool plain, bool rewrite = true);

    [[nodiscard]] bool terminal() const { return settings_.terminal; }
    [[nodiscard]] bool progressTerminal() const { return settings_.progressTerminal; }
    // Bytes that are not a line (a terminal's clear screen), checked the same way.
    void raw(std::string_view bytes);
    // Flushes standard output once more and tells whether every result
    // reached it; for the end of the run.
    [[nodiscard]] bool finish();
    [[nodiscard]] bool failed() const { return failed_.load(); }

private:
    void endProgressLocked();
    void checkLocked();

    std::mutex mutex_;
    std::ostream& out_;
    std::ostream& err_;
    OutputSettings settings_;
    bool progressShown_ = false;
    std::atomic<bool> failed_{false};
};

// The lines of one port. Errors always name the port; results and progress
// name it when several ports are served at once. With `json` the results are
// JSON objects only (record()), each naming its port itself.
class PortOutput {
public:
    PortOutput(Output& output, std::string port, bool several, bool json = false)
        : output_(output),
          prefix_(several ? port + ": " : std::string()),
          port_(std::move(port)),
          json_(json) {}

    void line(std::string_view text) {
        if (!json_) {
            output_.line(prefix_ + std::string(text));
        }
    }
    void errorLine(std::string_view text) {
        output_.errorLine(port_.empty() ? std::string(text)
                                        : Quoted(port_) + ": " + std::string(text));
    }
    // One JSON object, one line.
    void record(std::string_view json) { output_.line(json); }
    // Several ports share one terminal: rewriting a line would mix their
    // progress, so each then gets plain lines.
    void progress(std::string_view text, bool plain) {
        if (prefix_.empty()) {
            output_.progress(text, plain);
        } else if (plain) {
            output_.progress(prefix_ + std::string(text), plain, false);
        }
    }
    [[nodiscard]] bool terminal() const { return output_.progressTerminal() && prefix_.empty(); }
    [[nodiscard]] bool json() const { return json_; }
    [[nodiscard]] const std::string& port() const { return port_; }
    [[nodiscard]] Output& output() { return output_; }

private:
    Output& output_;
    std::string prefix_;
    std::string port_;
    bool json_;
};

// --trace: every frame in and out, in hex, with the milliseconds since the
// program started and the command's name; a reply whose checksum does not
// hold ends in "BAD CHECKSUM".
class Trace {
public:
    Trace(Output& output, std::chrono::steady_clock::time_point start)
        : output_(output), start_(start) {}

    void frame(std::string_view port, bool outgoing, std::span<const std::uint8_t> bytes,
               bool checksumOk);

private:
    Output& output_;
    std::chrono::steady_clock::time_point start_;
};

// "page write" for 0x30, and so on; "unknown" for a code no request has.
[[nodiscard]] std::string_view CommandName(std::uint8_t command);

}  // namespace talveno::cli
