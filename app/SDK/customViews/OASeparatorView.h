#pragma once
#include "platform/ui/View.h"

#include <optional>

// A hairline: along the top edge when the view is wider than high, else
// along its left edge. The colour a view had when it was set up (the one an
// interface file gives) becomes the line colour; without one it is blue.
class OASeparatorView : public platform::View {
public:
    explicit OASeparatorView(platform::Rect frame = {});

    // Interface files call this once their values are set; the set-up runs
    // only once.
    void awakeFromNib();
    bool isCommonInited() const { return commonInited_; }

    platform::Color seperatorColor() const;
    void setSeperatorColor(platform::Color color);

    void drawContent(platform::Canvas& canvas) const override;

private:
    void commonInit();

    mutable std::optional<platform::Color> seperatorColor_;
    bool commonInited_ = false;
};
