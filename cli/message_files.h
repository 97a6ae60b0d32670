// SPDX-License-Identifier: MIT
// The load command's "N=FILE" arguments, checked and made into sector images
// before anything is sent.
#pragma once

#include <string>
#include <vector>

#include "message_load.h"
#include "wav_message.h"

namespace talveno::cli {

struct PreparedBatch {
    bool ok = false;
    std::string error;  // the first refusal, with its reason
    std::vector<PreparedMessage> messages;
};

// One "N=FILE" argument taken apart, before its file is looked at.
struct MessageArgument {
    bool ok = false;
    int number = 0;     // 0..14
    std::string file;   // never empty when ok
    std::string error;  // when !ok: the argument quoted, and why
};
[[nodiscard]] MessageArgument ParseMessageArgument(const std::string& argument);

struct PrepareOptions {
    // A file the console would refuse is converted (any sound the audio
    // library reads) as the convert command does, instead of refused.
    bool convert = false;
    // A file cut short (its "data" chunk gives more bytes than follow) loads
    // the bytes it holds instead of being refused.
    bool allowShort = false;
    // With convert: a longer sound is cut to the limit instead of refused.
    bool trim = false;
};

// Every argument must be N=FILE with N = 0..14, each N at most once, FILE a
// regular file. A file the console would refuse is refused with its reason.
[[nodiscard]] PreparedBatch PrepareMessages(const std::vector<std::string>& arguments,
                                            const PrepareOptions& options);

// Why the console refuses a message file.
[[nodiscard]] std::string WavVerdictText(console::WavVerdict verdict);

}  // namespace talveno::cli
