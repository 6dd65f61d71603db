#pragma once
#include "platform/ui/ScrollView.h"

#include <memory>
#include <vector>

// A scroll view that appends views top to bottom, each across the width
// between two insets, and grows its content as it goes.
class LinearScrollView : public platform::ScrollView {
public:
    explicit LinearScrollView(platform::Rect frame = {});

    // The view keeps its height; its frame becomes x = left, y = the lowest
    // bottom edge so far, width = the scroll view's width less both insets.
    void addView(const std::shared_ptr<platform::View>& view, int left, int right);
    // A strip of that height and colour across the whole width.
    void addSep(int height, platform::Color color);
    // The same strip between two insets (whole points).
    void addSep(int height, double leftMargin, double rightMargin, platform::Color color);
    // A line one device pixel high in faint black.
    void addGreyLine();
    void addGreyLineLeft(double left, double right);
    // Takes every appended view out; the next one starts again at the top.
    void removeAllSubView();

    const std::vector<std::shared_ptr<platform::View>>& views() const { return views_; }

private:
    std::vector<std::shared_ptr<platform::View>> views_;
};
