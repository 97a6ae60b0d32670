// SPDX-License-Identifier: MIT
#include "device_server.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "device_port.h"
#include "frame_assembler.h"
#include "line_clock.h"
#include "link_frame.h"
#include "utf8_path.h"

namespace talveno::devsim {

namespace {

using Clock = std::chrono::steady_clock;

// Runs the device on a serial line. serve() polls the line in kPollSlice steps, moves the device
// clock forward, feeds bytes to a frame assembler, and passes each complete frame to serveFrame.
// serveFrame lets the device handle the frame under the mutex, records it, and sends the reply
// through deliver and sendPaced as shaped by the fault plan. The mutex guards the device, the
// injector and the request log. Line I/O, sleeps and state-store writes happen outside it, so
// callers on other threads wait only for short copies. Changed flash sectors and configuration are
// saved once the line is quiet, failed saves are retried later, and the destructor saves again.
// kByteTime is the line time of one byte at the device's baud rate and is the unit of all pacing.
constexpr auto kByteTime = link::ByteRunTime(1, link::kDeviceBaudRate);
// Bytes go out in runs this long when paced: short enough to keep the rate
// even, long enough not to wake the thread for every byte.
constexpr std::size_t kPacedRun = 8;
// A request cut short would swallow the next one; after this much silence
// the device forgets what it holds of it, as its console does.
constexpr auto kPartialFrameSilence = std::chrono::milliseconds(200);
// The FLASH is saved once the line has rested this long (a load writes 256
// pages in a row; saving after each would write the sector 256 times).
constexpr auto kSaveAfterQuiet = std::chrono::milliseconds(250);
// A save that failed is tried again no sooner than this, so a full disk is
// not hammered (nor the log filled) every poll.
constexpr auto kSaveRetry = std::chrono::milliseconds(1000);
// Bounds every receive and every sleep, so a set `stop` is noticed within about this long.
constexpr auto kPollSlice = std::chrono::milliseconds(10);
// record() drops the oldest entry once the log holds this many.
constexpr std::size_t kMaxLoggedRequests = 100'000;

// Sleeps until `until` unless `stop` is set first; false when it was.
bool SleepUntil(Clock::time_point until, const std::atomic<bool>& stop) {
    // `stop` is checked before each slice, and each slice sleeps at most kPollSlice.
    while (!stop.load()) {
        const auto now = Clock::now();
        if (now >= until) {
            return true;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kPollSlice));
    }
    return false;
}

bool SleepFor(Clock::duration duration, const std::atomic<bool>& stop) {
    return SleepUntil(Clock::now() + duration, stop);
}

// The number is padded to two digits: message 3 gives "playing message #03".
std::string MessagePlayedLine(int message) {
    char text[48];
    std::snprintf(text, sizeof text, "playing message #%02d", message);
    return text;
}

}  // namespace

// The timing is set before any restore so that restored state runs with it. With no state folder,
// store_ stays empty and saveChanges does nothing.
DeviceServer::DeviceServer(SimulatorOptions options) : options_(std::move(options)) {
    DeviceTiming timing;
    timing.sectorErase = options_.eraseTime;
    device_.setTiming(timing);
    injector_ = FaultInjector(options_.faults);
    if (options_.stateDir.empty()) {
        return;
    }
    store_.emplace(fileio::PathFromUtf8(options_.stateDir));
    error_ = store_->prepare();
    // If the folder cannot be prepared, the store is dropped. The server then runs without saving,
    // and error() reports why.
    if (!error_.empty()) {
        store_.reset();
        return;
    }
    for (const auto& note : store_->restore(device_)) {
        log(note);
    }
}

// The result is ignored because nothing more can be done at destruction. saveChanges has already
// logged any failure.
DeviceServer::~DeviceServer() {
    (void)saveChanges();
}

