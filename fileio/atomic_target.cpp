// SPDX-License-Identifier: MIT
#include "atomic_target.h"

#include <atomic>
#include <chrono>
#include <system_error>

#include "atomic_file.h"
#include "regular_file_check.h"
#include "utf8_path.h"

namespace talveno::fileio {

namespace detail {

namespace {

// Names built from these are always 3 + 8 + 4 = 15 characters long, the exact length
// IsAtomicTemporaryName requires.
constexpr std::string_view kPrefix = ".tv";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kLetters = 8;
constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

std::uint64_t Mix(std::uint64_t x) {
    // splitmix64: neighbouring inputs give unrelated names.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27U)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31U);
}

}  // namespace

Target ResolveTarget(const std::filesystem::path& path) {
    Target target;
    target.path = path;
    std::error_code error;
    const auto linkStatus = std::filesystem::symlink_status(path, error);
    // This is tested before the error, so a path with nothing there yet counts as a new file to
    // create: exists stays false and there is no refusal.
    if (linkStatus.type() == std::filesystem::file_type::not_found) {
        return target;
    }
    if (error) {
        target.refusal = error.message();
        return target;
    }
    if (linkStatus.type() == std::filesystem::file_type::symlink) {
        // canonical resolves every link in the chain, so a dangling or looping link fails here and
        // is refused rather than replaced.
        const auto named = std::filesystem::canonical(path, error);
        if (error) {
            target.refusal = "a symbolic link to nothing (" + error.message() + ")";
            return target;
        }
        target.path = named;
    }
    // status follows links, so after a link this checks the file the chain finally names.
    const auto status = std::filesystem::status(target.path, error);
    if (error) {
        target.refusal = error.message();
        return target;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        target.refusal = FileKindText(status.type()) + ", not a regular file";
        return target;
    }
    // exists is set only on this path, so a caller sees it true only for an existing regular file.
    target.exists = true;
    return target;
}

std::string TemporaryName(std::uint32_t attempt) {
    // The counter makes two calls in the same clock tick differ. The attempt is shifted into the
    // upper 32 bits, away from the counter's low bits.
    static std::atomic<std::uint64_t> calls{0};
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t bits = Mix(now ^ Mix(calls.fetch_add(1) + (std::uint64_t{attempt} << 32U)) ^
                             Mix(reinterpret_cast<std::uintptr_t>(&calls)));
    std::string name(kPrefix);
    // These are base-36 digits taken from the low end: each letter is bits % 36, then bits is
    // divided by 36, so eight letters use about 41 of the 64 bits.
    for (std::size_t i = 0; i < kLetters; ++i) {
        name += kAlphabet[bits % kAlphabet.size()];
        bits /= kAlphabet.size();
    }
    name += kSuffix;
    return name;
}

// A bare name such as "report.bin" has an empty parent, which becomes ".", so the temporary lands
// beside the target in the current folder.
std::filesystem::path FolderOf(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace detail

// This checks, without writing, what the writer needs before it starts: a target that resolves
// without a refusal, and an existing folder for the temporary.
std::string CheckWritableTarget(const std::filesystem::path& path) {
    const detail::Target target = detail::ResolveTarget(path);
    if (!target.refusal.empty()) {
        return target.refusal;
    }
    std::error_code error;
    const std::filesystem::path folder = detail::FolderOf(target.path);
    // is_directory with an error code returns false on any failure, so an unreadable folder is
    // also reported as missing.
    if (!std::filesystem::is_directory(folder, error)) {
        return "no such folder: " + Utf8FromPath(folder);
    }
    return {};
}

// Accepts exactly the shape TemporaryName produces: the right length, prefix and suffix, and eight
// characters from the same alphabet.
bool IsAtomicTemporaryName(std::string_view name) {
    using namespace detail;
    if (name.size() != kPrefix.size() + kLetters + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix)) {
        return false;
    }
    for (const char c : name.substr(kPrefix.size(), kLetters)) {
        if (kAlphabet.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace talveno::fileio
