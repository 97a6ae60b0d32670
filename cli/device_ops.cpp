// SPDX-License-Identifier: MIT
#include "device_ops.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "json_text.h"

namespace talveno::cli {

// Sends a plain configuration read and copies its result. Only a Replied reply is looked into.
// When TakeConfigRecord gets no record out of the payload, the result is lowered to NoReply. A
// caller therefore never sees Replied paired with the zero-filled default record.
RecordReply ReadDeviceConfig(DeviceExchange& session) {
    RecordReply result;
    const Reply reply = session.request(console::DeviceRequest::Plain(RequestKind::ConfigRead));
    result.result = reply.result;
    if (reply.result == RequestResult::Replied) {
        const auto record = protocol::TakeConfigRecord(reply.payload);
        if (!record) {
            result.result = RequestResult::NoReply;
            return result;
        }
        result.record = *record;
    }
    return result;
}

// The opened record goes through the page model first (RecordThroughPage), then through
// OutgoingRecord. The bytes the page sets itself are therefore taken from the page, not from the
// file.
console::ConfigRecord RecordToWrite(const console::ConfigRecord& opened) {
    // The scheduler sends OutgoingRecord of what the page made.
    return console::OutgoingRecord(console::RecordThroughPage(opened));
}

// Only the result is returned: the payload of the write's reply is not looked at.
RequestResult WriteDeviceConfig(DeviceExchange& session, const console::ConfigRecord& opened) {
    const console::ConfigRecord outgoing = RecordToWrite(opened);
    return session.request(console::DeviceRequest::ConfigWrite(outgoing)).result;
}

StatusReply ReadDeviceStatus(DeviceExchange& session) {
    StatusReply result;
    // The simulation block is built from an empty argument, so no input is driven from here while
    // the status is read.
    const console::SimulationBlock block = console::BuildSimulationBlock({});
    const Reply reply = session.request(console::DeviceRequest::Status(block));
    result.result = reply.result;
    if (reply.result == RequestResult::Replied) {
        // A payload that DecodeStatusBlock cannot decode counts as no reply, exactly as a short
        // configuration record does.
        const auto status = protocol::DecodeStatusBlock(reply.payload);
        if (!status) {
            result.result = RequestResult::NoReply;
            return result;
        }
        result.status = *status;
    }
    return result;
}

std::string StatusText(const protocol::DeviceStatus& status) {
    // The header's column widths match the field widths of the format below, so each value lines
    // up under its heading.
    std::string text = "input  state  active level  counter  enable\n";
    char line[96];
    for (std::size_t i = 0; i < console::kInputCount; ++i) {
        const console::InputReading r = console::ReadInput(status, i);
        // The analog inputs' names are Cyrillic: padded by hand, as printf
        // counts bytes, not letters.
        const char* name = i == protocol::kFirstAnalogInput       ? " АД1  "
                           : i == protocol::kFirstAnalogInput + 1 ? " АД2  "
                                                                  : "      ";
        // Inputs are numbered from 1 (#1..#15) although i runs from 0. %-2zu pads one-digit
        // numbers, so "#1" and "#15" take the same width. enabled prints as 1 or 0.
        std::snprintf(line, sizeof line, "#%-2zu%s %5u  %12u  %7d  %6d\n", i + 1, name, r.state,
                      r.activeLevel, r.counter, r.enabled ? 1 : 0);
        text += line;
    }
    // The two analog readings go on one closing line, after the per-input table.
    std::snprintf(line, sizeof line, "АД1 %u  АД2 %u\n", status.analog[0], status.analog[1]);
    text += line;
    return text;
}

// ordered_json keeps the keys in insertion order, so "port" comes first. "result", "error" and
// "answering" are fixed here: the function is handed a status that was already read.
std::string StatusJson(const std::string& port, const protocol::DeviceStatus& status) {
    nlohmann::ordered_json inputs = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < console::kInputCount; ++i) {
        const console::InputReading r = console::ReadInput(status, i);
        inputs.push_back({{"input", i + 1},
                          {"state", r.state},
                          {"activeLevel", r.activeLevel},
                          {"counter", r.counter},
                          {"enabled", r.enabled}});
    }
    const nlohmann::ordered_json root = {
        {"port", port},     {"result", "read"},
        {"error", ""},      {"answering", true},
        {"inputs", inputs}, {"analog", {{"AD1", status.analog[0]}, {"AD2", status.analog[1]}}}};
    return JsonText(root);
}

// Compares position by position over wanted.size(); both are ConfigRecords, so they have the same
// length. Equal records give an empty string. Example: wanted[5] = 0x01 and found[5] = 0x02 yield
// "byte 5: wrote 0x01, read 0x02".
std::string RecordDifferences(const console::ConfigRecord& wanted,
                              const console::ConfigRecord& found) {
    std::string text;
    char line[64];
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] != found[i]) {
            std::snprintf(line, sizeof line, "byte %zu: wrote 0x%02X, read 0x%02X\n", i, wanted[i],
                          found[i]);
            text += line;
        }
    }
    return text;
}

}  // namespace talveno::cli
