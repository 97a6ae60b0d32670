// SPDX-License-Identifier: MIT
#include "state_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "atomic_file.h"
#include "device.h"
#include "utf8_path.h"

namespace talveno::devsim {

namespace {

namespace fs = std::filesystem;

// A kept file as found: absent, its bytes, or why it cannot be used.
struct KeptFile {
    bool present = false;
    std::vector<std::uint8_t> bytes;
    std::string problem;
};

// Reads at most `limit + 1` bytes, enough to tell a file of the wrong size.
// Opens without waiting, so a FIFO or a device put in the folder cannot hold
// the program up, and then takes only a regular file.
KeptFile ReadKept(const fs::path& path, std::size_t limit) {
    KeptFile kept;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            kept.present = true;
            kept.problem = fileio::Utf8FromPath(path) + " cannot be read: " + std::strerror(errno);
        }
        return kept;
    }
    kept.present = true;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        kept.problem = fileio::Utf8FromPath(path) + " is not a regular file";
        ::close(fd);
        return kept;
    }
    kept.bytes.resize(limit + 1);
    std::size_t done = 0;
    while (done < kept.bytes.size()) {
        const ssize_t n = ::read(fd, kept.bytes.data() + done, kept.bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            kept.problem = fileio::Utf8FromPath(path) + " cannot be read: " + std::strerror(errno);
            break;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    kept.bytes.resize(done);
    ::close(fd);
    return kept;
}

}  // namespace

std::string StateStore::prepare() const {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
        return "cannot use state folder " + fileio::Utf8FromPath(folder_) + ": " + error.message();
    }
    if (!fs::is_directory(folder_, error)) {
        return "state folder " + fileio::Utf8FromPath(folder_) + " is not a folder";
    }
    // Looking into the folder is what restoring needs; fail here, plainly,
    // rather than on the first file.
    fs::directory_iterator probe(folder_, error);
    if (error) {
        return "cannot read state folder " + fileio::Utf8FromPath(folder_) + ": " + error.message();
    }
    return {};
}

std::filesystem::path StateStore::sectorFile(int sector) const {
    char name[32];
    std::snprintf(name, sizeof name, "sector-%02d.bin", sector);
    return folder_ / name;
}

std::string StateStore::loadSector(int sector, std::vector<std::uint8_t>& image) const {
    KeptFile kept = ReadKept(sectorFile(sector), kSectorSize);
    if (!kept.present) {
        image.assign(kSectorSize, kErasedByte);
        return {};
    }
    if (!kept.problem.empty()) {
        return kept.problem;
    }
    if (kept.bytes.size() != kSectorSize) {
        return fileio::Utf8FromPath(sectorFile(sector)) + " is not a 65536-byte sector";
    }
    image = std::move(kept.bytes);
    return {};
}

std::vector<std::string> StateStore::restore(Device& device) const {
    std::vector<std::string> notes;
    for (int s = 0; s < kSectorCount; ++s) {
        std::vector<std::uint8_t> image;
        if (const auto problem = loadSector(s, image); !problem.empty()) {
            notes.push_back(problem + "; left erased");
        } else if (!device.flash().restore(s, image)) {
            notes.push_back(fileio::Utf8FromPath(sectorFile(s)) +
                            " could not be restored; left erased");
        }
    }
    const KeptFile config = ReadKept(configFile(), kConfigRecordSize);
    if (config.present) {
        const char* const fallback = "; using the default configuration";
        if (!config.problem.empty()) {
            notes.push_back(config.problem + fallback);
        } else if (config.bytes.size() != kConfigRecordSize) {
            notes.push_back(fileio::Utf8FromPath(configFile()) + " is not a 72-byte record" +
                            fallback);
        } else if (const auto record = DecodeConfigRecord(config.bytes); !record) {
            // The same check as for a record that comes over the line.
            notes.push_back(fileio::Utf8FromPath(configFile()) + ": " +
                            std::string(record.reason()) + fallback);
        } else {
            device.setConfig(*record);
        }
    }
    // What was just restored is what the files hold: nothing to save back.
    (void)device.flash().takeChangedSectors();
    (void)device.takeConfigChanged();
    return notes;
}

std::string StateStore::saveSector(int sector, std::span<const std::uint8_t> image) const {
    return fileio::WriteFileAtomically(sectorFile(sector), image);
}

std::string StateStore::saveConfig(const ConfigRecord& record) const {
    return fileio::WriteFileAtomically(configFile(), record);
}

}  // namespace talveno::devsim
