#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/ui/charts/ChartAnimation.h"
#include "platform/ui/charts/ChartData.h"
#include "platform/ui/charts/ChartDelegate.h"
#include "platform/ui/charts/ChartView.h"

// The shares of a few values as sectors of a disc, with each sector's
// percentage (or value) and description inside it. Revealed by a clockwise
// sweep from twelve o'clock, turned by a finger, a tapped sector pushed out.
// Angles are degrees clockwise on screen from three o'clock.
class CrmPieChart : public platform::ChartView {
public:
    using Items = std::vector<platform::PieChartDataItem>;
    static constexpr double kPushOut = 10;
    static constexpr double kRotateThreshold = 8;

    CrmPieChart(platform::Rect frame, Items items);

    const Items& items() const { return items_; }
    // New sectors; shown after strokeChart.
    void setItems(Items items);
    void strokeChart();

    std::weak_ptr<platform::ChartDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<platform::ChartDelegate> delegate) { delegate_ = std::move(delegate); }
    void setDescriptionTextFont(platform::Font font) { descriptionTextFont_ = std::move(font); }
    void setDescriptionTextColor(platform::Color color) { descriptionTextColor_ = color; }
    void setDescriptionTextShadowColor(platform::Color color) { descriptionTextShadowColor_ = color; }
    bool showAbsoluteValues() const { return showAbsoluteValues_; }
    void setShowAbsoluteValues(bool on) { showAbsoluteValues_ = on; }
    bool showOnlyValues() const { return showOnlyValues_; }
    void setShowOnlyValues(bool on) { showOnlyValues_ = on; }
    void setDuration(double seconds) { duration_ = seconds; }
    bool rotationEnabled() const { return rotationEnabled_; }
    void setRotationEnabled(bool on) { rotationEnabled_ = on; }
    double outerCircleRadius() const { return outerCircleRadius_; }
    double innerCircleRadius() const { return innerCircleRadius_; }
    void setInnerCircleRadius(double r) { innerCircleRadius_ = r; }
    const std::vector<double>& endPercentages() const { return endPercentages_; }
    double rotationAngle() const { return rotationAngle_; }
    void setRotationAngle(double degrees);
    double rawRotationAngle() const { return rawRotationAngle_; }
    std::int32_t indexHighlight() const { return indexHighlight_; }
    bool isRotating() const { return isRotating_; }

    // --- Computed values ---
    double startPercentageForItemAtIndex(std::size_t index) const;
    double endPercentageForItemAtIndex(std::size_t index) const;
    double ratioForItemAtIndex(std::size_t index) const;
    std::string textForDescriptionLabelAtIndex(std::int32_t index) const;
    platform::Point centerForDescriptionLabelAtIndex(std::size_t index) const;
    // The angle of a point of the chart around the disc's centre, in (0, 360].
    double angleForPoint(platform::Point point) const;
    static double normalizedAngleFromAngle(double degrees);
    // The sector a tap at the angle (finger angle) falls in, or -1.
    std::int64_t itemIndexForAngle(double fingerAngle) const;
    // The reveal's share of the full turn on screen now.
    double shownSweep() const { return reveal_.presentationValue(); }

    void didTouchAt(platform::Point point);
    std::shared_ptr<platform::View> getLegendWithMaxWidth(double maxWidth) const;

    void touchesBegan(const std::vector<platform::Touch>& touches) override;
    void touchesMoved(const std::vector<platform::Touch>& touches) override;
    void touchesEnded(const std::vector<platform::Touch>& touches) override;
    void touchesCancelled(const std::vector<platform::Touch>& touches) override;

    void drawContent(platform::Canvas& canvas) const override;

protected:
    void boundsSizeChanged(platform::Size oldSize) override;

private:
    void loadDefault();
    void maskChart();
    // A value as the shares count it: NaN, infinities and negatives are 0.
    static double shareValue(double value);

    Items items_;
    std::weak_ptr<platform::ChartDelegate> delegate_;
    platform::Font descriptionTextFont_ = platform::Font::named("Avenir-Medium", 18);
    platform::Color descriptionTextColor_ = platform::Color::whiteColor();
    platform::Color descriptionTextShadowColor_ = platform::Color::black().withAlpha(0.4);
    platform::Size descriptionTextShadowOffset_ { 0, 1 };
    bool showAbsoluteValues_ = false;
    bool showOnlyValues_ = false;
    double duration_ = 1.0;
    bool rotationEnabled_ = true;
    double outerCircleRadius_ = 0;
    double innerCircleRadius_ = 0;
    std::vector<double> endPercentages_;
    double rotationAngle_ = 270;
    double rawRotationAngle_ = 0;
    std::int32_t indexHighlight_ = -1;
    bool isRotating_ = false;
    double startAngle_ = 0;
    platform::Point touchStartPoint_;
    platform::ChartAnimation reveal_;
};
