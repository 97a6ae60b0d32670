// SPDX-License-Identifier: MIT
// The serial port object and its worker against a pseudo-terminal, with the
// test playing the device on the master side.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include "klcom.h"
#include "pseudo_terminal.h"
#include "qt_pump.h"
#include "request_table.h"
#include "test_clocks.h"
#include "tty_preset.h"

namespace talveno {
namespace {

using namespace std::chrono_literals;
using testing_support::InstantPause;
using testing_support::kQuickCycleMs;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using Bytes = std::vector<std::uint8_t>;

class RecordingClient : public link::ExchangeClient {
public:
    void ReplyDispatcher(std::span<const std::uint8_t> frame) override {
        frames.emplace_back(frame.begin(), frame.end());
        events.push_back('D');
        if (onFrame) {
            onFrame();
        }
    }
    void ExchangeScheduler(link::TxStaging& staging) override {
        ++passes;
        events.push_back('C');
        if (onPass) {
            onPass(passes, staging);
        }
    }

    std::vector<Bytes> frames;
    std::string events;  // 'D' per delivered frame, 'C' per scheduler pass
    int passes = 0;
    std::function<void(int pass, link::TxStaging&)> onPass;
    std::function<void()> onFrame;
};

// Runs the hand-offs the worker has posted so far, and only those: the test
// steps the worker from one hand-off to the next.
void ServePostedHandOffs(link::TKLCOM& klcom) {
    QCoreApplication::sendPostedEvents(klcom.handOffContext(), QEvent::MetaCall);
}

Bytes Reply(std::uint8_t command, const Bytes& payload) {
    link::TxStaging s;
    EXPECT_TRUE(link::SendCommand(s, command, 0, payload.data(),
                                  static_cast<std::uint16_t>(payload.size())));
    return Bytes(s.txFrame.begin(), s.txFrame.begin() + s.txLength);
}

// A span of the quick cycle, for tests that are not about the cycle's length.
std::chrono::milliseconds Cycles(int n) {
    return std::chrono::milliseconds(n * kQuickCycleMs);
}

double ProcessCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(TKLCOM, ErrorTextsOfOpen) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    RecordingClient client;
    link::TKLCOM klcom(client, {}, InstantPause);
    EXPECT_EQ(klcom.LastError(), " COM-port has NO Errors ");

    EXPECT_FALSE(klcom.Open("COM9", 57600));
    EXPECT_EQ(klcom.LastError(), "  Can't open COM9   ");
    EXPECT_EQ(klcom.LastErrorDetail().kind, link::PortErrorKind::NotFound);
    EXPECT_FALSE(klcom.isOpen());

    // A later success keeps the failure's text.
    ASSERT_TRUE(klcom.Open(pty.slavePath(), 57600));
    EXPECT_TRUE(klcom.isOpen());
    EXPECT_EQ(klcom.LastError(), "  Can't open COM9   ");

    // Opening the port already held closes it first, so the exclusive open works.
    EXPECT_TRUE(klcom.Open(pty.slavePath(), 57600));

    // A device that is no terminal opens but cannot be set up.
    EXPECT_FALSE(klcom.Open("/dev/null", 57600));
    EXPECT_EQ(klcom.LastError(), " Error configuration COM-port ! ");
    EXPECT_FALSE(klcom.isOpen());
}

TEST(TKLCOM, LineSettingsWhileOpenAndPutBackAfter) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    testing_support::PresetForeignSettings(pty.slavePath());
    {
        RecordingClient client;
        link::TKLCOM klcom(client, {}, InstantPause);
        ASSERT_TRUE(klcom.Open(pty.slavePath(), 4800));
        const auto s = klcom.port().currentSettings();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->baud, 57600U);
        EXPECT_EQ(s->dataBits, 8);
        EXPECT_EQ(s->stopBits, 1);
        EXPECT_FALSE(s->rtsCts);
        EXPECT_FALSE(s->xonXoff);
    }
    const auto s =
        testing_support::SettingsOnReopen(pty.slavePath());  // released by the destructor
    testing_support::ExpectForeignSettingsBack(s);
}

