// SPDX-License-Identifier: MIT
// Configuration records in files: the console's 200-byte ".klc" or the JSON
// form of config_json.h, chosen by the file's extension.
#pragma once

#include <filesystem>
#include <string>

#include "config_page_model.h"

namespace talveno::cli {

struct RecordRead {
    bool ok = false;
    console::ConfigRecord record{};
    std::string error;  // why the file was refused
};

// ".klc" or ".json" (any case); anything else is refused.
[[nodiscard]] RecordRead ReadRecordFile(const std::filesystem::path& path);

// Whether `path` can take a record, asked before the device is (an
// extension, a folder, a target that is no regular file): empty when it can.
[[nodiscard]] std::string CheckRecordOutput(const std::filesystem::path& path);

// Writes the whole file or reports why not; a ".klc" file is written as the
// console saves it (tag, byte 69 and checksum renewed, today's date).
[[nodiscard]] bool WriteRecordFile(const std::filesystem::path& path,
                                   const console::ConfigRecord& record, std::string& error);

}  // namespace talveno::cli
