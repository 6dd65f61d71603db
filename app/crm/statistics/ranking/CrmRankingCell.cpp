/*
 * Builds, lays out and fills one row of a ranking table. fillFromItem() copies a JSON item into
 * the public fields and ends in setup(), which pushes those fields into the subviews and calls
 * setRatingStyle() for the medal, the colours and the rank number. Rows are reused, so each pass
 * writes every visible value again, blanks included. The bar exists only in cells constructed with
 * it, and setup() merely replays it with the grade it holds at that moment, so a row's new grade
 * has to be set before setup() runs.
 */
#include "crm/statistics/ranking/CrmRankingCell.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZDepartment.h"
#include "crm/foundation/views/CrmSmallViews.h"
#include "crm/statistics/CrmMoneyFigure.h"
#include "crm/statistics/ranking/CrmRankingBar.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::Color;
using platform::Rect;

namespace {

const Color kRankingGrey = Color::rgb(153, 153, 153);
// Same value as CrmRankingBar::kDefaultBarColor, so the figure matches its bar; change the two
// together.
const Color kRankingBarBlue = Color::rgb(114, 175, 217);
const Color kRankingHighlight = Color::rgb(229, 231, 234);

struct RankingMedal {
    const char* image;
    Color countColor;
};
// Ranks 1 to 3.
const RankingMedal kRankingMedals[] = {
    { "crm_ranking_icon_one", Color::rgb(255, 117, 106) },
    { "crm_ranking_icon_two", Color::rgb(255, 160, 0) },
    { "crm_ranking_icon_three", Color::rgb(114, 175, 217) },
};
// A rank beyond this shows no number beside a bar.
constexpr std::int64_t kLastNumberedRankWithBar = 10;

std::shared_ptr<platform::Label> rankingLabel(double size, Color color, platform::TextAlignment alignment = platform::TextAlignment::Left)
{
    auto l = std::make_shared<platform::Label>();
    l->setFont(platform::Font::systemFont(size));
    l->setTextColor(color);
    l->setTextAlignment(alignment);
    return l;
}

} // namespace

// The two kinds of cell register under different reuse identifiers, so a table asking for a barred
// cell is not handed one built without a bar.
CrmRankingCell::CrmRankingCell(bool withBar)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, withBar ? kReuseIdentifierWithBar : kReuseIdentifier)
    , userIcon_(std::make_shared<CrmUserIcon>())
    , userNameLabel_(rankingLabel(15, Color::rgb(51, 51, 51)))
    , orgLabel_(rankingLabel(12, kRankingGrey))
    , ratingLabel_(rankingLabel(14, kRankingGrey, platform::TextAlignment::Center))
    , countLabel_(rankingLabel(16, kRankingGrey, platform::TextAlignment::Right))
    , medalView_(std::make_shared<platform::ImageView>())
{
    auto content = contentView();
    content->setBackgroundColor(Color::whiteColor());
    // The medal goes in before the rank label because their frames overlap: the number has to lie
    // on top of the picture.
    content->addSubview(medalView_);
    content->addSubview(ratingLabel_);
    content->addSubview(userIcon_);
    content->addSubview(userNameLabel_);
    content->addSubview(orgLabel_);
    content->addSubview(countLabel_);
    if (withBar) {
        bar_ = std::make_shared<CrmRankingBar>();
        content->addSubview(bar_);
    }
}

void CrmRankingCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    const double height = contentView()->bounds().height();
    const double middle = height / 2;
    // Medal and rank label share the centre x = 22 (8 + 14 and 4 + 18), which puts the number in
    // the middle of the medal.
    medalView_->setFrame(Rect(8, middle - 14, 28, 28));
    ratingLabel_->setFrame(Rect(4, middle - 14, 36, 28));
    userIcon_->setFrame(Rect(44, middle - 20, 40, 40));
    const double countWidth = 110;
    // What the left column and the figure leave over: a width of 320 gives 320 - 94 - 110 - 10 =
    // 106. Below 214 the result would be negative, so it stops at 0.
    const double textWidth = std::max(0.0, width - 94 - countWidth - 10);
    userNameLabel_->setFrame(Rect(94, middle - 20, textWidth, 22));
    orgLabel_->setFrame(Rect(94, middle + 2, textWidth, 18));
    countLabel_->setFrame(Rect(width - countWidth - 12, 0, countWidth, height));
    if (bar_)
        bar_->setFrame(Rect(94, middle + 21, textWidth, 6));
}

