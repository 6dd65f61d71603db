#pragma once
#include <memory>

#include "platform/ui/SearchBar.h"

namespace platform {
class Button;
class Image;
class ImageView;
}

// The CRM lists' search bar: the CRM's background and hairlines, a bordered
// field, and when asked a "高级筛选" button in the bar that gives way to the
// cancel button.
class CrmSearchBar : public platform::SearchBar {
public:
    explicit CrmSearchBar(platform::Rect frame = {}) : platform::SearchBar(frame) { }

    bool isNeedFilterButton() const { return isNeedFilterButton_; }
    void setIsNeedFilterButton(bool on)
    {
        isNeedFilterButton_ = on;
        setNeedsLayout();
    }
    std::shared_ptr<platform::Button> filterButton() const { return filterButton_; }
    // The picture behind the field (the CRM's background colour).
    std::shared_ptr<platform::Image> backgroundImage() const;

    void layoutSubviews() override;

private:
    bool isNeedFilterButton_ = false;
    std::shared_ptr<platform::Button> filterButton_;
    std::shared_ptr<platform::ImageView> background_;
    std::shared_ptr<platform::View> topLine_;
    std::shared_ptr<platform::View> bottomLine_;
};
