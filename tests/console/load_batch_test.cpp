// SPDX-License-Identifier: MIT
// The message load batch without widgets: real files, the real scheduler and
// dispatcher, the simulated device, and the link's cycle on a virtual clock,
// with a device as slow as a real one (flash mode 60 ms, erase 300 ms, page
// 3 ms) on a line-timed port.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "load_batch.h"
#include "request_table.h"
#include "scratch_folder.h"
#include "virtual_link.h"
#include "wav_files.h"

namespace talveno::console {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using testing_support::Micros;
using testing_support::VirtualLink;

using testing_support::QuietWindow;

struct Rows final : LoadRows {
    bool ticked(int n) const override { return ticks.count(n) != 0 && ticks.at(n); }
    std::string fileName(int n) const override { return files.count(n) != 0 ? files.at(n) : ""; }
    void startRow(int n) override { ticks[n] = false; }
    void finishRow(int n, bool loaded) override { results[n] = loaded; }

    std::map<int, bool> ticks;
    std::map<int, std::string> files;
    std::map<int, bool> results;
};

struct Progress final : LoadProgress {
    void show() override { visible = true; }
    void hide() override { visible = false; }
    void setFile(const std::string& text) override { file = text; }
    void setSector(const std::string&) override {}
    void setPages(std::optional<int> acknowledged) override {
        pages.push_back(acknowledged ? std::to_string(*acknowledged) : "");
    }
    void setBytes(const std::string& text) override { bytes.push_back(text); }
    void setBar(int value) override { bar = value; }
    bool stopRequested() const override { return stopWhen && stopWhen(); }

