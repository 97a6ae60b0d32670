// SPDX-License-Identifier: MIT
#include "trend_plot.h"

#include <QPainter>

namespace talveno::console {

namespace {

constexpr int kLeftMargin = 40;
constexpr int kRightMargin = 12;
constexpr int kTopMargin = 22;
constexpr int kBottomMargin = 24;
// Readings span 0..255 on the vertical axis.
constexpr int kMaxReading = 255;
constexpr int kTimeStepSeconds = 20;
// Side in pixels of the square drawn at each crossing.
constexpr int kMarkSize = 7;
const QColor kGridColor(225, 225, 225);
const QString kNoData = QStringLiteral("нет данных");
const std::array<QString, kAnalogChannels> kChannelNames{QStringLiteral("АД1"),
                                                         QStringLiteral("АД2")};

}  // namespace

TrendPlot::TrendPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TrendPlot"));
    setMinimumSize(320, 160);
}

void TrendPlot::setData(std::vector<TrendSample> samples, TrendMillis now,
                        const TrendThresholds& thresholds, bool live) {
    // The samples are moved into place; a caller passing an rvalue avoids any copy.
    samples_ = std::move(samples);
    now_ = now;
    thresholds_ = thresholds;
    live_ = live;
    update();
}

QRect TrendPlot::noDataPlate() const {
    QFont big = font();
    big.setPointSize(big.pointSize() + 6);
    const QFontMetrics metrics(big);
    // Uses the same enlarged font as paintEvent, with 24 and 12 pixels of padding around the text,
    // and is centred on the plot area.
    const QSize size(metrics.horizontalAdvance(kNoData) + 24, metrics.height() + 12);
    QRect plate(QPoint(0, 0), size);
    plate.moveCenter(plotArea().center());
    return plate;
}

std::vector<std::size_t> TrendPlot::crossings(std::size_t channel) const {
    // No marks for a channel out of range or one without a threshold.
    if (channel >= kAnalogChannels || !thresholds_[channel]) {
        return {};
    }
    return Crossings(samples_, channel, *thresholds_[channel]);
}

QRect TrendPlot::plotArea() const {
    return rect().adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
}

QPoint TrendPlot::pointOf(TrendMillis at, int value) const {
    const QRect area = plotArea();
    // fromLeft is 1 at now_ and 0 one kTrendSpan earlier, so a sample half a span old lies halfway
    // across. Older samples go negative, land left of the area and are cut off by the clip.
    const double fromLeft =
        1.0 - static_cast<double>((now_ - at).count()) / static_cast<double>(kTrendSpan.count());
    // Adding 0.5 rounds to the nearest pixel.
    const int x = area.left() + static_cast<int>(fromLeft * (area.width() - 1) + 0.5);
    // 0 maps to the bottom and 255 to height-1 pixels above it; adding 127 before dividing rounds.
    // Example: height 101, value 50 gives (5000+127)/255 = 20 pixels up.
    const int y = area.bottom() - (value * (area.height() - 1) + kMaxReading / 2) / kMaxReading;
    return {x, y};
}

void TrendPlot::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), Qt::white);
    const QRect area = plotArea();
    const QFontMetrics metrics(font());

    // The grid and the axes' texts: readings every 50, seconds every 20.
    for (int value = 0; value <= kMaxReading; value += 50) {
        const int y = pointOf(now_, value).y();
        painter.setPen(kGridColor);
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(Qt::darkGray);
        painter.drawText(QRect(0, y - 8, kLeftMargin - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(value));
    }
    // Vertical lines at 0, -20, -40 seconds and so on, back to the oldest multiple of 20 within
    // the span.
    const int spanSeconds = static_cast<int>(kTrendSpan.count() / 1000);
    for (int s = 0; s <= spanSeconds; s += kTimeStepSeconds) {
        const int x = pointOf(now_ - std::chrono::seconds(s), 0).x();
        painter.setPen(kGridColor);
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(Qt::darkGray);
        const QString text = s == 0 ? QStringLiteral("0") : QStringLiteral("-%1 с").arg(s);
        painter.drawText(QRect(x - 30, area.bottom() + 4, 60, 16), Qt::AlignCenter, text);
    }
    painter.setPen(Qt::gray);
    // The frame sits one pixel outside the area at top and left, so it does not cover the plot's
    // first row or column.
    painter.drawRect(area.adjusted(-1, -1, 0, 0));

    // The legend above the plot.
    int legendX = area.left();
    for (std::size_t c = 0; c < kAnalogChannels; ++c) {
        const QString text =
            thresholds_[c]
                ? QStringLiteral("%1   порог %2").arg(kChannelNames[c]).arg(*thresholds_[c])
                : kChannelNames[c];
        painter.fillRect(legendX, 8, 16, 4, kSeriesColors[c]);
        painter.setPen(Qt::black);
        painter.drawText(legendX + 22, 15, text);
        // The next legend entry starts after the 22-pixel swatch, this text and a 30-pixel gap.
        legendX += 22 + metrics.horizontalAdvance(text) + 30;
    }

    // Lines and marks past the area's edges are cut off, including the legend's neighbours and
    // samples older than the span.
    painter.setClipRect(area);
    // Thresholds first: a reading on its threshold stays in sight.
    for (std::size_t c = 0; c < kAnalogChannels; ++c) {
        if (!thresholds_[c]) {
            continue;
        }
        const int y = pointOf(now_, *thresholds_[c]).y();
        painter.setPen(QPen(kThresholdColors[c], 1));
        painter.drawLine(area.left(), y, area.right(), y);
    }
    for (std::size_t c = 0; c < kAnalogChannels; ++c) {
        painter.setPen(QPen(kSeriesColors[c], 2));
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            const QPoint here = pointOf(samples_[i].at, samples_[i].analog[c]);
            // Samples no further apart than kTrendGap are joined by a line; after a longer gap a
            // sample stands as a point, so the gap shows as a break.
            if (i > 0 && samples_[i].at - samples_[i - 1].at <= kTrendGap) {
                painter.drawLine(pointOf(samples_[i - 1].at, samples_[i - 1].analog[c]), here);
            } else {
                painter.drawPoint(here);
            }
        }
    }
    for (std::size_t c = 0; c < kAnalogChannels; ++c) {
        // Marks are painted last, so they sit above both series.
        for (const std::size_t i : crossings(c)) {
            const QPoint at = pointOf(samples_[i].at, samples_[i].analog[c]);
            painter.fillRect(at.x() - kMarkSize / 2, at.y() - kMarkSize / 2, kMarkSize, kMarkSize,
                             kCrossingColor);
        }
    }

    if (noData()) {
        // On a plate of its own: the lines under it stay, the text reads.
        QFont big = font();
        big.setPointSize(big.pointSize() + 6);
        painter.setFont(big);
        // noDataPlate sizes the plate with the same enlarged font, so the plate matches the text
        // painted here.
        const QRect plate = noDataPlate();
        painter.fillRect(plate, kNoDataPlate);
        painter.setPen(Qt::gray);
        painter.drawRect(plate.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::darkGray);
        painter.drawText(plate, Qt::AlignCenter, kNoData);
    }
}

}  // namespace talveno::console
