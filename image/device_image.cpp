// SPDX-License-Identifier: MIT
#include "device_image.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "audio_convert.h"
#include "config_json.h"
#include "wav_message.h"

namespace talveno::image {

namespace {

using Json = nlohmann::ordered_json;

// Little-endian, low byte first: Put16(0x1234) appends 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Writes two 16-bit halves, low half first: 0x12345678 appends 78 56 34 12.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The caller must have made sure at + 1 (at + 3 for Get32) lies inside b; Decode does this with
// its minimum-size test first.
std::uint32_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8);
}

std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
    return Get16(b, at) | (Get16(b, at + 2) << 16);
}

// Gives two decimal digits with a leading zero, so 3 gives "03". It is only right for 0..99, which
// covers message numbers 0..14.
std::string Two(int n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// Thrown from anywhere in Decode and its helpers with the refusal text, and caught only in
// DecodeImage.
struct Refused {
    std::string why;
};

// Returns the member, or throws a refusal naming where it is missing, e.g.
// "description.messages[2].bytes: missing".
const Json& Member(const Json& object, const std::string& path, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        throw Refused{path + "." + key + ": missing"};
    }
    return *it;
}

// An absent key gives an empty text, and EncodeImage never writes an empty one, so an empty name
// and a missing one read back the same.
std::string Text(const Json& object, const std::string& path, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return {};
    }
    if (!it->is_string() || it->get_ref<const std::string&>().size() > kMaxTextBytes) {
        throw Refused{path + "." + key + ": must be a text of at most " +
                      std::to_string(kMaxTextBytes) + " bytes"};
    }
    return it->get<std::string>();
}

// Holds a message as the description lists it, with its declared size and digest kept until the
// sounds themselves are checked against them.
struct Listed {
    ImageMessage message;
    std::size_t bytes = 0;
    std::string sha256;
};

// The description's "messages", checked; the sounds are not looked at yet.
std::vector<Listed> ListedMessages(const Json& description) {
    const Json& list = Member(description, "description", "messages");
    // There is at most one message per sector, so a longer list is refused before any entry is
    // read.
    if (!list.is_array() || list.size() > static_cast<std::size_t>(protocol::kSectorCount)) {
        throw Refused{"description.messages: must be a list of at most 15 messages"};
    }
    std::vector<Listed> listed;
    // Starts at -1 so the first message may be 0. Each number must exceed the last, which also
    // rules out duplicates.
    int previous = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        const std::string path = "description.messages[" + std::to_string(i) + "]";
        if (!entry.is_object()) {
            throw Refused{path + ": must be an object"};
        }
        // Any key outside the six known ones refuses the image rather than being dropped.
        for (const auto& [key, value] : entry.items()) {
            static const std::set<std::string> kKnown = {"message", "name",  "note",
                                                         "file",    "bytes", "sha256"};
            if (kKnown.count(key) == 0) {
                throw Refused{path + "." + key + ": unknown field"};
            }
        }
        const Json& number = Member(entry, path, "message");
        // For example, numbers 0, 3, 3 fail at the second 3, and 2 then 1 fails at 1.
        if (!number.is_number_integer() || number.get<std::int64_t>() <= previous ||
            number.get<std::int64_t>() >= protocol::kSectorCount) {
            throw Refused{path + ".message: must be a message number 0..14, ascending"};
        }
        const Json& bytes = Member(entry, path, "bytes");
        if (!bytes.is_number_integer() || bytes.get<std::int64_t>() < 1 ||
            bytes.get<std::int64_t>() > static_cast<std::int64_t>(kMaxSoundBytes)) {
            throw Refused{path + ".bytes: must be 1.." + std::to_string(kMaxSoundBytes)};
        }
        const Json& sha = Member(entry, path, "sha256");
        // Only length and alphabet are fixed here; Decode later compares the value as a string
        // with the digest of the sound.
        if (!sha.is_string() || sha.get_ref<const std::string&>().size() != 64 ||
            sha.get_ref<const std::string&>().find_first_not_of("0123456789abcdef") !=
                std::string::npos) {
            throw Refused{path + ".sha256: must be 64 lower-case hexadecimal digits"};
        }
        Listed m;
        m.message.number = static_cast<int>(number.get<std::int64_t>());
        previous = m.message.number;
        m.message.name = Text(entry, path, "name");
        m.message.note = Text(entry, path, "note");
        m.message.sourceFile = Text(entry, path, "file");
        m.bytes = static_cast<std::size_t>(bytes.get<std::int64_t>());
        m.sha256 = sha.get<std::string>();
        listed.push_back(std::move(m));
    }
    return listed;
}