    std::function<bool()> stopWhen;
    bool visible = false;
    std::string file;
    std::vector<std::string> pages;
    std::vector<std::string> bytes;
    int bar = -1;
};

// Each box with the progress window's page and byte count as it stood
// beside the box.
struct Boxes final : LoadAlerts {
    explicit Boxes(const Progress& progress) : progress_(progress) {}
    void showError(const std::string& title, const std::string& text) override {
        shown.push_back(title + "|" + text);
        besides.push_back((progress_.pages.empty() ? "" : progress_.pages.back()) + " pages, " +
                          (progress_.bytes.empty() ? "" : progress_.bytes.back()) + " bytes");
    }
    std::vector<std::string> shown;
    std::vector<std::string> besides;

private:
    const Progress& progress_;
};

// A device that takes its time, as a real one does.
VirtualLink::Settings RealisticTiming() {
    VirtualLink::Settings settings;
    settings.replyDelay = [](std::uint8_t command, int) {
        return command == protocol::CMD_FLASH_MODE   ? Micros(60'000)
               : command == protocol::CMD_PAGE_WRITE ? Micros(3'000)
                                                     : Micros(0);
    };
    return settings;
}

// The case's own folder: ctest runs cases side by side, and two of them
// writing "a.wav" into one shared folder read each other's half-written file.
struct Batch : DeviceRequester {
    explicit Batch(VirtualLink::Settings settings = RealisticTiming())
        : link(exchange, device, std::move(settings)) {
        state.flags.onLoadPage = 1;
    }
    Reply request(const DeviceRequest& request) override {
        return RunRequest(state, request, link, &sends);
    }
    int lastRequestSends() const override { return sends; }
    std::string wav(const std::string& name, const Bytes& data) {
        const auto path = folder / name;
        testing_support::WriteFile(path.string(), testing_support::WavBytes(data));
        return path.string();
    }
    void tick(int n, const std::string& file) {
        rows.ticks[n] = true;
        rows.files[n] = file;
    }
    void run() { batch.Run(); }

    testing_support::ScratchFolder folder;
    ExchangeState state;
    QuietWindow window;
    Exchange exchange{state, window};
    devsim::Device device;
    VirtualLink link;
    Rows rows;
    Progress progress;
    Boxes boxes{progress};
    LoadBatch batch{rows, progress, boxes, *this, link};
    int sends = 0;
};

Bytes ExpectedSector(const Bytes& data) {
    Bytes image(65536, 0);
    for (std::size_t i = 0; i < data.size(); ++i) {
        image[i ^ 1U] = data[i];
    }
    return image;
}

TEST(LoadBatch, EveryTickedRowLandsWithOneFlashModeInAndOut) {
    Batch b;
    const Bytes first = testing_support::Ramp(2999);
    const Bytes last = testing_support::Ramp(65532, 7);
    b.tick(0, b.wav("first.wav", first));
    b.tick(14, b.wav("last.wav", last));
    b.run();

    EXPECT_TRUE(b.boxes.shown.empty());
    EXPECT_TRUE(b.rows.results.at(0));
    EXPECT_TRUE(b.rows.results.at(14));
    EXPECT_FALSE(b.rows.ticks.at(0));
    const auto sector = [&](int n) {
        const auto s = b.device.flash().sector(n);
        return Bytes(s.begin(), s.end());
    };
    EXPECT_EQ(sector(0), ExpectedSector(first));
    EXPECT_EQ(sector(14), ExpectedSector(last));

    std::vector<std::uint8_t> order;
    for (const auto& r : b.link.received()) {
        if (order.empty() || order.back() != r.command) {
            order.push_back(r.command);
        }
    }
    EXPECT_EQ(order,
              (std::vector<std::uint8_t>{protocol::CMD_FLASH_MODE, protocol::CMD_SECTOR_ERASE,
                                         protocol::CMD_PAGE_WRITE, protocol::CMD_SECTOR_ERASE,
                                         protocol::CMD_PAGE_WRITE, protocol::CMD_FLASH_MODE}));
    EXPECT_EQ(b.link.received(protocol::CMD_FLASH_MODE).size(), 2U);
    EXPECT_EQ(b.link.received(protocol::CMD_PAGE_WRITE).size(), 512U);
    EXPECT_FALSE(b.device.flashMode());
    EXPECT_FALSE(b.progress.visible);
}

// Each page is asked for in the cycle its predecessor's reply came in: pages
// go out one exchange cycle apart, a cycle being the worker's 50 ms pause
// plus the page's 46.5 ms on the line.
TEST(LoadBatch, OneExchangeCycleAPage) {
    Batch b;
    b.tick(3, b.wav("msg.wav", testing_support::Ramp(4000)));
    b.run();
    const auto pages = b.link.received(protocol::CMD_PAGE_WRITE);
    ASSERT_EQ(pages.size(), 256U);
    const Micros cycle = Micros(50'000) + Micros(268LL * 10 * 1'000'000 / 57600);
    for (std::size_t p = 1; p < pages.size(); ++p) {
        ASSERT_EQ(pages[p].at - pages[p - 1].at, cycle) << "page " << p;
    }
    // The whole message, flash mode and erase included, on the virtual clock.
    EXPECT_LT(b.link.now(), 26s);
}

// The byte count runs over the batch: "0" when a message's pages begin, 256
// more for each acknowledged page.
TEST(LoadBatch, BytesLoadedRunsOverTheBatch) {
    Batch b;
    b.tick(1, b.wav("a.wav", Bytes(100, 1)));
    b.tick(2, b.wav("b.wav", Bytes(100, 2)));
    b.run();
    const auto& bytes = b.progress.bytes;
    // Cleared for flash mode in, "0" and 256 pages for each message, cleared
    // for flash mode out.
    ASSERT_EQ(bytes.size(), 1U + 257U + 257U + 1U);
    EXPECT_EQ(bytes[1], "0");
    EXPECT_EQ(bytes[2], "256");
    EXPECT_EQ(bytes[257], "65536");
    EXPECT_EQ(bytes[258], "0");
    EXPECT_EQ(bytes[259], "65792");
    EXPECT_EQ(bytes[514], "131072");
    EXPECT_EQ(b.batch.bytesLoaded(), 131072);
    EXPECT_EQ(b.progress.bar, 0);  // flash mode out starts the bar again

    // The page label counts the acknowledged pages of the message from 1;
    // cleared for flash mode, the erase and the next message.
    const auto& pages = b.progress.pages;
    ASSERT_EQ(pages.size(), 1U + 257U + 257U + 1U);
    EXPECT_EQ(pages[1], "");
    EXPECT_EQ(pages[2], "1");
    EXPECT_EQ(pages[257], "256");
    EXPECT_EQ(pages[258], "");
    EXPECT_EQ(pages[259], "1");
    EXPECT_EQ(pages[514], "256");
}

// A page whose reply is lost fails its row only; the next row loads.
TEST(LoadBatch, ALostPageReplyFailsItsRowOnly) {
    VirtualLink::Settings lossy = RealisticTiming();
    lossy.dropReply = [](std::uint8_t command, int nth) {
        return command == protocol::CMD_PAGE_WRITE && nth == 3;
    };
    Batch b(lossy);
    b.tick(5, b.wav("a.wav", Bytes(100, 1)));
    b.tick(6, b.wav("b.wav", Bytes(100, 2)));
    b.tick(7, "");  // no file: red, nothing asked
    b.run();
    EXPECT_EQ(b.boxes.shown,
              (std::vector<std::string>{"WARNING...| [Загрузка]  Устройство не отвечает!"}));
    // Two pages acknowledged before the lost reply, and only they counted.
    EXPECT_EQ(b.boxes.besides, (std::vector<std::string>{"2 pages, 512 bytes"}));
    EXPECT_FALSE(b.rows.results.at(5));
    EXPECT_TRUE(b.rows.results.at(6));
    EXPECT_FALSE(b.rows.results.at(7));
    EXPECT_EQ(b.batch.bytesLoaded(), 2 * 256 + 65536);
    EXPECT_EQ(b.link.received(protocol::CMD_SECTOR_ERASE).size(), 2U);
    EXPECT_FALSE(b.device.flashMode());
}

// "Стоп" pressed while a request of `command` was under way, once the device
// had received `count` of them: the request ends as it would, then the batch
// ends. The row cut short fails, the next ticked row keeps its tick, flash
// mode out still goes.
struct StopCase {
    const char* name;
    std::uint8_t command;
    std::size_t count;
    std::size_t erases;  // on the wire
    std::size_t pages;
    int firstRow;  // -1: not started, 0: failed, 1: loaded
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadBatchStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(LoadBatchStop, EndsAfterTheRequestUnderWay) {
    const StopCase& c = GetParam();
    Batch b;
    b.progress.stopWhen = [&] { return b.link.received(c.command).size() >= c.count; };
    const Bytes data = testing_support::Ramp(3000);
    b.tick(2, b.wav("a.wav", data));
    b.tick(3, b.wav("b.wav", Bytes(100, 2)));
    b.run();

    EXPECT_TRUE(b.boxes.shown.empty());
    EXPECT_TRUE(b.batch.stopped());  // row 3 was never reached
    EXPECT_EQ(b.link.received(protocol::CMD_SECTOR_ERASE).size(), c.erases);
    EXPECT_EQ(b.link.received(protocol::CMD_PAGE_WRITE).size(), c.pages);
    const auto& wire = b.link.received();
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.back().command, protocol::CMD_FLASH_MODE);
    EXPECT_EQ(b.link.received(protocol::CMD_FLASH_MODE).size(), 2U);
    EXPECT_FALSE(b.device.flashMode());
    EXPECT_FALSE(b.progress.visible);

    if (c.firstRow < 0) {
        EXPECT_EQ(b.rows.results.count(2), 0U);
        EXPECT_TRUE(b.rows.ticks.at(2));
    } else {
        EXPECT_EQ(b.rows.results.at(2), c.firstRow == 1);
        EXPECT_FALSE(b.rows.ticks.at(2));
    }
    EXPECT_EQ(b.rows.results.count(3), 0U);
    EXPECT_TRUE(b.rows.ticks.at(3));
    // The pages acknowledged before the stop are in the device.
    EXPECT_EQ(b.batch.bytesLoaded(), static_cast<std::int32_t>(256 * c.pages));
    const auto sector = b.device.flash().sector(2);
    const Bytes expected = ExpectedSector(data);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 256 * c.pages, sector.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Console, LoadBatchStop,
    ::testing::Values(StopCase{"DuringFlashModeIn", protocol::CMD_FLASH_MODE, 1, 0, 0, -1},
                      StopCase{"DuringTheErase", protocol::CMD_SECTOR_ERASE, 1, 1, 0, 0},
                      StopCase{"DuringPages", protocol::CMD_PAGE_WRITE, 10, 1, 10, 0},
                      // The last page acknowledged: the row is whole.
                      StopCase{"DuringTheLastPage", protocol::CMD_PAGE_WRITE, 256, 1, 256, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Flash mode is one request that toggles: one that went out again (its reply
// late or lost) leaves the device's mode unknown. The batch then never
// reports success, sends nothing more and says so in its own box.
struct ToggleCase {
    const char* name;
    std::function<Micros(std::uint8_t, int)> delay;
    std::function<bool(std::uint8_t, int)> drop;
    std::size_t flashModeRequests;  // on the wire
    std::size_t erases;
    bool rowLoaded;
    const char* box;  // besides kFlashModeUnknownMessage, before it
};

void PrintTo(const ToggleCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadBatchToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(LoadBatchToggle, AFlashModeRequestSentTwiceLeavesTheModeUnknown) {
    const ToggleCase& c = GetParam();
    VirtualLink::Settings settings = RealisticTiming();
    if (c.delay) {
        settings.replyDelay = c.delay;
    }
    settings.dropReply = c.drop;
    Batch b(settings);
    b.tick(4, b.wav("a.wav", Bytes(100, 1)));
    b.run();
    EXPECT_TRUE(b.batch.modeUnknown());
    EXPECT_EQ(b.link.received(protocol::CMD_FLASH_MODE).size(), c.flashModeRequests);
    EXPECT_EQ(b.link.received(protocol::CMD_SECTOR_ERASE).size(), c.erases);
    EXPECT_EQ(b.rows.results.count(4) == 1 && b.rows.results.at(4), c.rowLoaded);
    ASSERT_EQ(b.boxes.shown.size(), 1U);
    EXPECT_EQ(b.boxes.shown[0], std::string("ОШИБКА...|") + c.box + kFlashModeUnknownMessage);
}

INSTANTIATE_TEST_SUITE_P(
    Console, LoadBatchToggle,
    ::testing::Values(
        // Answered after 600 ms, past a try of 500: in went twice, the
        // device is out again; nothing is erased or written.
        ToggleCase{"FlashModeInAnsweredLate",
                   [](std::uint8_t command, int) {
                       return command == protocol::CMD_FLASH_MODE ? Micros(600'000) : Micros(0);
                   },
                   {},
                   2,
                   0,
                   false,
                   ""},
        // The reply to out lost: out went again, the row itself is whole.
        ToggleCase{"FlashModeOutReplyLost",
                   {},
                   [](std::uint8_t command, int nth) {
                       return command == protocol::CMD_FLASH_MODE && nth == 2;
                   },
                   3,
                   1,
                   true,
                   ""},
        // Never answered: the device's silence and the unknown mode in one box.
        ToggleCase{"FlashModeInNeverAnswered",
                   {},
                   [](std::uint8_t command, int) { return command == protocol::CMD_FLASH_MODE; },
                   8,
                   0,
                   false,
                   " [VUZIR_EVARI IN]  Устройство не отвечает!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// "Стоп" pressed while the last page of the last ticked row was under way:
// every ticked row is loaded, so the batch was not cut short.
class LoadBatchStopAtTheEnd : public ::testing::TestWithParam<int> {};

TEST_P(LoadBatchStopAtTheEnd, IsNoInterruption) {
    const int row = GetParam();
    Batch b;
    b.progress.stopWhen = [&] { return b.link.received(protocol::CMD_PAGE_WRITE).size() >= 256; };
    b.tick(row, b.wav("a.wav", Bytes(100, 3)));
    b.run();
    EXPECT_TRUE(b.rows.results.at(row));
    EXPECT_FALSE(b.batch.stopped());
    EXPECT_TRUE(b.batch.flashModeOut());
    EXPECT_EQ(b.link.received(protocol::CMD_FLASH_MODE).size(), 2U);
    EXPECT_FALSE(b.device.flashMode());
}

INSTANTIATE_TEST_SUITE_P(Console, LoadBatchStopAtTheEnd, ::testing::Values(4, 14),
                         [](const auto& info) { return "Row" + std::to_string(info.param); });

}  // namespace
}  // namespace talveno::console