// Each port gets back the settings it had itself, not those of a port held
// before it.
TEST(TKLCOM, ALaterPortGetsItsOwnSettingsBack) {
    link::PseudoTerminal first;
    link::PseudoTerminal second;
    ASSERT_TRUE(first.ok() && second.ok());
    testing_support::PresetSlave(first.slavePath(), CRTSCTS, 0, B9600);
    testing_support::PresetSlave(second.slavePath(), 0, IXON, B19200);
    {
        RecordingClient client;
        link::TKLCOM klcom(client, {}, InstantPause);
        ASSERT_TRUE(klcom.Open(first.slavePath(), 57600));
        ASSERT_TRUE(klcom.Open(second.slavePath(), 57600));
    }
    const auto s = testing_support::SettingsOnReopen(second.slavePath());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->baud, 19200U);
    EXPECT_FALSE(s->rtsCts);
    EXPECT_TRUE(s->xonXoff);
    EXPECT_FALSE(s->raw);
}

// A failed Open leaves no port, so the worker it held is let go idle; only the
// next PublishLinkState, when the main thread handles events, switches it on
// again by the link switch.
TEST(TKLCOM, AFailedOpenLeavesTheWorkerIdle) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    RecordingClient client;
    link::TKLCOM klcom(client, {}, InstantPause);
    ASSERT_TRUE(klcom.Open(pty.slavePath(), 57600));
    ASSERT_TRUE(klcom.EnableLink(true));
    EXPECT_TRUE(klcom.workerActive());
    EXPECT_FALSE(klcom.Open("/dev/talveno-no-such-port", 57600));
    EXPECT_FALSE(klcom.isOpen());
    EXPECT_FALSE(klcom.workerActive());
}

TEST(TKLCOM, RequestGoesOutInItsCycleAndTheReplyComesBack) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    RecordingClient client;
    client.onPass = [](int pass, link::TxStaging& s) {
        if (pass == 3) {
            ASSERT_TRUE(link::SendCommand(s, protocol::CMD_FLASH_MODE, 0, nullptr, 0));
            // The last staging of a pass is the one that goes out.
            ASSERT_TRUE(link::SendCommand(s, protocol::CMD_CONFIG_READ, 0, nullptr, 0));
        }
    };
    link::TKLCOM klcom(client, {}, InstantPause, kQuickCycleMs);
    ASSERT_TRUE(klcom.Open(pty.slavePath(), 57600));
    ASSERT_TRUE(klcom.EnableLink(true));

    ASSERT_TRUE(PumpUntil([&] { return client.passes >= 3; }, 2s));
    PumpFor(20ms);
    EXPECT_EQ(pty.read(200ms), (Bytes{0x77, 0x75, 0x69, 0x60, 0x00, 0x00, 0x00, 0x0A}));

    Bytes record(72);
    for (std::size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<std::uint8_t>(i);
    }
    const Bytes reply = Reply(protocol::CMD_CONFIG_READ, record);
    ASSERT_TRUE(pty.write(reply));
    ASSERT_TRUE(PumpUntil([&] { return client.frames.size() == 1; }, 2s));
    EXPECT_EQ(client.frames[0], reply);
    EXPECT_EQ(Bytes(klcom.rxFrame().begin(), klcom.rxFrame().end()), reply);

    // Passes that stage nothing write nothing.
    const int quiet = client.passes;
    ASSERT_TRUE(PumpUntil([&] { return client.passes >= quiet + 6; }, 2s));
    EXPECT_TRUE(pty.read(Cycles(2)).empty());
}

