// SPDX-License-Identifier: MIT
// The trend plot drawn with known data: its threshold lines, series and
// crossing marks in their colours where they belong, and "нет данных".
#include <gtest/gtest.h>

#include <QImage>

#include "trend_plot.h"

namespace talveno::console {
namespace {

using namespace std::chrono_literals;

constexpr TrendMillis kNow = 500s;
constexpr std::array<std::uint8_t, 2> kThresholds{50, 150};
const TrendThresholds kKnown{kThresholds[0], kThresholds[1]};

// АД1 flat at 100 over the whole span; АД2 at 200, then at 20 from the
// middle on: one crossing of its threshold, none of АД1's.
std::vector<TrendSample> KnownSamples() {
    std::vector<TrendSample> samples;
    for (int s = 120; s >= 0; --s) {
        TrendSample sample;
        sample.at = kNow - std::chrono::seconds(s);
        sample.analog = {100, static_cast<std::uint8_t>(s > 60 ? 200 : 20)};
        samples.push_back(sample);
    }
    return samples;
}

struct DrawnPlot {
    explicit DrawnPlot(bool live, const TrendThresholds& thresholds = kKnown) {
        plot.resize(500, 260);
        plot.setData(KnownSamples(), kNow, thresholds, live);
        image = plot.grab().toImage();
    }
    [[nodiscard]] QColor at(QPoint p) const { return image.pixelColor(p); }
    // A 2-pixel series line covers its point's row or the one below it.
    [[nodiscard]] bool seriesAt(QPoint p, const QColor& color) const {
        return at(p) == color || at(p + QPoint(0, 1)) == color;
    }

    TrendPlot plot;
    QImage image;
};

TEST(TrendPlot, ThresholdLinesSeriesAndCrossings) {
    const DrawnPlot d(true);
    ASSERT_EQ(d.image.size(), QSize(500, 260));
    // The threshold lines across the plot, where no series runs.
    for (const TrendMillis ago : {100s, 30s}) {
        EXPECT_EQ(d.at(d.plot.pointOf(kNow - ago, kThresholds[0])), kThresholdColors[0]);
        EXPECT_EQ(d.at(d.plot.pointOf(kNow - ago, kThresholds[1])), kThresholdColors[1]);
    }
    // The series at their readings.
    EXPECT_TRUE(d.seriesAt(d.plot.pointOf(kNow - 90s, 100), kSeriesColors[0]));
    EXPECT_TRUE(d.seriesAt(d.plot.pointOf(kNow - 90s, 200), kSeriesColors[1]));
    EXPECT_TRUE(d.seriesAt(d.plot.pointOf(kNow - 20s, 20), kSeriesColors[1]));
    // АД2 crosses its threshold where it drops; АД1 never does.
    EXPECT_EQ(d.at(d.plot.pointOf(kNow - 60s, 20) + QPoint(2, 2)), kCrossingColor);
    EXPECT_NE(d.at(d.plot.pointOf(kNow - 60s, 100) + QPoint(2, 2)), kCrossingColor);
    EXPECT_FALSE(d.plot.noData());
}

// Before the device's record is known: no threshold lines, no crossings.
TEST(TrendPlot, NoThresholdNoLineNoCrossing) {
    const DrawnPlot d(true, TrendThresholds{});
    for (const TrendMillis ago : {100s, 30s}) {
        EXPECT_NE(d.at(d.plot.pointOf(kNow - ago, kThresholds[0])), kThresholdColors[0]);
        EXPECT_NE(d.at(d.plot.pointOf(kNow - ago, kThresholds[1])), kThresholdColors[1]);
    }
    EXPECT_NE(d.at(d.plot.pointOf(kNow - 60s, 20) + QPoint(2, 2)), kCrossingColor);
    EXPECT_TRUE(d.plot.crossings(1).empty());
    EXPECT_TRUE(d.seriesAt(d.plot.pointOf(kNow - 20s, 20), kSeriesColors[1]));
}

TEST(TrendPlot, SaysNoDataWhileStatusIsNotAskedFor) {
    const DrawnPlot live(true);
    const DrawnPlot idle(false);
    EXPECT_TRUE(idle.plot.noData());
    // The text stands in the middle of the plot; the rest is drawn as before.
    const QRect middle(live.plot.plotArea().center() - QPoint(60, 12), QSize(120, 24));
    int differing = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x) {
            differing += live.at({x, y}) != idle.at({x, y}) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 50);
    const QPoint corner = live.plot.pointOf(kNow - 110s, kThresholds[0]);
    EXPECT_EQ(idle.at(corner), live.at(corner));
}

}  // namespace
}  // namespace talveno::console