void CrmRankingCell::fillFromItem(const Json& item)
{
    // "count" wins when an item has both keys. With neither, the figure is reset, or a reused cell
    // would keep the previous row's.
    if (item.is_object() && item.contains("count"))
        count = jsonIntegerAtPath(item, "count", 0);
    else if (item.is_object() && item.contains("amount"))
        count = CrmMoneyFigure::fromJson(item["amount"]);
    else
        count = std::monostate {};
    userId = jsonStringAtPath(item, "principalId");
    userName = jsonStringAtPath(item, "principalIdInfo/fullname");
    userIconUrl = jsonStringAtPath(item, "principalIdInfo/avatar");
    rating = jsonIntegerAtPath(item, "rating", 0);
    setup();
}

std::string CrmRankingCell::countText(const Count& count)
{
    if (const auto* whole = std::get_if<std::int64_t>(&count))
        return std::to_string(*whole);
    if (const auto* money = std::get_if<CrmMoneyFigure>(&count))
        return money->bigMoneyText();
    // Reached when the row has no figure: it shows the text of a default money figure rather than
    // a blank.
    return CrmMoneyFigure {}.bigMoneyText();
}

void CrmRankingCell::setup()
{
    qrb::setImageWithURL(userIcon_, userIconUrl, 2, sharedDefaultAvatar());
    userNameLabel_->setText(userName);
    std::string org;
    // The last id in the list is taken as the department to show. With no departments, or an id
    // that finds none, org stays empty and clears the text of the row shown before.
    const auto departments = QZContactDoc::instance().getUserSmallestDepartments(userId);
    if (!departments.empty())
        if (auto department = QZContactDoc::instance().getDepartWithId(departments.back()))
            org = department->fullName();
    orgLabel_->setText(org);
    countLabel_->setText(countText(count));
    setRatingStyle();
    if (bar_)
        bar_->redisplay();
    setNeedsLayout();
}

void CrmRankingCell::setRatingStyle()
{
    ratingLabel_->setText(std::to_string(rating));
    // Ranks count from 1 and the table from 0, so rank 2 reads kRankingMedals[1]. Both branches
    // set the same properties, because a reused cell may come from the other one.
    if (rating >= 1 && rating <= 3) {
        const auto& medal = kRankingMedals[rating - 1];
        medalView_->setImage(bundleImage(medal.image));
        medalView_->setHidden(false);
        ratingLabel_->setTextColor(Color::whiteColor());
        countLabel_->setTextColor(medal.countColor);
    } else {
        medalView_->setImage(nullptr);
        medalView_->setHidden(true);
        ratingLabel_->setTextColor(kRankingGrey);
        countLabel_->setTextColor(kRankingGrey);
    }
    ratingLabel_->setHidden(false);
    // Has to come after the medal branch, whose figure colour it overrides. In a barred row rank
    // 10 still shows its number and rank 11 does not.
    if (bar_) {
        countLabel_->setTextColor(kRankingBarBlue);
        ratingLabel_->setHidden(rating > kLastNumberedRankWithBar);
    }
}

// Pressing colours the row at once; releasing fades it back over 0.3 s whatever `animated` says,
// as that flag only reaches the base class. The closure holds the content view itself, so the fade
// does not depend on the cell living on.
void CrmRankingCell::setHighlighted(bool highlighted, bool animated)
{
    platform::TableViewCell::setHighlighted(highlighted, animated);
    auto content = contentView();
    if (highlighted) {
        content->setBackgroundColor(kRankingHighlight);
        return;
    }
    platform::View::animate(0.3, [content] { content->setBackgroundColor(Color::whiteColor()); });
}