void Decode(std::span<const std::uint8_t> bytes, ImageDecoding& result) {
    // The minimum size guarantees the magic, version and size fields are there to read, and keeps
    // the room computed for the description below from going negative.
    if (bytes.size() < kDescriptionOffset + kTrailerSize ||
        !std::equal(kImageMagic.begin(), kImageMagic.end(), bytes.begin())) {
        throw Refused{"not a device image (no .tvimg header)"};
    }
    result.version = static_cast<std::uint16_t>(Get16(bytes, kVersionOffset));
    if (result.version != kImageVersion) {
        throw Refused{"format version " + std::to_string(result.version) +
                      " is not known (this program reads version " + std::to_string(kImageVersion) +
                      ")"};
    }
    // Checked after the version, so a newer image is refused as an unknown version rather than as
    // too large.
    if (bytes.size() > kMaxImageBytes) {
        throw Refused{"larger than a device image can be (" + std::to_string(kMaxImageBytes) +
                      " bytes)"};
    }
    const std::size_t descriptionSize = Get32(bytes, kDescriptionSizeOffset);
    // The description's room is everything between offset 16 and the 32-byte trailer. A size
    // beyond that room, or beyond 64 KiB, is damage.
    if (descriptionSize > kMaxDescriptionBytes ||
        descriptionSize > bytes.size() - kDescriptionOffset - kTrailerSize) {
        throw Refused{"damaged: the description's size (" + std::to_string(descriptionSize) +
                      " bytes) does not fit the file"};
    }
    const auto text = bytes.subspan(kDescriptionOffset, descriptionSize);
    // allow_exceptions is false, so invalid JSON yields a discarded value that is not an object.
    // It is refused just below rather than thrown.
    const Json description = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!description.is_object()) {
        throw Refused{"damaged: the description is not a JSON object"};
    }
    for (const auto& [key, value] : description.items()) {
        if (key != "configuration" && key != "messages") {
            throw Refused{"description." + key + ": unknown field"};
        }
    }
    std::vector<Listed> listed = ListedMessages(description);

    // Each sound where the description puts it; a file that ends early names
    // the first message it lacks.
    const std::size_t soundsStart = kDescriptionOffset + descriptionSize;
    // The first pass looks only at sizes and reads nothing. m.bytes is compared with what remains
    // after at, and at never passes bytes.size(), so the sum cannot overflow.
    std::size_t at = soundsStart;
    for (const Listed& m : listed) {
        if (m.bytes > bytes.size() - at) {
            throw Refused{"message " + MessageLabel(m.message) +
                          ": its sound is missing or cut short (the image ends early)"};
        }
        at += m.bytes;
    }
    const std::size_t soundsEnd = at;
    // Exactly 32 bytes must follow the sounds. For example, a 1000-byte file with a 200-byte
    // description has its sounds from 216. Sounds of 300 and 400 bytes end at 916, leaving 84, so
    // it is refused as 52 bytes too many.
    if (bytes.size() - soundsEnd < kTrailerSize) {
        throw Refused{"damaged: cut short (its own SHA-256 at the end is missing)"};
    }
    if (bytes.size() - soundsEnd > kTrailerSize) {
        throw Refused{"damaged: " + std::to_string(bytes.size() - soundsEnd - kTrailerSize) +
                      " bytes more than its description lists"};
    }
    // In the second pass, each sound's SHA-256 must match its listed digest before the sound is
    // copied into its message.
    at = soundsStart;
    for (Listed& m : listed) {
        const auto sound = bytes.subspan(at, m.bytes);
        if (DigestHex(Sha256Of(sound)) != m.sha256) {
            throw Refused{"message " + MessageLabel(m.message) +
                          ": its sound was changed (its SHA-256 is not the one recorded)"};
        }
        m.message.sound.assign(sound.begin(), sound.end());
        at += m.bytes;
    }
    Sha256Digest recorded{};
    std::copy(bytes.end() - kTrailerSize, bytes.end(), recorded.begin());
    // The trailer also covers the header and the description, so this catches a changed
    // configuration or name that the per-sound digests do not.
    if (Sha256Of(bytes.first(soundsEnd)) != recorded) {
        throw Refused{
            "damaged: its own SHA-256 does not match (the description or the configuration was "
            "changed)"};
    }
    // The configuration is read only once every digest holds. Its JSON member is dumped back to
    // text because JsonToConfig takes text.
    const cli::JsonConversion config =
        cli::JsonToConfig(Member(description, "description", "configuration").dump());
    if (!config.ok) {
        throw Refused{"configuration: " + config.error};
    }
    result.image.config = config.record;
    // The WAV checks come last, so an altered file is reported as changed before its content is
    // judged.
    for (Listed& m : listed) {
        const std::string refusal = SoundRefusal(m.message.sound);
        if (!refusal.empty()) {
            throw Refused{"message " + MessageLabel(m.message) + ": " + refusal};
        }
        result.image.messages.push_back(std::move(m.message));
    }
    // Covers all bytes including the trailer: the value sha256sum prints for the file.
    result.fileDigest = Sha256Of(bytes);
}

}  // namespace

