// SPDX-License-Identifier: MIT
#include "trend_record.h"

namespace talveno::console {

// Keeps the time and the decoded analog readings, then takes each input's state and counter from
// ReadInput by index.
TrendSample SampleOf(TrendMillis at, const StatusBlock& block) {
    TrendSample sample;
    sample.at = at;
    const protocol::DeviceStatus status = StatusOf(block);
    sample.analog = status.analog;
    for (std::size_t i = 0; i < kInputCount; ++i) {
        const InputReading reading = ReadInput(status, i);
        sample.states[i] = reading.state;
        sample.counters[i] = reading.counter;
    }
    return sample;
}

void TrendRecord::add(TrendMillis at, const StatusBlock& block) {
    const TrendSample sample = SampleOf(at, block);
    // Rows are made only against an earlier sample, and only when interrupt() was not called since
    // the last add. The first sample after clear() or an interrupt therefore gives no rows.
    if (!samples_.empty() && compareNext_) {
        const TrendSample& last = samples_.newest();
        for (std::size_t i = 0; i < kInputCount; ++i) {
            if (sample.states[i] != last.states[i]) {
                changes_.push({at, i, ChangeKind::State, last.states[i], sample.states[i]});
                ++changeCount_;
            }
        }
        for (std::size_t i = 0; i < kInputCount; ++i) {
            if (sample.counters[i] != last.counters[i]) {
                changes_.push({at, i, ChangeKind::Counter, last.counters[i], sample.counters[i]});
                ++changeCount_;
            }
        }
    }
    // Set again before the push, so one interrupt skips exactly one comparison.
    compareNext_ = true;
    samples_.push(sample);
    // The sample just pushed is never older than the cutoff, so the loop stops at it at the
    // latest. With at = 200000 ms, every sample before 80000 ms is dropped.
    while (samples_.oldest().at < at - kTrendSpan) {
        samples_.popOldest();
    }
    ++version_;
}

// changeCount_ keeps counting across a clear, so a viewer's last shown number stays valid.
void TrendRecord::clear() {
    samples_.clear();
    changes_.clear();
    ++version_;
}

std::vector<TrendSample> TrendRecord::window(TrendMillis now) const {
    std::vector<TrendSample> shown;
    shown.reserve(samples_.size());
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        // Both ends are inclusive: with now = 130000 ms, samples from 10000 to 130000 ms are kept.
        if (samples_[i].at >= now - kTrendSpan && samples_[i].at <= now) {
            shown.push_back(samples_[i]);
        }
    }
    return shown;
}

std::vector<std::size_t> Crossings(std::span<const TrendSample> samples, std::size_t channel,
                                   std::uint8_t threshold) {
    std::vector<std::size_t> found;
    if (channel >= kAnalogChannels) {
        return found;
    }
    // Each index found is the later sample of its pair. With threshold 100, readings of 100 then
    // 101 give index 1.
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const bool before = samples[i - 1].analog[channel] > threshold;
        const bool now = samples[i].analog[channel] > threshold;
        if (before != now) {
            found.push_back(i);
        }
    }
    return found;
}

std::string TrendCsvHeader() {
    std::string header = "time,AD1,AD2";
    for (std::size_t i = 0; i < kInputCount; ++i) {
        header += ",in" + std::to_string(i + 1);
    }
    return header + "\r\n";
}

// Counters are not written; the columns follow TrendCsvHeader.
std::string TrendCsvLine(const std::string& time, const TrendSample& sample) {
    std::string line = time;
    for (const std::uint8_t value : sample.analog) {
        line += ',' + std::to_string(value);
    }
    for (const std::uint8_t state : sample.states) {
        line += ',' + std::to_string(state);
    }
    return line + "\r\n";
}

}  // namespace talveno::console
