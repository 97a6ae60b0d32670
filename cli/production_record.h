// SPDX-License-Identifier: MIT
// What `program` reports of one device: the production record, and each
// message's result as `load` reports it.
#pragma once

#include <chrono>
#include <string>

#include "device_image.h"
#include "message_load.h"

namespace talveno::cli {

struct ProductionRun {
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;
    LoadOutcome load;
    bool configVerified = false;
    std::string configError;  // the configuration's write or read-back failed
    std::string portFailure;  // the port did not open: nothing was sent
};

// One message's result after a load: "loaded", "failed" or "not loaded", why,
// and its time. `outcome` is null when the port never opened (`portFailure`).
struct MessageVerdict {
    std::string result;
    std::string error;
    double seconds = 0;
};
[[nodiscard]] MessageVerdict VerdictOf(const LoadOutcome* outcome, int number,
                                       const std::string& portFailure);

// "2026-12-13T07:45:12.345Z"
[[nodiscard]] std::string UtcText(std::chrono::system_clock::time_point at);

// One JSON object on one line: port, image and its SHA-256, start and end
// (UTC), each message's result, whether the configuration was verified, and
// the result: "programmed", "failed" or "interrupted".
[[nodiscard]] std::string ProductionRecordJson(const std::string& port, const std::string& file,
                                               const std::string& imageSha256,
                                               const image::DeviceImage& image,
                                               const ProductionRun& run);

}  // namespace talveno::cli
