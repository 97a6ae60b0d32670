// SPDX-License-Identifier: MIT
#include "image_commands.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "atomic_file.h"
#include "audio_convert.h"
#include "config_files.h"
#include "config_json.h"
#include "exit_codes.h"
#include "image_file.h"
#include "message_files.h"
#include "quoted.h"
#include "stop_signals.h"
#include "utf8_path.h"
#include "wav_message.h"

namespace talveno::cli {

namespace {

using Json = nlohmann::ordered_json;

// Zero-pads to two digits, e.g. 3 gives "03". Used for the extracted file names and for the
// fallback label of a message.
std::string Two(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The data bytes a message plays, and for how long.
std::uint32_t DataBytes(const image::ImageMessage& m) {
    // Zero when the stored sound's WAV header is not Accepted, so a refused sound shows 0 data
    // bytes and 0 seconds.
    console::WavHeader header;
    return console::ReadWavHeader(m.sound, header) == console::WavVerdict::Accepted
               ? header.dataInFile
               : 0;
}

// Data bytes over bytes per second: a sound of kMessageRate * 2 data bytes lasts 1.00 s.
double Seconds(std::uint32_t dataBytes) {
    return static_cast<double>(dataBytes) / (audio::kMessageRate * 2.0);  // 16-bit samples
}

std::string SecondsText(std::uint32_t dataBytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", Seconds(dataBytes));
    return text;
}

// "N=TEXT" arguments by message number; every N must be one of the image's.
bool TextsByNumber(const std::vector<std::string>& arguments, const char* option,
                   const std::vector<PreparedMessage>& messages, std::map<int, std::string>& texts,
                   std::string& error) {
    // Stops at the first bad argument. The error starts with the option name, so --name and --note
    // failures can be told apart. A number not among the prepared messages is refused. So is a
    // number given twice, which emplace reports by returning false.
    for (const std::string& argument : arguments) {
        const MessageArgument parsed = ParseMessageArgument(argument);
        if (!parsed.ok) {
            error = std::string(option) + " " + parsed.error;
            return false;
        }
        const bool known = std::any_of(messages.begin(), messages.end(),
                                       [&](const auto& m) { return m.number == parsed.number; });
        if (!known) {
            error = std::string(option) + " '" + argument + "': message " +
                    std::to_string(parsed.number) + " is not in the image";
            return false;
        }
        if (!texts.emplace(parsed.number, parsed.file).second) {
            error = std::string(option) + " '" + argument + "': given twice";
            return false;
        }
    }
    return true;
}

// The file's own bytes when the device takes it as it stands (so that
// extract gives the same file back), else a WAV file of what load would send.
bool SoundOf(const PreparedMessage& m, std::vector<std::uint8_t>& sound, std::string& error) {
    // Reads at most kMaxSoundBytes + 1 bytes. A file one byte over the limit stays over it and is
    // refused by SoundRefusal rather than cut down to fit.
    std::ifstream file(fileio::PathFromUtf8(m.file), std::ios::binary);
    std::vector<std::uint8_t> bytes(image::kMaxSoundBytes + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    if (image::SoundRefusal(bytes).empty()) {
        sound = std::move(bytes);
    } else {
        // When the file's own bytes are refused, a WAV is built from the first dataBytes of the
        // prepared sector's samples, which is what load would send.
        const auto samples = protocol::SectorSampleBytes(*m.image);
        sound = image::MessageWav(std::span(samples).first(m.dataBytes));
    }
    // The bytes kept must be what load checked and would send.
    const auto sector = image::SoundSector(sound);
    if (!sector || *sector != *m.image) {
        error = m.file + ": changed while it was read";
        return false;
    }
    return true;
}

// One result object of a command on files: its port is empty.
void Result(Output& output, const char* result, const std::string& error, Json fields = {}) {
    // The three fixed keys come first, then the extra fields in their own order. An extra field
    // with one of those three names would replace its value. The replace error handler substitutes
    // invalid UTF-8 in names or paths when dumping instead of throwing.
    Json record = {{"port", ""}, {"result", result}, {"error", error}};
    for (auto& [key, value] : fields.items()) {
        record[key] = std::move(value);
    }
    output.line(record.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// A command refused or failed: why on standard error and, with --json, as a
// result object too.
int Refuse(Output& output, bool json, const std::string& why, int code) {
    // The reason always goes to standard error. With --json it is also written as a "failed"
    // result on standard output.
    output.errorLine(why);
    if (json) {
        Result(output, "failed", why);
    }
    return code;
}

}  // namespace

// Every check runs before anything is written: conversion support, a writable target, the
// configuration file, the messages, and the names and notes. The image file is written in one call
// at the end, so a refusal leaves no output file behind.
int ImageCreate(Output& output, bool json, const ImageCreateRequest& request) {
    if (request.convert && !audio::AudioConversionAvailable()) {
        return Refuse(output, json, "--convert: audio conversion is not part of this build",
                      kExitUsage);
    }
    if (const std::string why = fileio::CheckWritableTarget(fileio::PathFromUtf8(request.output));
        !why.empty()) {
        return Refuse(output, json, Quoted(request.output) + ": cannot be written (" + why + ")",
                      kExitUsage);
    }
    const RecordRead config = ReadRecordFile(fileio::PathFromUtf8(request.config));
    if (!config.ok) {
        return Refuse(output, json, config.error, kExitUsage);
    }
    PrepareOptions options;
    options.convert = request.convert;
    options.trim = request.trim;
    const PreparedBatch batch = PrepareMessages(request.messages, options);
    // Checked before batch.ok, so an interruption during preparation exits with the interrupted
    // code rather than as a refused input.
    if (InterruptFlag().load()) {
        return InterruptedExitCode();  // nothing written
    }
    if (!batch.ok) {
        return Refuse(output, json, batch.error, kExitUsage);
    }
    std::map<int, std::string> names;
    std::map<int, std::string> notes;
    std::string error;
    if (!TextsByNumber(request.names, "--name", batch.messages, names, error) ||
        !TextsByNumber(request.notes, "--note", batch.messages, notes, error)) {
        return Refuse(output, json, error, kExitUsage);
    }
    image::DeviceImage made;
    made.config = config.record;
    // Pointers are sorted by message number, so the image holds its messages in ascending order
    // whatever order they were given in.
    std::vector<const PreparedMessage*> ordered;
    for (const PreparedMessage& m : batch.messages) {
        ordered.push_back(&m);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto* a, const auto* b) { return a->number < b->number; });
    for (const PreparedMessage* m : ordered) {
        image::ImageMessage message;
        message.number = m->number;
        // operator[] gives an empty name or note to a message that had no --name or --note.
        message.name = names[m->number];
        message.note = notes[m->number];
        // Only the file name is stored; the folder it was read from is dropped.
        message.sourceFile = fileio::Utf8FromPath(fileio::PathFromUtf8(m->file).filename());
        if (!SoundOf(*m, message.sound, error)) {
            return Refuse(output, json, error, kExitUsage);
        }
        made.messages.push_back(std::move(message));
    }
    // A last interrupt check, before the only write of the command.
    if (InterruptFlag().load()) {
        return InterruptedExitCode();
    }
    image::Sha256Digest digest{};
    const std::string why =
        image::WriteImageFile(fileio::PathFromUtf8(request.output), made, &digest);
    if (!why.empty()) {
        return Refuse(output, json, why, kExitOutput);
    }
    if (json) {
        Result(output, "created", "",
               {{"file", request.output},
                {"messages", made.messages.size()},
                {"sha256", image::DigestHex(digest)}});
        return kExitOk;
    }
    output.line(request.output + ": " + std::to_string(made.messages.size()) +
                " messages and the configuration, SHA-256 " + image::DigestHex(digest));
    return kExitOk;
}

// Nothing is written in either form; only the file's contents are reported.
int ImageShow(Output& output, bool json, const std::string& file) {
    const image::ImageDecoding read = image::ReadImageFile(fileio::PathFromUtf8(file));
    if (!read.ok) {
        return Refuse(output, json, read.error, kExitUsage);
    }
    const image::DeviceImage& img = read.image;
    if (json) {
        Json messages = Json::array();
        for (const image::ImageMessage& m : img.messages) {
            const std::uint32_t data = DataBytes(m);
            messages.push_back({{"message", m.number},
                                {"name", m.name},
                                {"note", m.note},
                                {"file", m.sourceFile},
                                {"bytes", m.sound.size()},
                                {"dataBytes", data},
                                {"seconds", Seconds(data)},
                                {"sha256", image::DigestHex(image::Sha256Of(m.sound))}});
        }
        // ConfigToJson returns text. It is parsed back so the configuration nests as a JSON object
        // rather than as a quoted string.
        Result(output, "shown", "",
               {{"image", file},
                {"version", read.version},
                {"sha256", image::DigestHex(read.fileDigest)},
                {"messages", std::move(messages)},
                {"configuration", Json::parse(ConfigToJson(img.config))}});
        return kExitOk;
    }
    output.line("image " + file + ", format version " + std::to_string(read.version));
    output.line("SHA-256 " + image::DigestHex(read.fileDigest));
    for (const image::ImageMessage& m : img.messages) {
        const std::uint32_t data = DataBytes(m);
        std::string line = "message " + image::MessageLabel(m) + ": ";
        // The source file is left out of the line when the image records none.
        line += m.sourceFile.empty() ? std::string() : m.sourceFile + ", ";
        line += std::to_string(data) + " data bytes, " + SecondsText(data) + ", SHA-256 " +
                image::DigestHex(image::Sha256Of(m.sound));
        output.line(line);
        if (!m.note.empty()) {
            output.line("  note: " + m.note);
        }
    }
    output.line("configuration:");
    const std::string text = ConfigText(img.config);
    // Splits ConfigText into output lines. npos is clamped to the text's size, so a last line
    // without a newline is still printed. A trailing newline makes start equal the size, so no
    // empty line follows. Example: "a\nb\n" prints "a" and "b".
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        output.line(text.substr(start, end - start));
        start = end + 1;
    }
    return kExitOk;
}

// Success means ReadImageFile accepted the whole file. The report is then only the message count
// and the file's digest.
int ImageCheck(Output& output, bool json, const std::string& file) {
    const image::ImageDecoding read = image::ReadImageFile(fileio::PathFromUtf8(file));
    if (!read.ok) {
        return Refuse(output, json, read.error, kExitUsage);
    }
    if (json) {
        Result(output, "whole", "",
               {{"image", file},
                {"messages", read.image.messages.size()},
                {"sha256", image::DigestHex(read.fileDigest)}});
        return kExitOk;
    }
    output.line(file + ": whole: " + std::to_string(read.image.messages.size()) +
                " messages and the configuration, SHA-256 " + image::DigestHex(read.fileDigest));
    return kExitOk;
}

// The folder is made first. The targets list holds config.json at index 0, then one NN.wav per
// message in the image's order, so targets[i + 1] belongs to messages[i].
int ImageExtract(Output& output, bool json, const std::string& file, const std::string& folder) {
    const image::ImageDecoding read = image::ReadImageFile(fileio::PathFromUtf8(file));
    if (!read.ok) {
        return Refuse(output, json, read.error, kExitUsage);
    }
    std::error_code made;
    std::filesystem::create_directories(fileio::PathFromUtf8(folder), made);
    if (made) {
        return Refuse(output, json, Quoted(folder) + ": cannot be made (" + made.message() + ")",
                      kExitOutput);
    }
    const std::filesystem::path base = fileio::PathFromUtf8(folder);
    const std::filesystem::path configPath = base / "config.json";
    std::vector<std::filesystem::path> targets = {configPath};
    for (const image::ImageMessage& m : read.image.messages) {
        targets.push_back(base / (Two(m.number) + ".wav"));
    }
    // Nothing is written over, and nothing at all when one would be.
    for (const auto& target : targets) {
        std::error_code ignored;
        // symlink_status makes a link count as already there even when it points nowhere, so no
        // link is ever followed into a write.
        if (std::filesystem::exists(std::filesystem::symlink_status(target, ignored))) {
            return Refuse(
                output, json,
                Quoted(fileio::Utf8FromPath(target)) + ": already there; nothing extracted",
                kExitUsage);
        }
    }
    if (InterruptFlag().load()) {
        return InterruptedExitCode();
    }
    std::string error;
    // The configuration is written before any message. An interruption after it leaves config.json
    // with only some of the sounds.
    if (!WriteRecordFile(configPath, read.image.config, error)) {
        return Refuse(output, json, error, kExitOutput);
    }
    Json files = Json::array();
    if (!json) {
        output.line("configuration " + fileio::Utf8FromPath(configPath));
    }
    for (std::size_t i = 0; i < read.image.messages.size(); ++i) {
        const image::ImageMessage& m = read.image.messages[i];
        if (InterruptFlag().load()) {
            return InterruptedExitCode();  // the files written so far are whole
        }
        // Each sound is written atomically, so an interruption or failure never leaves a
        // half-written WAV file.
        const std::string why = fileio::WriteFileAtomically(targets[i + 1], m.sound);
        if (!why.empty()) {
            return Refuse(output, json,
                          Quoted(fileio::Utf8FromPath(targets[i + 1])) +
                              ": could not be written (" + why + ")",
                          kExitOutput);
        }
        // As load takes it: N=FILE.
        const std::string argument =
            std::to_string(m.number) + "=" + fileio::Utf8FromPath(targets[i + 1]);
        if (json) {
            files.push_back(argument);
        } else {
            output.line(argument);
        }
    }
    if (json) {
        Result(output, "extracted", "",
               {{"image", file},
                {"config", fileio::Utf8FromPath(configPath)},
                {"messages", std::move(files)}});
    }
    return kExitOk;
}

// Turns an image's messages back into the prepared form load takes. A message with no source file
// is labelled "image message NN". The sector comes from the stored sound, and the data bytes from
// its WAV header (0 when the header is refused).
std::vector<PreparedMessage> ImageMessages(const image::DeviceImage& image) {
    std::vector<PreparedMessage> messages;
    for (const image::ImageMessage& m : image.messages) {
        PreparedMessage prepared;
        prepared.number = m.number;
        prepared.file = m.sourceFile.empty() ? "image message " + Two(m.number) : m.sourceFile;
        prepared.image = image::SoundSector(m.sound);
        prepared.dataBytes = DataBytes(m);
        messages.push_back(std::move(prepared));
    }
    return messages;
}

}  // namespace talveno::cli
