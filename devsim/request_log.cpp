// SPDX-License-Identifier: MIT
#include "request_log.h"

#include <cstdio>

#include "link_frame.h"
#include "request_table.h"

namespace talveno::devsim {

namespace {

// Two upper-case hex digits behind "0x": 10 gives "0x0A". Eight bytes hold "0xFF" and its
// terminator.
std::string Hex(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Seconds with milliseconds, right-aligned to nine characters: 1.5 s gives "    1.500". Columns
// stay aligned up to 99999.999 s, after which the text widens.
std::string Stamp(std::chrono::duration<double> sinceStart) {
    char text[32];
    std::snprintf(text, sizeof text, "%9.3f", sinceStart.count());
    return text;
}

}  // namespace

std::string CommandName(std::uint8_t command) {
    // Falls back to the hex code when the protocol gives no name.
    const std::string_view name = protocol::CommandName(command);
    return name.empty() ? Hex(command) : std::string(name);
}

std::string RequestLine(std::chrono::duration<double> sinceStart, std::uint8_t command,
                        std::uint8_t argument, std::size_t frameSize) {
    // The arrow "<-" marks a request and "->" a reply, so both line kinds can be told apart in one
    // log.
    return Stamp(sinceStart) + " <- " + Hex(command) + " " + CommandName(command) + ", arg " +
           std::to_string(argument) + ", " + std::to_string(frameSize) + " bytes";
}

std::string ReplyLine(std::chrono::duration<double> sinceStart, std::uint8_t command,
                      std::size_t frameSize, RequestOutcome outcome, std::string_view reason) {
    std::string line = Stamp(sinceStart) + " -> " + Hex(command) + " " + CommandName(command) +
                       ", " + std::to_string(frameSize) + " bytes, " +
                       std::string(OutcomeName(outcome));
    // The reason, when there is one, is appended in parentheses.
    if (!reason.empty()) {
        line += " (" + std::string(reason) + ")";
    }
    return line;
}

}  // namespace talveno::devsim