// Size comes first, then the header is read; JudgeWavHeader runs only on a header that read
// cleanly.
std::string SoundRefusal(std::span<const std::uint8_t> wav) {
    if (wav.size() > kMaxSoundBytes) {
        return "larger than " + std::to_string(kMaxSoundBytes) + " bytes";
    }
    console::WavHeader header;
    console::WavVerdict verdict = console::ReadWavHeader(wav, header);
    if (verdict == console::WavVerdict::Accepted) {
        verdict = console::JudgeWavHeader(header);
    }
    if (verdict != console::WavVerdict::Accepted) {
        return "not a sound the device takes (16 bit, 8000 Hz, mono, at most 65532 data bytes)";
    }
    // A header can pass while the file holds less data than it declares, giving e.g. "cut short:
    // data chunk says 16000 bytes, holds 12000".
    if (header.dataInFile < header.dataSize) {
        return "cut short: data chunk says " + std::to_string(header.dataSize) + " bytes, holds " +
               std::to_string(header.dataInFile);
    }
    return {};
}

// Reads the header without judging it. Returns null when it cannot be read or when its data offset
// lies past the end.
std::unique_ptr<protocol::SectorImage> SoundSector(std::span<const std::uint8_t> wav) {
    console::WavHeader header;
    if (console::ReadWavHeader(wav, header) != console::WavVerdict::Accepted ||
        header.dataOffset > wav.size()) {
        return nullptr;
    }
    const auto data = wav.subspan(static_cast<std::size_t>(header.dataOffset));
    // The sector gets at most kSectorSize bytes of data, further limited by what the span holds
    // and by the header's count of data in the file.
    return protocol::BuildSectorImage(
        data.first(std::min<std::size_t>({data.size(), header.dataInFile, protocol::kSectorSize})));
}