TEST(TKLCOM, FramesOfACycleComeBeforeItsCollectRequest) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    RecordingClient client;
    link::TKLCOM klcom(client, {}, InstantPause, kQuickCycleMs);
    ASSERT_TRUE(klcom.Open(pty.slavePath(), 57600));
    ASSERT_TRUE(klcom.EnableLink(true));
    ASSERT_TRUE(PumpUntil([&] { return client.passes >= 2; }, 2s));

    // Two frames queued together: both delivered, in order, in one cycle.
    const Bytes first = Reply(protocol::CMD_PAGE_WRITE, {});
    const Bytes second = Reply(protocol::CMD_STATUS, Bytes(186, 0x5A));
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    client.events.clear();
    ASSERT_TRUE(pty.write(both));
    ASSERT_TRUE(PumpUntil([&] { return client.frames.size() == 2; }, 2s));
    (void)PumpUntil([&] { return client.events.find("DDC") != std::string::npos; }, Cycles(10));
    EXPECT_NE(client.events.find("DDC"), std::string::npos) << client.events;
    EXPECT_EQ(client.frames[0], first);
    EXPECT_EQ(client.frames[1], second);

    // A 196-byte frame spread over three cycles is delivered once, in the last.
    client.frames.clear();
    const std::size_t third = second.size() / 3;
    ASSERT_TRUE(pty.write({second.data(), third}));
    PumpFor(Cycles(3));
    ASSERT_TRUE(pty.write({second.data() + third, third}));
    PumpFor(Cycles(3));
    EXPECT_TRUE(client.frames.empty());
    ASSERT_TRUE(pty.write({second.data() + 2 * third, second.size() - 2 * third}));
    ASSERT_TRUE(PumpUntil([&] { return client.frames.size() == 1; }, 2s));
    PumpFor(Cycles(3));
    ASSERT_EQ(client.frames.size(), 1U);
    EXPECT_EQ(client.frames[0], second);
}

TEST(TKLCOM, EnableLinkSwitchesTheCycle) {
    RecordingClient client;
    link::TKLCOM klcom(client, {}, InstantPause, kQuickCycleMs);
    // No port open: the scheduler still runs once the link is enabled.
    PumpFor(Cycles(4));
    EXPECT_EQ(client.passes, 0);
    EXPECT_TRUE(klcom.EnableLink(true));
    ASSERT_TRUE(PumpUntil([&] { return client.passes >= 3; }, 2s));

    // Off in mid-cycle: the cycle under way may finish, then nothing more.
    EXPECT_TRUE(klcom.EnableLink(false));
    EXPECT_FALSE(klcom.workerActive());
    PumpFor(Cycles(3));
    const int settled = client.passes;
    PumpFor(Cycles(8));
    EXPECT_EQ(client.passes, settled);
}

// Switched off from inside a delivery: the cycle under way still runs its
// CollectRequest and writes what was staged; the next cycle is idle.
TEST(TKLCOM, LinkOffInsideADeliveryLetsThatCycleFinish) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    RecordingClient client;
    link::TKLCOM klcom(client, {}, InstantPause, kQuickCycleMs);
    client.onFrame = [&] { EXPECT_TRUE(klcom.EnableLink(false)); };
    client.onPass = [&](int, link::TxStaging& s) {
        if (!client.frames.empty()) {
            ASSERT_TRUE(link::SendCommand(s, protocol::CMD_FLASH_MODE, 1, nullptr, 0));
        }
    };
    ASSERT_TRUE(klcom.Open(pty.slavePath(), 57600));
    ASSERT_TRUE(klcom.EnableLink(true));
    ASSERT_TRUE(PumpUntil([&] { return client.passes >= 2; }, 2s));
    client.events.clear();
    ASSERT_TRUE(pty.write(Reply(protocol::CMD_STATUS, Bytes(186, 7))));
    ASSERT_TRUE(PumpUntil([&] { return !client.frames.empty(); }, 2s));
    PumpFor(Cycles(6));
    EXPECT_EQ(client.events.substr(client.events.find('D')), "DC");
    EXPECT_EQ(pty.read(200ms), (Bytes{0x77, 0x75, 0x69, 0x70, 0x00, 0x00, 0x01, 0x0A}));
    EXPECT_FALSE(klcom.workerActive());
}

