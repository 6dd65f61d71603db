#pragma once
#include <memory>
#include <string>
#include <variant>

#include "crm/statistics/CrmMoneyFigure.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"

class CrmRankingBar;
class CrmUserIcon;
namespace platform {
class ImageView;
class Label;
}

// A ranking row: the rank (a medal for the first three), the person's
// avatar, name and innermost department, the figure, and in the retention
// ranking's rows a bar of the figure's share of the largest one.
class CrmRankingCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "CrmRankingCell";
    static constexpr const char* kReuseIdentifierWithBar = "CrmRankingCellWithBar";
    static constexpr double kRowHeight = 60;

    explicit CrmRankingCell(bool withBar = false);

    // The values a row fills in before setup().
    std::string userId;
    std::string userName;
    std::string userIconUrl;
    std::int64_t rating = 0;
    // A whole number, or a money figure as the server sent it; nothing when
    // the row has neither.
    using Count = std::variant<std::monostate, std::int64_t, CrmMoneyFigure>;
    Count count;

    // Fills the row from a ranking item: "count" (as a whole number) or
    // "amount" (as it came), "principalId", "principalIdInfo" with
    // "fullname" and "avatar", "rating"; then setup().
    void fillFromItem(const Json& item);
    void setup();
    void setRatingStyle();
    // The figure's text: a whole number as it is, anything else in the money
    // format (万/亿).
    static std::string countText(const Count& count);

    void setHighlighted(bool highlighted, bool animated = false) override;

    const std::shared_ptr<CrmUserIcon>& userIcon() const { return userIcon_; }
    const std::shared_ptr<platform::Label>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<platform::Label>& orgLabel() const { return orgLabel_; }
    const std::shared_ptr<platform::Label>& ratingLabel() const { return ratingLabel_; }
    const std::shared_ptr<platform::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<platform::ImageView>& medalView() const { return medalView_; }
    const std::shared_ptr<CrmRankingBar>& bar() const { return bar_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<CrmUserIcon> userIcon_;
    std::shared_ptr<platform::Label> userNameLabel_;
    std::shared_ptr<platform::Label> orgLabel_;
    std::shared_ptr<platform::Label> ratingLabel_;
    std::shared_ptr<platform::Label> countLabel_;
    std::shared_ptr<platform::ImageView> medalView_;
    std::shared_ptr<CrmRankingBar> bar_;
};
