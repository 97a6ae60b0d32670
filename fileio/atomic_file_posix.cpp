// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "atomic_file.h"
#include "atomic_target.h"

namespace talveno::fileio {

namespace {

std::string Failure(const char* step, int error) {
    return std::string(step) + ": " + std::generic_category().message(error);
}

// 0 when every byte was written, else the error.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Holds the stop signals back while a temporary exists, so that a second
// Ctrl+C, which ends the program at once, never leaves one behind: it takes
// effect once the temporary is renamed or removed.
class StopSignalsHeld {
public:
    StopSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            sigaddset(&held, signal);
        }
        (void)::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~StopSignalsHeld() { (void)::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

}  // namespace

std::string WriteFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes) {
    const detail::Target target = detail::ResolveTarget(path);
    if (!target.refusal.empty()) {
        return target.refusal;
    }
    struct stat old {};
    const bool keepMode = target.exists && ::stat(target.path.c_str(), &old) == 0;
    const std::filesystem::path folder = detail::FolderOf(target.path);

    StopSignalsHeld held;
    std::filesystem::path temporary;
    int fd = -1;
    for (std::uint32_t attempt = 0; fd < 0 && attempt < detail::kTemporaryAttempts; ++attempt) {
        temporary = folder / detail::TemporaryName(attempt);
        // A new file of our own or nothing: never an existing file, never
        // through a link planted under the name.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    keepMode ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            return Failure("create", errno);
        }
    }
    if (fd < 0) {
        return Failure("create", EEXIST);
    }
    const auto fail = [&](const char* step, int error) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temporary.c_str());
        return Failure(step, error);
    };
    if (keepMode) {
        // The owner only when allowed (root); the permissions always.
        (void)::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            return fail("permissions", errno);
        }
    }
    if (const int error = WriteAll(fd, bytes); error != 0) {
        return fail("write", error);
    }
    // The bytes reach the disk before the name does: a crash after the
    // rename never shows an empty or partial file.
    if (::fsync(fd) != 0) {
        return fail("sync", errno);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        return fail("close", errno);
    }
    if (::rename(temporary.c_str(), target.path.c_str()) != 0) {
        return fail("rename", errno);
    }
    // The rename itself lives in the folder; make it durable too.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace talveno::fileio
