// SPDX-License-Identifier: MIT
// A folder of the test's own under the system's temporary folder, removed
// with everything in it when the test ends. CTest runs the cases of a program
// as parallel processes, so a fixed name there would be shared by cases that
// run at once; this one is made anew (never taken over) for each.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testing_support {

class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device entropy;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate = base / ("talveno-test-" + std::to_string(entropy()) + "-" +
                                     std::to_string(entropy()));
            // create_directory says false when the name exists: then another.
            if (std::filesystem::create_directory(candidate)) {
                path_ = std::move(candidate);
                return;
            }
        }
        throw std::runtime_error("no scratch folder could be made under " + base.string());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