void DeviceServer::serve(DeviceLine& line, const std::atomic<bool>& stop) {
    link::FrameAssembler assembler;
    std::vector<std::uint8_t> incoming;
    auto lastByteAt = Clock::now();
    auto takenUntil = lastByteAt;  // when the paced line has delivered the bytes so far
    bool unsaved = false;
    auto saveNotBefore = lastByteAt;
    // The loop ends on `stop`, on a line that is down, or when receive reports the line gone.
    while (!stop.load() && line.up()) {
        incoming.clear();
        if (!line.receive(incoming, kPollSlice)) {
            break;
        }
        const auto now = Clock::now();
        // Device time moves forward on every poll, including polls where nothing arrived, so the
        // device's timers keep running while the line is silent.
        letTimePass(now);
        if (incoming.empty()) {
            // A partial frame is discarded only after kPartialFrameSilence of quiet.
            if (assembler.held() > 0 && now - lastByteAt > kPartialFrameSilence) {
                assembler.dropPartial();
            }
            // On failure `unsaved` stays true, and saveNotBefore holds the next try back by
            // kSaveRetry.
            if (unsaved && now - lastByteAt > kSaveAfterQuiet && now >= saveNotBefore) {
                unsaved = !saveChanges();
                saveNotBefore = now + kSaveRetry;
            }
            continue;
        }
        lastByteAt = now;
        // New bytes are queued behind any bytes still being delivered at the paced rate; after an
        // idle line they start from now.
        takenUntil = std::max(takenUntil, now);
        for (const std::uint8_t byte : incoming) {
            // Without pacing, takenUntil stays at now, so the SleepUntil below is never reached.
            takenUntil += options_.pace ? kByteTime : Clock::duration::zero();
            if (!assembler.feed(byte)) {
                continue;
            }
            const auto span = assembler.frame();
            const std::vector<std::uint8_t> frame(span.begin(), span.end());
            // With pacing, a frame is acted on only once the line would have delivered its last
            // byte. A stop during this wait ends serving.
            if (options_.pace && !SleepUntil(takenUntil, stop)) {
                return;
            }
            serveFrame(line, frame, stop);
            // Every served frame marks state as unsaved, including reads. saveChanges then simply
            // finds nothing changed.
            unsaved = true;
            // Any bytes left in this batch are abandoned.
            if (stop.load() || !line.up()) {
                return;
            }
        }
    }
}

void DeviceServer::serveFrame(DeviceLine& line, std::span<const std::uint8_t> frame,
                              const std::atomic<bool>& stop) {
    LoggedRequest entry;
    entry.at = Clock::now();
    entry.command = frame[link::kCommandOffset];  // the assembler delivers whole headers
    entry.argument = frame[link::kArgumentOffset];
    // payloadSize keeps its default when the frame does not parse.
    if (const auto info = link::ParseFrame(frame)) {
        entry.payloadSize = info->payload.size();
    }
    if (options_.verbose) {
        log(RequestLine(sinceStart(), entry.command, entry.argument, frame.size()));
    }

    RequestFate fate;
    Handled handled;
    std::vector<int> started;
    std::optional<ConfigRecord> changedConfig;
    {
        std::lock_guard lock(mutex_);
        // The injector sees every frame before the device does. A silenced frame never reaches the
        // device, so the device's state does not change.
        fate = injector_.onRequest();
        if (!fate.silent) {
            handled = device_.handle(frame);
            started = device_.takeStartedMessages();
            // A configuration change is written at once instead of waiting for quiet. If that
            // write fails, configToSave_ hands it on to saveChanges.
            if (device_.takeConfigChanged()) {
                changedConfig = device_.config();
            }
        }
    }
    // Messages are logged after the lock is released, so the log sink never runs under the mutex.
    for (const int message : started) {
        log(MessagePlayedLine(message));
    }
    if (changedConfig && store_) {
        if (const auto error = store_->saveConfig(*changedConfig); !error.empty()) {
            log("cannot save the configuration: " + error + "; trying again later");
            std::lock_guard lock(mutex_);
            configToSave_ = true;
        }
    }

    std::size_t sent = 0;
    if (fate.silent) {
        entry.outcome = RequestOutcome::Silenced;
        entry.answered = false;
        record(entry);
    } else if (handled.reply.empty()) {
        entry.outcome = handled.outcome;
        entry.answered = false;
        record(entry);
    } else {
        (void)SleepFor(handled.workTime, stop);
        ReplyPlan plan;
        {
            std::lock_guard lock(mutex_);
            // onReply runs under the lock because FaultInjector is not thread-safe and setFaults
            // may replace it at any time.
            plan = injector_.onReply(entry.command);
        }
        sent = handled.reply.size();
        // In the log before the reply goes out: whoever got the reply finds
        // its request there at once. Only a line that fails to take the reply
        // changes the entry afterwards.
        const RequestOutcome planned = plan.drop      ? RequestOutcome::Dropped
                                       : plan.corrupt ? RequestOutcome::Corrupted
                                                      : RequestOutcome::Answered;
        entry.outcome = planned;
        entry.answered = ReplySent(planned);
        const std::uint64_t number = record(entry);
        // deliver uses the same precedence as `planned`, so the two can differ only by LineFailed.
        entry.outcome = deliver(line, std::move(handled.reply), plan, stop);
        entry.answered = ReplySent(entry.outcome);
        if (entry.outcome != planned) {
            amend(number, entry.outcome);
        }
    }
    if (options_.verbose) {
        log(ReplyLine(sinceStart(), entry.command, entry.answered ? sent : 0, entry.outcome,
                      handled.reason));
    }
    // The hang-up comes after the reply, so the request that triggers it is still answered.
    // hungUp_ is atomic so that hungUp() can read it from other threads.
    if (fate.hangUp) {
        line.hangUp();
        hungUp_ = true;
        log("hanging up the line, as the hang-up fault asks");
    }
}