// samples.size() is a byte count, not a sample count. The 44-byte header is written field by field
// in RIFF order.
std::vector<std::uint8_t> MessageWav(std::span<const std::uint8_t> samples) {
    constexpr auto kRate = static_cast<std::uint32_t>(audio::kMessageRate);
    constexpr std::uint32_t kBytesPerSample = 2;
    const auto size = static_cast<std::uint32_t>(samples.size());
    std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes, the data and a pad
    // byte. For 101 data bytes this is 36 + 101 + 1 = 138.
    Put32(wav, 36 + size + (size & 1));
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(wav, 16);
    Put16(wav, 1);  // PCM
    Put16(wav, 1);  // mono
    Put32(wav, kRate);
    // The byte rate is the rate times 2 bytes for 16-bit mono; the block align below is the same
    // 2.
    Put32(wav, kRate * kBytesPerSample);
    Put16(wav, kBytesPerSample);
    Put16(wav, 16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    Put32(wav, size);
    wav.insert(wav.end(), samples.begin(), samples.end());
    if (size & 1) {
        wav.push_back(0);  // chunks are padded to an even size
    }
    return wav;
}

// Each message is checked against rules Decode also applies: ascending numbers 0..14, a sound
// SoundRefusal takes, and texts of at most kMaxTextBytes. The first failure ends encoding with its
// error.
ImageEncoding EncodeImage(const DeviceImage& image) {
    ImageEncoding result;
    Json messages = Json::array();
    int previous = -1;
    for (const ImageMessage& m : image.messages) {
        if (m.number <= previous || m.number >= protocol::kSectorCount) {
            result.error = "message " + std::to_string(m.number) +
                           ": numbers must be 0..14, each once, ascending";
            return result;
        }
        previous = m.number;
        const std::string refusal = SoundRefusal(m.sound);
        if (!refusal.empty()) {
            result.error = "message " + MessageLabel(m) + ": " + refusal;
            return result;
        }
        if (m.name.size() > kMaxTextBytes || m.note.size() > kMaxTextBytes ||
            m.sourceFile.size() > kMaxTextBytes) {
            // Uses Two rather than MessageLabel, so an overlong name is not copied into the error.
            result.error = "message " + Two(m.number) + ": a name or note longer than " +
                           std::to_string(kMaxTextBytes) + " bytes";
            return result;
        }
        // ordered_json keeps insertion order, so each entry is written as message, name, note,
        // file, bytes, sha256.
        Json entry = {{"message", m.number}};
        if (!m.name.empty()) {
            entry["name"] = m.name;
        }
        if (!m.note.empty()) {
            entry["note"] = m.note;
        }
        if (!m.sourceFile.empty()) {
            entry["file"] = m.sourceFile;
        }
        entry["bytes"] = m.sound.size();
        entry["sha256"] = DigestHex(Sha256Of(m.sound));
        messages.push_back(std::move(entry));
    }
    // The configuration's text is parsed back into JSON so that it nests as an object rather than
    // as a quoted string.
    Json description = {{"configuration", Json::parse(cli::ConfigToJson(image.config))},
                        {"messages", std::move(messages)}};
    std::string text;
    try {
        // A name that is not UTF-8 is refused here rather than written.
        text = description.dump(2) + "\n";
    } catch (const Json::type_error&) {
        result.error = "a name or note is not UTF-8 text";
        return result;
    }
    // This is the same 64 KiB bound Decode holds to, so an oversized description is never written.
    if (text.size() > kMaxDescriptionBytes) {
        result.error = "names and notes are too long for one image";
        return result;
    }
    std::vector<std::uint8_t>& out = result.bytes;
    // Uses the layout Decode reads: magic, version at 10, size at 12, description at 16, the
    // sounds in message order, then the SHA-256 of every byte before it.
    out.assign(kImageMagic.begin(), kImageMagic.end());
    Put16(out, kImageVersion);
    Put32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    for (const ImageMessage& m : image.messages) {
        out.insert(out.end(), m.sound.begin(), m.sound.end());
    }
    const Sha256Digest digest = Sha256Of(out);
    out.insert(out.end(), digest.begin(), digest.end());
    result.ok = true;
    return result;
}

ImageDecoding DecodeImage(std::span<const std::uint8_t> bytes) {
    ImageDecoding result;
    try {
        Decode(bytes, result);
    } catch (const Refused& refused) {
        // The whole result is reset, so no partly decoded image or version comes back with the
        // error.
        result = {};
        result.error = refused.why;
        return result;
    }
    result.ok = true;
    return result;
}

std::string MessageLabel(const ImageMessage& message) {
    const std::string number = Two(message.number);
    return message.name.empty() ? number : number + " (" + message.name + ")";
}

}  // namespace talveno::image
