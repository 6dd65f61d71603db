#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SDK/NetClient/FormatFunctions.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"

namespace platform {
class Button;
class Label;
class View;
}
class MLSCircleRemoteImageButton;
class MZEmojiLabel;

// The group header of the search screens: the type's title and, in the
// search by type, the filter button on the right.
class SearchHeaderTableViewCell : public platform::TableViewCell {
public:
    SearchHeaderTableViewCell();
    std::shared_ptr<platform::Label> headerLabel;
    std::shared_ptr<platform::Button> rightButton;
};

// The more-results row of a group in the global search.
class SearchFooterTableViewCell : public platform::TableViewCell {
public:
    SearchFooterTableViewCell();
    std::shared_ptr<platform::Label> searchWordsLabel;
};

// A hit: the author's avatar, name and the time, the title (not for share
// posts) and up to two (share posts three) lines of content, the words the
// search matched drawn as links. Main thread.
class SearchResultTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "searchResult";
    static constexpr const char* kPosterReuseIdentifier = "searchPost";
    static constexpr double kFileHitHeight = 56;
    // A hit of two lines: lists of thousands of hits measure only those shown.
    static constexpr double kEstimatedHeight = 105;

    // poster: the share posts' cell (no title, three lines of content).
    explicit SearchResultTableViewCell(bool poster = false);

    void setType(int type);
    int type() const { return type_; }
    // Fills the cell; the same hit again changes nothing.
    void setDic(const Json& hit);

    // The row height of a hit of the type.
    static double cellHeightForResult(const Json& hit, int type);
    // The ranges (UTF-16, in the text without marks) of the words between
    // "<em>" and "</em>": the first open mark pairs with the first close
    // mark, both go, and a close mark before its open mark links nothing.
    static std::vector<EmTaggedRange> highlightRanges(std::string_view marked);

    std::shared_ptr<MLSCircleRemoteImageButton> authorIcon;
    std::shared_ptr<platform::Label> namelabel;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<MZEmojiLabel> titleLabel;
    std::shared_ptr<MZEmojiLabel> contentLabel;
    std::shared_ptr<platform::View> seperator;

private:
    bool poster_ = false;
    int type_ = 0;
    std::string shownHit_;
};

// The share posts' hit cell: the same outlets without the title.
class SearchResultPosterTableViewCell : public SearchResultTableViewCell {
public:
    SearchResultPosterTableViewCell() : SearchResultTableViewCell(true) { }
};