RequestOutcome DeviceServer::deliver(DeviceLine& line, std::vector<std::uint8_t> reply,
                                     const ReplyPlan& plan, const std::atomic<bool>& stop) {
    // Counts dropped replies too. The count seeds the noise, so each reply gets different noise.
    ++repliesMade_;
    if (plan.drop) {
        return RequestOutcome::Dropped;
    }
    if (plan.corrupt) {
        // Corruption comes before splitting, so the inverted byte is inside whichever piece
        // contains it.
        CorruptReply(reply);
    }
    if (!SleepFor(plan.delay, stop)) {
        return RequestOutcome::LineFailed;
    }
    // The noise goes out before the reply, at the same pace.
    if (plan.noiseBytes > 0 && !sendPaced(line, NoiseBytes(plan.noiseBytes, repliesMade_), stop)) {
        return RequestOutcome::LineFailed;
    }
    bool first = true;
    for (const auto piece : SplitReply(reply, plan.pieces)) {
        // The gap is placed only between pieces, never before the first.
        if (!first && !SleepFor(plan.gap, stop)) {
            return RequestOutcome::LineFailed;
        }
        first = false;
        if (!sendPaced(line, piece, stop)) {
            return RequestOutcome::LineFailed;
        }
    }
    return plan.corrupt ? RequestOutcome::Corrupted : RequestOutcome::Answered;
}

bool DeviceServer::sendPaced(DeviceLine& line, std::span<const std::uint8_t> bytes,
                             const std::atomic<bool>& stop) {
    // Without pacing, all of the bytes go to the line in one send.
    if (!options_.pace) {
        return line.send(bytes);
    }
    // Deadlines are measured from `begin` rather than from each send, so time spent inside send
    // does not add up. After 16 bytes, the wait runs until begin plus 16 byte times.
    const auto begin = Clock::now();
    for (std::size_t done = 0; done < bytes.size();) {
        // The last run may be short: 20 bytes go out as 8, 8 and 4.
        const std::size_t run = std::min(kPacedRun, bytes.size() - done);
        if (!line.send(bytes.subspan(done, run))) {
            return false;
        }
        done += run;
        if (!SleepUntil(begin + kByteTime * static_cast<long long>(done), stop)) {
            return false;
        }
    }
    return true;
}

void DeviceServer::letTimePass(Clock::time_point now) {
    // Only whole milliseconds are credited, and lastAdvance_ moves by exactly that amount, so the
    // fraction carries over. For example, 25.7 ms elapsed advances the device by 25 ms and keeps
    // 0.7 ms for the next call.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastAdvance_);
    if (elapsed.count() <= 0) {
        return;
    }
    lastAdvance_ += elapsed;
    std::vector<int> started;
    {
        std::lock_guard lock(mutex_);
        // The device's time runs options_.driftSpeedup times as fast as the real clock.
        device_.advance(elapsed * options_.driftSpeedup);
        started = device_.takeStartedMessages();
    }
    for (const int message : started) {
        log(MessagePlayedLine(message));
    }
}

