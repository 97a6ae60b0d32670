// SPDX-License-Identifier: MIT
#include "message_files.h"

#include <set>

#include "audio_convert.h"
#include "flash_layout.h"
#include "int_text.h"
#include "quoted.h"
#include "regular_file_check.h"
#include "utf8_path.h"

namespace talveno::cli {

// Gives the reason that Prepare puts after "refused: " when the console would not take a file; a
// verdict value outside the listed cases gets the plain "refused".
std::string WavVerdictText(console::WavVerdict verdict) {
    switch (verdict) {
        case console::WavVerdict::Accepted:
            return "accepted";
        case console::WavVerdict::NotRiff:
            return "not a WAV file (no RIFF WAVE header)";
        case console::WavVerdict::NoFormatChunk:
            return "no \"fmt \" chunk";
        case console::WavVerdict::NoDataChunk:
            return "no \"data\" chunk";
        case console::WavVerdict::NotMono:
            return "not mono";
        case console::WavVerdict::TooLong:
            return "more than 65532 data bytes (4.09 s)";
        case console::WavVerdict::NotSixteenBit:
            return "not 16 bits per sample";
        case console::WavVerdict::NotEightKilohertz:
            return "not 8000 Hz";
    }
    return "refused";
}

// Splits at the first '=' and needs text on both sides: "3=a=b.wav" gives number 3 and file
// "a=b.wav", while "=x.wav", "3=" and "x.wav" are refused with "expected N=FILE".
MessageArgument ParseMessageArgument(const std::string& argument) {
    MessageArgument parsed;
    const auto eq = argument.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == argument.size()) {
        parsed.error = "'" + Quoted(argument) + "': expected N=FILE";
        return parsed;
    }
    const std::string numberText = argument.substr(0, eq);
    // Besides the range check, the text before '=' must hold only the digits 0-9, so a sign or a
    // space is refused whatever IntegerValue makes of it.
    const auto number = console::IntegerValue(numberText);
    if (!number || *number < 0 || *number >= protocol::kMessageCount ||
        numberText.find_first_not_of("0123456789") != std::string::npos) {
        parsed.error = "'" + Quoted(argument) + "': N must be a message number 0..14";
        return parsed;
    }
    parsed.ok = true;
    parsed.number = *number;
    parsed.file = argument.substr(eq + 1);
    return parsed;
}

namespace {

// Fills `m` from one argument, or sets `error` and returns false. The steps run in order: parse,
// check for a regular file, read it as a message file, and convert it only when the console would
// refuse it and `options.convert` is set.
bool Prepare(const std::string& argument, const PrepareOptions& options, PreparedMessage& m,
             std::string& error) {
    MessageArgument parsed = ParseMessageArgument(argument);
    if (!parsed.ok) {
        error = std::move(parsed.error);
        return false;
    }
    m.number = parsed.number;
    m.file = std::move(parsed.file);
    const std::filesystem::path path = fileio::PathFromUtf8(m.file);
    // Checking first means a missing path or a folder is reported with the check's own reason
    // rather than as a file that cannot be opened.
    const fileio::FileCheck check = fileio::CheckRegularFile(path);
    if (!check.ok) {
        error = Quoted(m.file) + ": " + check.reason;
        return false;
    }
    console::MessageFile file = console::ReadMessageFile(path);
    if (file.opened && file.verdict == console::WavVerdict::Accepted) {
        const console::WavHeader& header = file.header;
        // With a data chunk that claims 16000 bytes in a file holding 12000, the file is refused;
        // with allowShort it loads, and dataBytes is 12000.
        if (header.dataInFile < header.dataSize && !options.allowShort) {
            // The console would load it with zeros for the missing end.
            error = Quoted(m.file) + ": cut short: data chunk says " +
                    std::to_string(header.dataSize) + " bytes, file holds " +
                    std::to_string(header.dataInFile) + " (--allow-short loads what is there)";
            return false;
        }
        m.dataBytes = header.dataInFile;
        m.image = std::move(file.image);
        return true;
    }
    // Without convert, a file that could not be opened and a file with a bad header are both
    // refused, each with its own reason.
    if (!options.convert) {
        error = Quoted(m.file) + ": refused: " +
                (file.opened ? WavVerdictText(file.verdict) : std::string("cannot be opened")) +
                " (--convert converts it)";
        return false;
    }
    audio::ConvertOptions convertOptions;
    convertOptions.trim = options.trim;
    // The sound is read again from the path, so any format the audio library reads can be used,
    // not only a message file.
    const audio::ConvertedSound sound = audio::ConvertSound(path, convertOptions);
    if (!sound.ok) {
        error = sound.error;
        return false;
    }
    // Little-endian samples, as a message file holds them.
    std::vector<std::uint8_t> raw;
    // Two bytes per 16-bit sample, low byte first: the sample -2 becomes 0xFFFE and is stored as
    // 0xFE, then 0xFF.
    raw.reserve(sound.samples.size() * 2);
    for (const std::int16_t s : sound.samples) {
        const auto u = static_cast<std::uint16_t>(s);
        raw.push_back(static_cast<std::uint8_t>(u & 0xFF));
        raw.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    m.dataBytes = static_cast<std::uint32_t>(raw.size());
    m.image = console::BuildSectorImage(raw);
    return true;
}

}  // namespace

// Stops at the first bad argument and empties `messages`, so a batch that is not ok never carries
// half a result; ok needs at least one message and no refusal.
PreparedBatch PrepareMessages(const std::vector<std::string>& arguments,
                              const PrepareOptions& options) {
    PreparedBatch batch;
    std::set<int> seen;
    for (const std::string& argument : arguments) {
        PreparedMessage m;
        if (!Prepare(argument, options, m, batch.error)) {
            batch.messages.clear();
            return batch;
        }
        // The repeat is caught only after the second file has been checked and read: for "3=a.wav
        // 3=b.wav" the error names "3=b.wav".
        if (!seen.insert(m.number).second) {
            batch.error = "'" + Quoted(argument) + "': message " + std::to_string(m.number) +
                          " is given twice";
            batch.messages.clear();
            return batch;
        }
        batch.messages.push_back(std::move(m));
    }
    if (batch.messages.empty()) {
        batch.error = "no message to load (N=FILE)";
        return batch;
    }
    batch.ok = true;
    return batch;
}

}  // namespace talveno::cli
