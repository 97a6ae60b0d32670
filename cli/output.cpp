// SPDX-License-Identifier: MIT
#include "output.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "link_frame.h"
#include "request_table.h"

namespace talveno::cli {

// Keeps references to both streams, so the caller must keep them alive for as long as this Output
// is used; the settings are copied and are never changed afterwards.
Output::Output(std::ostream& out, std::ostream& err, OutputSettings settings)
    : out_(out), err_(err), settings_(settings) {}

// Caller holds mutex_. "\r" returns to the first column and "\033[K" erases to the line's end, so
// whatever is written next starts on a blank line; does nothing unless progress() left a rewritten
// line.
void Output::endProgressLocked() {
    if (progressShown_) {
        err_ << "\r\033[K";
        err_.flush();
        progressShown_ = false;
    }
}

void Output::checkLocked() {
    // errno is read before anything else can change it; callers zero it just before their write,
    // so a nonzero value here comes from that write.
    const int why = errno;
    // exchange(true) lets only the first failure reach the message below; later failures find
    // failed_ already set and return quietly.
    if (out_.good() || failed_.exchange(true)) {
        return;
    }
    // A closed pipe or a full disk: the results are lost from here on, which
    // the exit code says too; the work itself goes on to its safe end.
    std::string text = "standard output: the results could not be written";
    if (why != 0) {
        text += " (" + std::generic_category().message(why) + ")";
    }
    err_ << text << '\n';
    err_.flush();
}

void Output::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    // A result written after a half-drawn progress line on a shared terminal would otherwise land
    // behind it.
    endProgressLocked();
    errno = 0;
    out_ << text << '\n';
    out_.flush();
    checkLocked();
}

void Output::raw(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    errno = 0;
    out_ << bytes;
    out_.flush();
    checkLocked();
}

// An error seen here or earlier leaves failed_ set, so the result is false for the whole run from
// the first lost write on.
bool Output::finish() {
    std::lock_guard lock(mutex_);
    endProgressLocked();
    errno = 0;
    out_.flush();
    checkLocked();
    return !failed_.load();
}

void Output::errorLine(std::string_view text) {
    std::lock_guard lock(mutex_);
    endProgressLocked();
    // Results written before this error are pushed out first, so where both streams reach one
    // place the error follows them in order.
    out_.flush();
    err_ << text << '\n';
    err_.flush();
}

void Output::progress(std::string_view text, bool plain, bool rewrite) {
    // Checked without the lock because settings_ is fixed after construction.
    if (settings_.quiet) {
        return;
    }
    std::lock_guard lock(mutex_);
    // A rewritten line ends without a newline and stays on screen until endProgressLocked; when
    // neither branch applies (not a terminal and not plain) the text is dropped.
    if (settings_.progressTerminal && rewrite) {
        err_ << "\r\033[K" << text;
        progressShown_ = true;
        err_.flush();
    } else if (plain) {
        endProgressLocked();
        err_ << text << '\n';
        err_.flush();
    }
}

std::string_view CommandName(std::uint8_t command) {
    const std::string_view name = protocol::CommandName(command);
    return name.empty() ? std::string_view("unknown") : name;
}

void Trace::frame(std::string_view port, bool outgoing, std::span<const std::uint8_t> bytes,
                  bool checksumOk) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    char head[64];
    // A frame too short to reach the command byte is named as command 0.
    const std::uint8_t command =
        bytes.size() > link::kCommandOffset ? bytes[link::kCommandOffset] : 0;
    // With ms = 12345 and an outgoing frame of command 0x30 this gives "12.345 -> 0x30 ".
    std::snprintf(head, sizeof head, "%lld.%03lld %s 0x%02X ", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000), outgoing ? "->" : "<-", command);
    std::string text(port);
    text += ' ';
    text += head;
    text += CommandName(command);
    text += ", " + std::to_string(bytes.size()) + " bytes:";
    for (const std::uint8_t b : bytes) {
        char hex[4];
        // Three characters and the terminator fill hex exactly.
        std::snprintf(hex, sizeof hex, " %02X", b);
        text += hex;
    }
    if (!checksumOk) {
        text += "  BAD CHECKSUM";
    }
    // Through errorLine, so trace lines from several port threads never mix within a line.
    output_.errorLine(text);
}

}  // namespace talveno::cli