bool DeviceServer::saveChanges() {
    if (!store_) {
        return true;
    }
    std::vector<std::pair<int, std::vector<std::uint8_t>>> sectors;
    std::optional<ConfigRecord> config;
    {
        std::lock_guard lock(mutex_);
        // Newly changed sectors join those whose earlier save failed. Images are copied under the
        // lock and written to the store after it is released.
        for (const int s : device_.flash().takeChangedSectors()) {
            sectorsToSave_.insert(s);
        }
        for (const int s : sectorsToSave_) {
            const auto image = device_.flash().sector(s);
            sectors.emplace_back(s, std::vector<std::uint8_t>(image.begin(), image.end()));
        }
        // takeConfigChanged clears the device's flag. configToSave_ carries a configuration whose
        // earlier save failed.
        if (device_.takeConfigChanged() || configToSave_) {
            config = device_.config();
        }
    }
    bool allSaved = true;
    std::set<int> failed;
    for (const auto& [s, image] : sectors) {
        if (const auto error = store_->saveSector(s, image); !error.empty()) {
            log("cannot save sector " + std::to_string(s) + ": " + error);
            failed.insert(s);
            allSaved = false;
        }
    }
    bool configFailed = false;
    if (config) {
        if (const auto error = store_->saveConfig(*config); !error.empty()) {
            log("cannot save the configuration: " + error);
            configFailed = true;
            allSaved = false;
        }
    }
    // Only what failed this time is kept for the next try.
    std::lock_guard lock(mutex_);
    sectorsToSave_ = std::move(failed);
    configToSave_ = configFailed;
    return allSaved;
}

std::uint64_t DeviceServer::record(const LoggedRequest& entry) {
    std::lock_guard lock(mutex_);
    if (requests_.size() >= kMaxLoggedRequests) {
        requests_.pop_front();
    }
    requests_.push_back(entry);
    // Numbers start at 0 and keep rising even when entries are dropped or cleared.
    return recorded_++;
}

void DeviceServer::amend(std::uint64_t number, RequestOutcome outcome) {
    std::lock_guard lock(mutex_);
    // The log keeps the last requests_.size() entries of all recorded; an
    // entry cleared or pushed out meanwhile is left alone.
    const std::uint64_t first = recorded_ - requests_.size();
    // With 150 entries recorded and 100 held, `first` is 50, so entry 40 has already been pushed
    // out and is skipped.
    if (number < first) {
        return;
    }
    LoggedRequest& entry = requests_[static_cast<std::size_t>(number - first)];
    entry.outcome = outcome;
    entry.answered = ReplySent(outcome);
}

void DeviceServer::log(const std::string& line) const {
    // Without a log sink, lines are discarded.
    if (options_.log) {
        options_.log(line);
    }
}

std::chrono::duration<double> DeviceServer::sinceStart() const {
    return Clock::now() - start_;
}

void DeviceServer::setFaults(const Faults& faults) {
    std::lock_guard lock(mutex_);
    // A new injector restarts every count and the random sequence from randomSeed.
    injector_ = FaultInjector(faults);
}

std::vector<std::uint8_t> DeviceServer::sector(int n) const {
    std::lock_guard lock(mutex_);
    // A sector number out of range yields an empty vector.
    const auto image = device_.flash().sector(n);
    return {image.begin(), image.end()};
}

ConfigRecord DeviceServer::config() const {
    std::lock_guard lock(mutex_);
    return device_.config();
}

bool DeviceServer::flashMode() const {
    std::lock_guard lock(mutex_);
    return device_.flashMode();
}

bool DeviceServer::remoteMode() const {
    std::lock_guard lock(mutex_);
    return device_.remoteMode();
}

InputSnapshot DeviceServer::inputs() const {
    std::lock_guard lock(mutex_);
    // The report is built against the current configuration.
    return {device_.inputs().report(device_.config()), device_.inputs().plays()};
}

std::vector<LoggedRequest> DeviceServer::requests() const {
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

void DeviceServer::clearRequests() {
    std::lock_guard lock(mutex_);
    // recorded_ is left as it is, so numbers stay unique and amend() skips cleared entries.
    requests_.clear();
}

}  // namespace talveno::devsim
