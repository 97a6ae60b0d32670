// SPDX-License-Identifier: MIT
// The plot of АД1 and АД2 over the last two minutes: two series, their two
// threshold lines, a time axis and a mark where a reading crosses its
// threshold. Drawn with QPainter, without antialiasing, so every line has the
// exact colour it is given.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>
#include <array>
#include <vector>

#include "trend_record.h"

namespace talveno::console {

inline const std::array<QColor, kAnalogChannels> kSeriesColors{QColor(0, 90, 200),
                                                               QColor(200, 30, 30)};
inline const std::array<QColor, kAnalogChannels> kThresholdColors{QColor(120, 170, 255),
                                                                  QColor(255, 150, 150)};
inline const QColor kCrossingColor(255, 140, 0);

class TrendPlot final : public QWidget {
public:
    explicit TrendPlot(QWidget* parent = nullptr);

    // `samples` oldest first, `now` at the right edge. `live`: status
    // replies come now; otherwise the plot says "нет данных".
    // A channel without a threshold has no threshold line and no crossings.
    void setData(std::vector<TrendSample> samples, TrendMillis now,
                 const TrendThresholds& thresholds, bool live);

    [[nodiscard]] const std::vector<TrendSample>& samples() const { return samples_; }
    [[nodiscard]] bool noData() const { return !live_ || samples_.empty(); }
    [[nodiscard]] const TrendThresholds& thresholds() const { return thresholds_; }
    // The crossings marked for `channel`: indices into samples().
    [[nodiscard]] std::vector<std::size_t> crossings(std::size_t channel) const;
    // Where the data is drawn, and where a reading at a time lands in it.
    [[nodiscard]] QRect plotArea() const;
    [[nodiscard]] QPoint pointOf(TrendMillis at, int value) const;
    // Where "нет данных" is drawn, on a plain plate over the lines.
    [[nodiscard]] QRect noDataPlate() const;
    inline static const QColor kNoDataPlate{250, 250, 235};

    [[nodiscard]] QSize sizeHint() const override { return {760, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TrendSample> samples_;
    TrendMillis now_{0};
    TrendThresholds thresholds_{};
    bool live_ = false;
};

}  // namespace talveno::console
