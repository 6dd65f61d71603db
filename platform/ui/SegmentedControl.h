#pragma once
#include "platform/ui/Control.h"

namespace platform {

class Button;

// Equal segments with titles; tapping one selects it and sends ValueChanged.
class SegmentedControl : public Control {
public:
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(std::vector<std::string> titles = {}, Rect frame = {});
    std::size_t numberOfSegments() const { return titles_.size(); }
    void insertSegment(std::string title, std::size_t index);
    void removeAllSegments();
    std::string titleForSegment(std::size_t index) const;
    void setTitle(std::string title, std::size_t index);
    void setEnabledForSegment(bool enabled, std::size_t index);
    int selectedSegmentIndex() const { return selected_; }
    // Programmatic: no ValueChanged.
    void setSelectedSegmentIndex(int index);

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

protected:
    void describe(std::string& line) const override;

private:
    void rebuild();
    void refresh();

    std::vector<std::string> titles_;
    std::vector<bool> enabled_;
    std::vector<std::shared_ptr<Button>> buttons_;
    int selected_ = kNoSegment;
};

} // namespace platform
