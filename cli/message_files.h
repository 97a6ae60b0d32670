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

// Every argument must be N=FILE with N = 0..14, each N at most once. A file
// the console would refuse is refused with its reason, unless `convert`: then
// it is converted (any sound the audio library reads) as `convert` does.
[[nodiscard]] PreparedBatch PrepareMessages(const std::vector<std::string>& arguments,
                                            bool convert);

// Why the console refuses a message file.
[[nodiscard]] std::string WavVerdictText(console::WavVerdict verdict);

}  // namespace talveno::cli
