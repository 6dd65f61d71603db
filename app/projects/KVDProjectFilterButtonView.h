/*
 * Declares the view that lets a user narrow a project search by tapping options instead of typing.
 * The four public switch methods lead into one private openClass, and the view is its own
 * collection data source and delegate, so the chip grid takes its counts, cells and sizes from
 * here and reports taps back here. Members and the board count are pushed in from outside. The tag
 * control that receives the chosen options is set separately and may be gone by the time a chip is
 * tapped.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "contacts/Contact.h"
#include "platform/ui/CollectionView.h"

namespace platform {
class Button;
class Label;
}
class ZTTagsControl;

// The strip above the keyboard while a board is searched: four filter
// classes as coloured buttons; one tapped slides in its options as chips,
// and a chip tapped becomes a tag of the search field.
class KVDProjectFilterButtonView : public platform::View,
                                   public platform::CollectionViewDataSource,
                                   public platform::CollectionViewDelegate {
public:
    // A filter class: its code is the tag type its chips make, and an
    // option's place in `options` is the number the tag carries.
    struct FilterClass {
        // The default equals kClassStatus, so a FilterClass whose code was left unset passes for
        // the status class.
        std::int64_t code = 0;
        // Order is part of the meaning: the third option travels as number 2, so inserting or
        // moving an entry renumbers those behind it.
        std::vector<std::string> options;
    };

    // These codes double as tag types, so they have to agree with the tagCustom::kType values that
    // KVDProjectFilterModel switches on when it builds a request.
    static constexpr std::int64_t kClassStatus = 0;
    static constexpr std::int64_t kClassPrincipal = 1;
    static constexpr std::int64_t kClassPriority = 2;
    static constexpr std::int64_t kClassDueTime = 3;
    static constexpr const char* kBoardsCountFormat = "%lu个任务列表";
    static constexpr const char* kReturnImage = "project_filter_return";
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kUnhighlightDelay = 0.1;
    static constexpr double kHeight = 76;
    static constexpr double kChipHeight = 32;
    static constexpr double kChipPadding = 20;
    static constexpr double kPriorityChipWidth = 70;

    // Prefer this to the public constructor: awakeFromNib is private, so a caller who builds the
    // view directly cannot run it afterwards.
    static std::shared_ptr<KVDProjectFilterButtonView> viewFromNib(platform::Rect frame = {});
    explicit KVDProjectFilterButtonView(platform::Rect frame = {});

    // The four classes in order; the member class starts without options.
    static std::vector<FilterClass> getTemplate();
    static std::string filterItemName(std::int64_t code);
    static platform::Color filterItemColor(std::int64_t code);

    const std::vector<FilterClass>& filters() const { return filters_; }
    void setFilters(std::vector<FilterClass> filters);
    const Contact::List& members() const { return members_; }
    // KVDProjectFilterModel looks a member tag's number up in members(), so tag number 2 means row
    // 2 of the list set last, whichever list was shown when the chip was tapped.
    void setMembers(Contact::List members);
    std::size_t boardsCount() const { return boardsCount_; }
    void setBoardsCount(std::size_t count);
    // Held weakly because the control's input field gets this view as its keyboard accessory, and
    // a strong pointer back could close an ownership ring.
    void setTagControl(std::weak_ptr<ZTTagsControl> control) { tagControl_ = std::move(control); }

    // Open a class (the class buttons' actions).
    void switchToStatus() { openClass(kClassStatus); }
    void switchToScop() { openClass(kClassPrincipal); }
    void switchToLevel() { openClass(kClassPriority); }
    void switchToDueTime() { openClass(kClassDueTime); }
    void showFilterItem(std::vector<std::string> options);
    void returnToFilterClass();

    std::int64_t clickIndex() const { return clickIndex_; }
    std::size_t itemCount() const { return items_.size(); }
    bool isShowingItems() const { return showingItems_; }
    const std::vector<std::string>& aryName() const { return aryName_; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::vector<std::shared_ptr<platform::Button>>& classButtons() const { return classButtons_; }
    const std::shared_ptr<platform::View>& filterSimpleStackView() const { return buttonRow_; }
    const std::shared_ptr<platform::View>& filterSwitchView() const { return switchView_; }
    const std::shared_ptr<platform::CollectionView>& filtercollectionview() const { return collection_; }
    const std::shared_ptr<platform::Button>& filterReturnBtn() const { return returnBtn_; }

    // Chip text colour and size, by class and option.
    static platform::Color chipTextColor(std::int64_t code, const std::string& option);
    // Static like the colour above, so a chip can be measured from its class and text alone,
    // before a cell exists.
    static platform::Size chipSize(std::int64_t code, const std::string& option);

    void layoutSubviews() override;

    int numberOfItems(platform::CollectionView&, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView&, const platform::IndexPath&) override;
    void didSelectItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::optional<platform::Size> sizeForItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::optional<platform::EdgeInsets> insetForSection(platform::CollectionView&, int) override;

private:
    void awakeFromNib();
    void openClass(std::int64_t code);
    void showBoardsCount();

    std::vector<FilterClass> filters_;
    Contact::List members_;
    std::vector<std::string> aryName_;
    std::vector<std::string> items_;
    std::size_t boardsCount_ = 0;
    // Starts at the status class although no class is open yet, so this value alone does not tell
    // whether chips are showing; showingItems_ does.
    std::int64_t clickIndex_ = kClassStatus;
    bool showingItems_ = false;
    // Lock it before use and expect null once the search field is gone.
    std::weak_ptr<ZTTagsControl> tagControl_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::View> buttonRow_;
    std::vector<std::shared_ptr<platform::Button>> classButtons_;
    std::shared_ptr<platform::View> switchView_;
    std::shared_ptr<platform::Button> returnBtn_;
    std::shared_ptr<platform::CollectionView> collection_;
    std::shared_ptr<platform::View> backgroundtoolbar_;
};
