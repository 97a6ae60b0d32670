// SPDX-License-Identifier: MIT
// What the trend window shows, collected from the status replies: the two
// analog readings and the fifteen inputs over the last two minutes, and one
// row per change of an input's state or counter. No widgets here; the window
// only shows it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config_page_model.h"
#include "ring.h"
#include "status_view.h"

namespace talveno::console {

using TrendMillis = std::chrono::milliseconds;

inline constexpr std::size_t kAnalogChannels = 2;  // АД1, АД2
// The span the plot shows, scrolling.
inline constexpr TrendMillis kTrendSpan{120000};
// The status page asks about three times a second; this holds the span at
// any rate the link's 50 ms cycle allows (one reply per cycle at most).
inline constexpr std::size_t kTrendSampleCap = 2400;
inline constexpr std::size_t kChangeRowCap = 1000;
// Two samples further apart than this were not taken in one stretch of
// polling (another page was shown, or the device was silent): the plot does
// not join them.
inline constexpr TrendMillis kTrendGap{1500};

struct TrendSample {
    TrendMillis at{0};
    std::array<std::uint8_t, kAnalogChannels> analog{};
    std::array<std::uint8_t, kInputCount> states{};
    std::array<std::int16_t, kInputCount> counters{};
};

enum class ChangeKind { State, Counter };

struct ChangeRow {
    TrendMillis at{0};
    std::size_t input = 0;  // 0..14
    ChangeKind kind = ChangeKind::State;
    int from = 0;
    int to = 0;
};

[[nodiscard]] TrendSample SampleOf(TrendMillis at, const StatusBlock& block);

class TrendRecord {
public:
    // One status reply at `at` (a monotonic clock). Samples older than the
    // span before it are dropped; each input whose state or counter differs
    // from the previous sample's gives a row, states before counters, inputs
    // in order.
    void add(TrendMillis at, const StatusBlock& block);
    // The replies stop coming here for a while (the window is closed): the
    // next one is not compared with the last one before, since what changed
    // in between was not seen when it changed.
    void interrupt() { compareNext_ = false; }
    void clear();

    // Oldest first.
    [[nodiscard]] const Ring<TrendSample>& samples() const { return samples_; }
    // Oldest first; the window lists them newest first.
    [[nodiscard]] const Ring<ChangeRow>& changes() const { return changes_; }
    // The samples of the span that ends at `now`, oldest first.
    [[nodiscard]] std::vector<TrendSample> window(TrendMillis now) const;
    // Grows with every sample taken, so a viewer can tell new data from old.
    [[nodiscard]] std::uint64_t version() const { return version_; }
    // Change rows made since the start, dropped ones included: a viewer adds
    // the rows after the last number it showed.
    [[nodiscard]] std::uint64_t changeCount() const { return changeCount_; }

private:
    Ring<TrendSample> samples_{kTrendSampleCap};
    Ring<ChangeRow> changes_{kChangeRowCap};
    std::uint64_t version_ = 0;
    std::uint64_t changeCount_ = 0;
    bool compareNext_ = true;
};

// The thresholds the trend draws: none for a channel whose threshold is not
// known (before the device's record is, or while its field holds no number).
using TrendThresholds = std::array<std::optional<std::uint8_t>, kAnalogChannels>;

// The samples (indices into `samples`) where `channel`'s reading is on the
// other side of `threshold` than in the sample before: "above" and "at or
// below" are the two sides, as the device sets an analog input's state. The
// first sample is never a crossing.
[[nodiscard]] std::vector<std::size_t> Crossings(std::span<const TrendSample> samples,
                                                 std::size_t channel, std::uint8_t threshold);

// The CSV of the shown data: a header, then one line per sample with the time
// text the caller gives, АД1, АД2 and the fifteen input states; lines end in
// "\r\n" so that a spreadsheet on either system reads them.
[[nodiscard]] std::string TrendCsvHeader();
[[nodiscard]] std::string TrendCsvLine(const std::string& time, const TrendSample& sample);

}  // namespace talveno::console
