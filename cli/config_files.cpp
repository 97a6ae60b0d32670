// SPDX-License-Identifier: MIT
#include "config_files.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <mutex>
#include <span>
#include <sstream>

#include "atomic_file.h"
#include "config_file.h"
#include "config_json.h"
#include "quoted.h"
#include "regular_file_check.h"
#include "utf8_path.h"

namespace talveno::cli {

namespace {

// "<path>: Невозможно открыть выбранный файл!": the console's text without
// the blanks its box puts around it.
std::string CannotOpen(const std::filesystem::path& path) {
    // The console's text carries blanks on both sides for its box, so they are trimmed here. For
    // example, "  ab  " (size 6) first loses 2 leading blanks to become "ab  " (size 4), then
    // loses 4 - (1 + 1) = 2 trailing ones to become "ab". With all blanks, min() clamps npos to
    // the size, and the view empties without throwing.
    std::string_view text = console::kCannotOpenFileText;
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    text.remove_suffix(text.size() - (text.find_last_not_of(' ') + 1));
    return Quoted(fileio::Utf8FromPath(path)) + ": " + std::string(text);
}

// The three cases the extension can select; any kind other than Klc or Json is refused by every
// public function below.
enum class Kind { Klc, Json, Other };

Kind KindOf(const std::filesystem::path& path) {
    // extension() keeps the leading dot, so "a.tar.JSON" gives ".JSON", which lower-cases to
    // ".json". A name without an extension gives an empty string and falls to Other.
    std::string ext = fileio::Utf8FromPath(path.extension());
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".klc") {
        return Kind::Klc;
    }
    if (ext == ".json") {
        return Kind::Json;
    }
    return Kind::Other;
}

// Gives a dot-separated two-digit day, two-digit month and four-digit year, which needs ten
// characters plus the terminator and fits the 32-byte buffer. It stamps the date that
// EncodeConfigFile writes into a ".klc" file.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    // std::localtime shares one result between threads; this is its only user.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y", std::localtime(&now));
    return text;
}

}  // namespace

// Checks run from cheapest to dearest: the extension first, so a wrong name is refused without
// touching the disk; then the regular-file check; and only then is the file opened as a ".klc" or
// as JSON.
RecordRead ReadRecordFile(const std::filesystem::path& path) {
    RecordRead result;
    const Kind kind = KindOf(path);
    if (kind == Kind::Other) {
        result.error = Quoted(fileio::Utf8FromPath(path)) + ": not a .klc or .json file";
        return result;
    }
    const fileio::FileCheck check = fileio::CheckRegularFile(path);
    if (!check.ok) {
        result.error = Quoted(fileio::Utf8FromPath(path)) + ": " + check.reason;
        return result;
    }
    if (kind == Kind::Klc) {
        const console::ConfigFileRead read = console::ReadConfigFile(path);
        if (!read.opened) {
            result.error = CannotOpen(path);
            return result;
        }
        // Each verdict maps to its own message, and only Accepted copies the decoded record and
        // sets ok.
        switch (read.content.verdict) {
            case console::ConfigFileVerdict::Accepted:
                result.ok = true;
                result.record = read.content.record;
                return result;
            case console::ConfigFileVerdict::TooShort:
                result.error = Quoted(fileio::Utf8FromPath(path)) +
                               ": Неверный формат файла ! (shorter than 200 bytes)";
                return result;
            case console::ConfigFileVerdict::WrongMarks:
                result.error =
                    Quoted(fileio::Utf8FromPath(path)) + ": Неверный формат файла ! (format marks)";
                return result;
        }
        return result;
    }
    // The size is checked before anything is read, so a huge file is not loaded. If file_size
    // fails, the read still goes on, and JsonToConfig checks the same limit against the text it is
    // given.
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(path, sizeError);
    if (!sizeError && size > kMaxConfigJsonBytes) {
        result.error = Quoted(fileio::Utf8FromPath(path)) + ": " + kTooLargeJson;
        return result;
    }
    // Opened in binary mode so the bytes reach the parser unchanged.
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        result.error = CannotOpen(path);
        return result;
    }
    std::stringstream text;
    text << file.rdbuf();
    const JsonConversion converted = JsonToConfig(text.str());
    if (!converted.ok) {
        result.error = Quoted(fileio::Utf8FromPath(path)) + ": " + converted.error;
        return result;
    }
    result.ok = true;
    result.record = converted.record;
    return result;
}

// Makes the same extension test as reading and writing. An empty answer from CheckWritableTarget
// means writable, and it is passed on as the empty "yes".
std::string CheckRecordOutput(const std::filesystem::path& path) {
    if (KindOf(path) == Kind::Other) {
        return Quoted(fileio::Utf8FromPath(path)) + ": not a .klc or .json file";
    }
    const std::string why = fileio::CheckWritableTarget(path);
    return why.empty() ? why
                       : Quoted(fileio::Utf8FromPath(path)) + ": cannot be written (" + why + ")";
}

bool WriteRecordFile(const std::filesystem::path& path, const console::ConfigRecord& record,
                     std::string& error) {
    const Kind kind = KindOf(path);
    if (kind == Kind::Other) {
        error = Quoted(fileio::Utf8FromPath(path)) + ": not a .klc or .json file";
        return false;
    }
    // The whole file is built in memory first, so the atomic write gets every byte in one call.
    std::string bytes;
    if (kind == Kind::Klc) {
        const console::ConfigFileBytes file = console::EncodeConfigFile(record, Today());
        bytes.assign(file.begin(), file.end());
    } else {
        bytes = ConfigToJson(record);
    }
    // Never truncated in place: a full disk or a size limit leaves the old
    // file whole.
    const std::string why = fileio::WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!why.empty()) {
        error = Quoted(fileio::Utf8FromPath(path)) + ": could not be written (" + why + ")";
        return false;
    }
    return true;
}

}  // namespace talveno::cli
