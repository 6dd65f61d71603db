#pragma once
#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace platform {
class Button;
class ImageView;
class Label;
}
class OASeparatorView;
class ZTTagsControl;

// The board screen's title view: the project's name and team with back,
// more and search buttons; switched to searching, a tag field in which the
// user types search text and collects filter tags.
class KVDProjectFilterSearchView : public platform::View {
public:
    static constexpr const char* kPlaceholder = " 搜索任务";
    static constexpr const char* kCloseTitle = "关闭";
    static constexpr const char* kSearchImage = "project_search_image";
    static constexpr const char* kBackImage = "project_back_image";
    static constexpr const char* kMoreImage = "project_more_image";
    static constexpr double kHeight = 44;

    static std::shared_ptr<KVDProjectFilterSearchView> viewFromNib(platform::Rect frame);
    explicit KVDProjectFilterSearchView(platform::Rect frame = {});

    bool isSearching() const { return searching_; }
    void setSearching(bool searching) { searching_ = searching; }
    // Flips searching and applies it (the search button's action).
    void switchSearch();
    // Shows the look of the current flag and tells the block.
    void updateSearchUI();
    void backBtnClick();
    void setSearchBeginOrEndBlock(std::function<void(bool)> block) { searchBeginOrEndBlock_ = std::move(block); }

    const std::shared_ptr<ZTTagsControl>& searchTC() const { return searchTC_; }
    const std::shared_ptr<platform::Label>& projectName() const { return projectName_; }
    const std::shared_ptr<platform::Label>& teamName() const { return teamName_; }
    const std::shared_ptr<platform::View>& projectTitle() const { return projectTitle_; }
    const std::shared_ptr<platform::Button>& closeBtn() const { return closeBtn_; }
    const std::shared_ptr<platform::Button>& moreBtn() const { return moreBtn_; }
    const std::shared_ptr<platform::Button>& backBtn() const { return backBtn_; }
    const std::shared_ptr<platform::ImageView>& searchImageView() const { return searchImageView_; }
    const std::shared_ptr<OASeparatorView>& baseLine() const { return baseLine_; }

    // The name in 14 and the team in 12; either alone in 17.
    void updateTitleFonts();
    void layoutSubviews() override;

private:
    void awakeFromNib();

    bool searching_ = false;
    std::function<void(bool)> searchBeginOrEndBlock_;
    std::shared_ptr<ZTTagsControl> searchTC_;
    std::shared_ptr<platform::Label> projectName_;
    std::shared_ptr<platform::Label> teamName_;
    std::shared_ptr<platform::View> projectTitle_;
    std::shared_ptr<platform::Button> closeBtn_;
    std::shared_ptr<platform::Button> moreBtn_;
    std::shared_ptr<platform::Button> backBtn_;
    std::shared_ptr<platform::ImageView> searchImageView_;
    std::shared_ptr<OASeparatorView> baseLine_;
};
