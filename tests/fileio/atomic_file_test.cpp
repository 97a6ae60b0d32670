// SPDX-License-Identifier: MIT
// The one atomic writer on a real disk: the targets it refuses before writing
// anything, the link it follows, the permissions it keeps, the temporaries it
// never touches or leaves behind (a full disk, a second signal, two writers at
// once), and the order of its steps: the bytes synced before the rename, the
// folder after it.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "atomic_file.h"

namespace {

namespace fs = std::filesystem;
using talveno::fileio::IsAtomicTemporaryName;
using talveno::fileio::WriteFileAtomically;

// --- The steps, seen from the system calls ------------------------------------------
// This program's own fsync and rename come before the C library's, so the
// writer's calls pass through here on their way (dlsym RTLD_NEXT).

std::mutex gStepsMutex;
std::vector<std::string> gSteps;
std::atomic<bool> gRecording{false};
// Raises SIGINT at the next fsync: a second Ctrl+C while the temporary exists.
std::atomic<bool> gInterruptAtSync{false};

std::string PathOfFd(int fd) {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

void Step(std::string step) {
    if (gRecording.load()) {
        std::lock_guard lock(gStepsMutex);
        gSteps.push_back(std::move(step));
    }
}

}  // namespace

extern "C" int fsync(int fd) {
    Step("fsync " + PathOfFd(fd));
    if (gInterruptAtSync.exchange(false)) {
        (void)::raise(SIGINT);
    }
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    Step(std::string("rename ") + from + " -> " + to);
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

namespace {

class Folder {
public:
    Folder() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() / ("talveno-atomic-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter.fetch_add(1)));
        fs::create_directories(path_);
        path_ = fs::canonical(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    [[nodiscard]] fs::path operator/(const std::string& name) const { return path_ / name; }
    [[nodiscard]] const fs::path& path() const { return path_; }

    // Temporaries found in the folder: the writer's, or any "*.tmp".
    [[nodiscard]] int temporaries() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(path_)) {
            const std::string name = entry.path().filename().string();
            count += IsAtomicTemporaryName(name) || name.ends_with(".tmp") ? 1 : 0;
        }
        return count;
    }

private:
    fs::path path_;
};

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// --- Targets that are no regular file --------------------------------------------

struct RefusedTarget {
    const char* name;
    // Makes the target in `folder`, returns its path.
    fs::path (*make)(const Folder& folder);
    const char* reason;
};

void PrintTo(const RefusedTarget& row, std::ostream* out) {
    *out << row.name;
}

class Refused : public ::testing::TestWithParam<RefusedTarget> {};

TEST_P(Refused, BeforeAnythingIsWritten) {
    Folder folder;
    const fs::path target = GetParam().make(folder);
    const auto before = fs::symlink_status(target).type();
    const std::string why = WriteFileAtomically(target, std::string_view("new bytes"));
    EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
    EXPECT_EQ(fs::symlink_status(target).type(), before);
    EXPECT_EQ(folder.temporaries(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, Refused,
    ::testing::Values(RefusedTarget{"Fifo",
                                    [](const Folder& f) {
                                        const fs::path p = f / "out.wav";
                                        EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
                                        return p;
                                    },
                                    "a FIFO (named pipe), not a regular file"},
                      RefusedTarget{"Directory",
                                    [](const Folder& f) {
                                        const fs::path p = f / "out.wav";
                                        fs::create_directory(p);
                                        return p;
                                    },
                                    "a directory, not a regular file"},
                      // A link is followed to what it names.
                      RefusedTarget{"FifoThroughALink",
                                    [](const Folder& f) {
                                        EXPECT_EQ(::mkfifo((f / "pipe").c_str(), 0644), 0);
                                        const fs::path p = f / "out.wav";
                                        fs::create_symlink(f / "pipe", p);
                                        return p;
                                    },
                                    "a FIFO (named pipe), not a regular file"},
                      RefusedTarget{"LinkToNothing",
                                    [](const Folder& f) {
                                        const fs::path p = f / "out.wav";
                                        fs::create_symlink(f / "missing" / "x.wav", p);
                                        return p;
                                    },
                                    "a symbolic link to nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

// A device node of the test's own (the null device's numbers), never the
// system's: a writer that got this wrong would replace it.
TEST(AtomicFile, TheDeviceNodeItselfIsRefused) {
    Folder folder;
    const fs::path node = folder / "null";
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    EXPECT_EQ(WriteFileAtomically(node, std::string_view("x")), "a device, not a regular file");
    fs::create_symlink(node, folder / "link");
    EXPECT_EQ(WriteFileAtomically(folder / "link", std::string_view("x")),
              "a device, not a regular file");
    struct stat st {};
    ASSERT_EQ(::stat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(folder.temporaries(), 0);
}

// --- What is written and what is kept ------------------------------------------------

// A link is followed: the file it names gets the bytes and the link stays a
// link to it.
TEST(AtomicFile, ALinkTargetReplacesTheFileItNames) {
    Folder folder;
    fs::create_directory(folder / "site");
    Write(folder / "site" / "device7.json", "old");
    fs::create_symlink(folder / "site" / "device7.json", folder / "current.json");
    ASSERT_EQ(WriteFileAtomically(folder / "current.json", std::string_view("new")), "");
    EXPECT_TRUE(fs::is_symlink(folder / "current.json"));
    EXPECT_EQ(Read(folder / "site" / "device7.json"), "new");
    EXPECT_EQ(folder.temporaries(), 0);
}

// Whatever waits under the old fixed temporary name is someone else's: a
// file stays whole, a planted link's target is never written.
TEST(AtomicFile, NeverTouchesWhatLiesBesideTheTarget) {
    Folder folder;
    Write(folder / "victim", "precious");
    fs::create_symlink(folder / "victim", folder / "out.json.tmp");
    Write(folder / "out.wav.tmp", "another program's work");
    ASSERT_EQ(WriteFileAtomically(folder / "out.json", std::string_view("{}")), "");
    ASSERT_EQ(WriteFileAtomically(folder / "out.wav", std::string_view("RIFF")), "");
    EXPECT_EQ(Read(folder / "victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(folder / "out.json.tmp"));
    EXPECT_FALSE(fs::is_symlink(folder / "out.json"));
    EXPECT_EQ(Read(folder / "out.json"), "{}");
    EXPECT_EQ(Read(folder / "out.wav.tmp"), "another program's work");
}

TEST(AtomicFile, KeepsTheTargetsPermissions) {
    Folder folder;
    const fs::path secret = folder / "secret.klc";
    Write(secret, "old");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const fs::path shared = folder / "shared.klc";
    Write(shared, "old");
    ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);
    ASSERT_EQ(WriteFileAtomically(secret, std::string_view("new")), "");
    ASSERT_EQ(WriteFileAtomically(shared, std::string_view("new")), "");
    struct stat st {};
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600U);
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664U);
    EXPECT_EQ(Read(secret), "new");
}

// The temporary's name is short of its own: a target name of the longest a
// folder takes can still be written.
TEST(AtomicFile, ALongestNameCanBeWritten) {
    Folder folder;
    for (const std::size_t length : {250U, 255U}) {
        const fs::path target = folder / (std::string(length - 5, 'n') + ".json");
        EXPECT_EQ(WriteFileAtomically(target, std::string_view("{}")), "") << length;
        EXPECT_EQ(Read(target), "{}");
    }
    EXPECT_EQ(folder.temporaries(), 0);
}

// --- Failures leave nothing behind ---------------------------------------------------

// A file-size limit fails the write as a full disk does: the old file stays
// whole and no temporary is left.
TEST(AtomicFile, AFullDiskLeavesTheOldFileAndNoTemporary) {
    Folder folder;
    const fs::path target = folder / "out.wav";
    Write(target, "the old file");
    const std::string big(256 * 1024, 'x');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string why = WriteFileAtomically(target, big);
        ::_exit(why.starts_with("write: ") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with its reason";
    EXPECT_EQ(Read(target), "the old file");
    EXPECT_EQ(folder.temporaries(), 0);
}

// A program that ends on a second Ctrl+C while writing: the signal waits
// until the temporary is renamed, so none is ever left, and the file is whole.
TEST(AtomicFile, ASignalWhileWritingLeavesNoTemporary) {
    Folder folder;
    const fs::path target = folder / "out.wav";
    const std::string bytes(100000, 'y');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGINT, SIG_DFL);
        gInterruptAtSync = true;
        (void)WriteFileAtomically(target, bytes);
        ::_exit(0);  // not reached: the signal ends the program once it may
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(folder.temporaries(), 0);
    EXPECT_EQ(Read(target), bytes);
}

// Two writers of one output: each write is whole, the file is one of them,
// and neither fails nor leaves a temporary.
TEST(AtomicFile, TwoWritersAtOnceNeverMixTheirBytes) {
    Folder folder;
    const fs::path target = folder / "out.wav";
    const std::string a(60000, 'a');
    const std::string b(60000, 'b');
    std::atomic<int> failures{0};
    const auto writer = [&](const std::string& bytes) {
        for (int i = 0; i < 100; ++i) {
            if (!WriteFileAtomically(target, bytes).empty()) {
                ++failures;
            }
        }
    };
    std::thread first(writer, std::cref(a));
    std::thread second(writer, std::cref(b));
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string result = Read(target);
    EXPECT_TRUE(result == a || result == b);
    EXPECT_EQ(folder.temporaries(), 0);
}

// --- The order of the steps ---------------------------------------------------------

TEST(AtomicFile, SyncsTheBytesBeforeTheRenameAndTheFolderAfterIt) {
    Folder folder;
    const fs::path target = folder / "out.klc";
    {
        std::lock_guard lock(gStepsMutex);
        gSteps.clear();
    }
    gRecording = true;
    const std::string why = WriteFileAtomically(target, std::string_view("bytes"));
    gRecording = false;
    ASSERT_EQ(why, "");
    std::lock_guard lock(gStepsMutex);
    ASSERT_EQ(gSteps.size(), 3U) << ::testing::PrintToString(gSteps);
    // fsync of the temporary, its rename over the target, fsync of the folder.
    const std::string temporary = gSteps[0].substr(std::string("fsync ").size());
    EXPECT_TRUE(gSteps[0].starts_with("fsync " + folder.path().string() + "/"));
    EXPECT_TRUE(IsAtomicTemporaryName(fs::path(temporary).filename().string())) << temporary;
    EXPECT_EQ(gSteps[1], "rename " + temporary + " -> " + target.string());
    EXPECT_EQ(gSteps[2], "fsync " + folder.path().string());
}

}  // namespace