// Once destruction has begun, the hand-offs it still serves move frames and
// requests but no longer reach the client. The test steps the worker so that
// it waits for a delivery and then a collection inside the destructor.
TEST(TKLCOM, HandOffsServedWhileClosingNeverReachTheClient) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    RecordingClient client;
    bool closing = false;
    std::string whileClosing;
    client.onFrame = [&] {
        if (closing) {
            whileClosing += 'D';
        }
    };
    client.onPass = [&](int, link::TxStaging&) {
        if (closing) {
            whileClosing += 'C';
        }
    };
    auto klcom = std::make_unique<link::TKLCOM>(client, link::PortNameMap{}, InstantPause);
    ASSERT_TRUE(klcom->Open(pty.slavePath(), 57600));
    ASSERT_TRUE(klcom->EnableLink(true));
    // Step until a scheduler pass has run; the worker then goes on to its
    // PublishLinkState and waits there.
    const int before = client.passes;
    for (int i = 0; i < 2000 && client.passes == before; ++i) {
        ServePostedHandOffs(*klcom);
        QThread::msleep(1);
    }
    ASSERT_GT(client.passes, before);
    ASSERT_TRUE(pty.write(Reply(protocol::CMD_STATUS, Bytes(186, 9))));
    QThread::msleep(30);
    // Serve that PublishLinkState: the next cycle is active and, with nobody
    // serving, waits in the delivery of the frame just written.
    ServePostedHandOffs(*klcom);
    // Time for the worker to get to that delivery (the object's own pauses,
    // which would give it that time, pass at once here).
    QThread::msleep(200);
    const auto frames = client.frames.size();
    closing = true;
    klcom.reset();
    EXPECT_EQ(whileClosing, "");
    EXPECT_EQ(client.frames.size(), frames);
}

TEST(TKLCOM, AVanishedLineNeitherCrashesNorSpins) {
    auto pty = std::make_unique<link::PseudoTerminal>();
    ASSERT_TRUE(pty->ok());
    RecordingClient client;
    client.onPass = [](int, link::TxStaging& s) {
        const Bytes sim(10, 0);
        ASSERT_TRUE(link::SendCommand(s, protocol::CMD_STATUS, 0, sim.data(), 10));
    };
    link::TKLCOM klcom(client, {}, InstantPause);
    ASSERT_TRUE(klcom.Open(pty->slavePath(), 57600));
    ASSERT_TRUE(klcom.EnableLink(true));
    ASSERT_TRUE(pty->write(Reply(protocol::CMD_STATUS, Bytes(186, 1))));
    ASSERT_TRUE(PumpUntil([&] { return client.frames.size() == 1; }, 2s));

    // Pull the line out from under the worker, bytes still in flight.
    ASSERT_TRUE(pty->write(Bytes{0x77, 0x75, 0x69, 0x20}));
    pty.reset();

    const int passesBefore = client.passes;
    const double cpuBefore = ProcessCpuSeconds();
    PumpFor(1000ms);
    const double cpuUsed = ProcessCpuSeconds() - cpuBefore;
    EXPECT_GT(client.passes, passesBefore + 5);  // the cycle goes on
    EXPECT_EQ(client.frames.size(), 1U);         // and feeds nothing stale
    // A spinning worker would take a whole core; pumping here takes little.
    EXPECT_LT(cpuUsed, 0.5);
}

TEST(TKLCOM, APartialFrameIsDroppedAfterLongSilence) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    RecordingClient client;
    link::TKLCOM klcom(client, {}, InstantPause, kQuickCycleMs);
    ASSERT_TRUE(klcom.Open(pty.slavePath(), 57600));
    ASSERT_TRUE(klcom.EnableLink(true));
    ASSERT_TRUE(pty.write(Bytes{0x77, 0x75, 0x69, 0x20}));
    PumpFor(Cycles(4));
    // More than 100 active cycles without a byte (about 5 s at the program's
    // pace; the rule counts cycles).
    ASSERT_TRUE(PumpUntil([&] { return client.passes > 110; }, 15s));
    const Bytes frame = Reply(protocol::CMD_REMOTE_MODE, {});
    ASSERT_TRUE(pty.write(frame));
    ASSERT_TRUE(PumpUntil([&] { return !client.frames.empty(); }, 2s));
    EXPECT_EQ(client.frames[0], frame);
}

