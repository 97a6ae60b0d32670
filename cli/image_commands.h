// SPDX-License-Identifier: MIT
// talveno-cli's work on device images that needs no device: make one from a
// configuration file and message files, show it, check it, take it apart.
// `program` (cli_app.cpp) writes one into devices.
#pragma once

#include <string>
#include <vector>

#include "device_image.h"
#include "message_load.h"
#include "output.h"

namespace talveno::cli {

struct ImageCreateRequest {
    std::string output;                 // the .tvimg file to write
    std::string config;                 // a .klc or .json file
    std::vector<std::string> messages;  // N=FILE, checked as load checks them
    std::vector<std::string> names;     // N=TEXT
    std::vector<std::string> notes;     // N=TEXT
    bool convert = false;               // as load --convert
    bool trim = false;                  // as load --convert --trim
};

// With `json` each command's result is one JSON object with an empty port,
// its result and error, as every other command gives it. Exit codes as the
// other commands: 2 for a bad input or an output refused before the work, 3
// for an output that could not be written, 130/143/129 for a stop signal.
[[nodiscard]] int ImageCreate(Output& output, bool json, const ImageCreateRequest& request);
[[nodiscard]] int ImageShow(Output& output, bool json, const std::string& file);
// 0 only when the image is whole.
[[nodiscard]] int ImageCheck(Output& output, bool json, const std::string& file);
// The messages as NN.wav and the configuration as config.json into `folder`
// (made when missing); a file already there is not written over.
[[nodiscard]] int ImageExtract(Output& output, bool json, const std::string& file,
                               const std::string& folder);

// The image's messages as the load batch takes them, each named by the file
// it was made from.
[[nodiscard]] std::vector<PreparedMessage> ImageMessages(const image::DeviceImage& image);

}  // namespace talveno::cli
