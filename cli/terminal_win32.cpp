// SPDX-License-Identifier: MIT
// A Windows console shows the OEM code page (866 on a Russian system), and
// the C run-time hands it a line byte by byte, so no code page would put a
// UTF-8 character back together. Text for a console therefore goes out as
// whole UTF-16 pieces through WriteConsoleW; redirected output stays UTF-8
// bytes. The console is also asked for UTF-8 (for other programs' sake in
// the same window) and for virtual-terminal processing; one that refuses the
// latter gets plain lines (no rewritten progress line, no redrawn screen).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "terminal.h"
#include "utf8_path.h"

namespace talveno::cli {

namespace {

// Collects UTF-8 until a line ends or the stream is flushed, then writes
// what is whole of it to the console as UTF-16.
class ConsoleBuffer final : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        pending_.push_back(traits_type::to_char_type(c));
        if (c == '\n') {
            writePending();
        }
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        if (pending_.find('\n') != std::string::npos) {
            writePending();
        }
        return count;
    }
    int sync() override { return writePending() ? 0 : -1; }

private:
    // The length of `pending_` without a character whose bytes have not all
    // come yet.
    [[nodiscard]] std::size_t WholeLength() const {
        const std::size_t size = pending_.size();
        for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
            const auto byte = static_cast<unsigned char>(pending_[size - back]);
            if ((byte & 0xC0U) == 0x80U) {
                continue;  // a continuation byte: look further back
            }
            const std::size_t length = byte >= 0xF0U   ? 4
                                       : byte >= 0xE0U ? 3
                                       : byte >= 0xC0U ? 2
                                                       : 1;
            return length > back ? size - back : size;
        }
        return size;
    }

    bool writePending() {
        const std::size_t whole = WholeLength();
        const std::wstring wide = fileio::WideFromUtf8(std::string_view(pending_).substr(0, whole));
        pending_.erase(0, whole);
        std::size_t done = 0;
        while (done < wide.size()) {
            DWORD written = 0;
            if (::WriteConsoleW(console_, wide.data() + done,
                                static_cast<DWORD>(wide.size() - done), &written, nullptr) == 0 ||
                written == 0) {
                return false;
            }
            done += written;
        }
        return true;
    }

    HANDLE console_;
    std::string pending_;
};

bool stdoutEscapes = false;
bool stderrEscapes = false;

// The console behind `which`, or nullptr for a file or a pipe.
HANDLE ConsoleOf(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
        ::GetConsoleMode(handle, &mode) == 0) {
        return nullptr;
    }
    return handle;
}

// Whether `console` takes escape sequences, now or once asked.
bool TakesEscapes(HANDLE console) {
    DWORD mode = 0;
    if (console == nullptr || ::GetConsoleMode(console, &mode) == 0) {
        return false;
    }
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
        return true;
    }
    return ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// Standard output or error, when it is a console, written as UTF-16. The
// buffer is never freed: the stream is flushed through it at the very end.
void WriteWide(std::ostream& stream, HANDLE console) {
    if (console != nullptr) {
        stream.flush();
        stream.rdbuf(new ConsoleBuffer(console));
    }
}

}  // namespace

void PrepareTerminal() {
    (void)::SetConsoleOutputCP(CP_UTF8);
    const HANDLE out = ConsoleOf(STD_OUTPUT_HANDLE);
    const HANDLE err = ConsoleOf(STD_ERROR_HANDLE);
    stdoutEscapes = TakesEscapes(out);
    stderrEscapes = TakesEscapes(err);
    WriteWide(std::cout, out);
    WriteWide(std::cerr, err);
}

bool StdoutIsTerminal() {
    return stdoutEscapes;
}

bool StderrIsTerminal() {
    return stderrEscapes;
}

}  // namespace talveno::cli