// The object goes away while the worker is mid-cycle or waits in a hand-off,
// with the device talking; under the sanitizer build any touch of freed memory
// shows. Afterwards the client is never called again.
TEST(TKLCOM, DestructionDuringTrafficIsClean) {
    for (const int pumpMs : {0, 35, 120, 260}) {
        link::PseudoTerminal pty;
        ASSERT_TRUE(pty.ok());
        std::atomic<bool> stop{false};
        std::thread device([&] {
            const Bytes status = Reply(protocol::CMD_STATUS, Bytes(186, 3));
            while (!stop.load()) {
                (void)pty.write(status);
                (void)pty.read(15ms);
            }
        });
        RecordingClient client;
        client.onPass = [](int, link::TxStaging& s) {
            const Bytes sim(10, 0);
            ASSERT_TRUE(link::SendCommand(s, protocol::CMD_STATUS, 0, sim.data(), 10));
        };
        auto klcom = std::make_unique<link::TKLCOM>(client, link::PortNameMap{}, InstantPause);
        ASSERT_TRUE(klcom->Open(pty.slavePath(), 57600));
        ASSERT_TRUE(klcom->EnableLink(true));
        PumpFor(std::chrono::milliseconds(pumpMs));
        // Without pumping, the worker soon waits in a hand-off.
        QThread::msleep(static_cast<unsigned long>(pumpMs % 100));
        klcom.reset();
        // Nobody reads the line any more: a device that went on talking would
        // fill it and wait out its write limit.
        stop = true;
        const auto passes = client.passes;
        const auto frames = client.frames.size();
        // A hand-off still posted would run at the first events handled.
        PumpFor(20ms);
        EXPECT_EQ(client.passes, passes);
        EXPECT_EQ(client.frames.size(), frames);
        device.join();
    }
}

// Where the object pauses, and how long it asks each pause to be: 400 ms
// around every change of the worker's state (construction, Open), 100 ms
// after the link switch, 1 s in all on the way out.
TEST(TKLCOM, AsksForItsPausesWhereTheyBelong) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    RecordingClient client;
    testing_support::PauseLog log;
    using Pauses = std::vector<std::chrono::milliseconds>;
    auto klcom = std::make_unique<link::TKLCOM>(client, link::PortNameMap{}, log.pause());
    EXPECT_EQ(log.asked(), (Pauses{200ms, 200ms}));
    log.clear();
    ASSERT_TRUE(klcom->Open(pty.slavePath(), 57600));
    EXPECT_EQ(log.asked(), (Pauses{200ms, 200ms, 200ms, 200ms}));
    log.clear();
    EXPECT_FALSE(klcom->Open("/dev/talveno-no-such-port", 57600));
    EXPECT_EQ(log.asked(), (Pauses{200ms, 200ms}));
    log.clear();
    ASSERT_TRUE(klcom->EnableLink(true));
    EXPECT_EQ(log.asked(), (Pauses{100ms}));
    log.clear();
    klcom.reset();
    EXPECT_EQ(log.asked(), (Pauses{200ms, 200ms, 200ms, 200ms, 200ms}));
}

// The program's pauses are slept, not skipped, and the worker's cycle takes
// its 50 ms. Only lower bounds: a sleep never ends early, but a busy machine
// may make it later.
TEST(TKLCOMRealTime, PausesAndTheCycleTakeTheirTime) {
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    };
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    RecordingClient client;
    auto start = Clock::now();
    auto klcom = std::make_unique<link::TKLCOM>(client);
    EXPECT_GE(since(start), 400ms);
    start = Clock::now();
    ASSERT_TRUE(klcom->Open(pty.slavePath(), 57600));
    EXPECT_GE(since(start), 800ms);
    start = Clock::now();
    ASSERT_TRUE(klcom->EnableLink(true));
    EXPECT_GE(since(start), 100ms);

    ASSERT_TRUE(PumpUntil([&] { return client.passes >= 1; }, 2s));
    const int first = client.passes;
    start = Clock::now();
    // Counted from before the next cycle's pass: ten whole cycles.
    ASSERT_TRUE(PumpUntil([&] { return client.passes >= first + 11; }, 5s));
    EXPECT_GE(since(start), 500ms) << "ten cycles of at least 50 ms";

    start = Clock::now();
    klcom.reset();
    EXPECT_GE(since(start), 1000ms);
}

}  // namespace
}  // namespace talveno
