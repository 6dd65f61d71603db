/*
 * Shows the invitees on one 44-point row, with a button to their free times below it when names
 * are present. The name label and the hint occupy the same place, so showSuggestion swaps them and
 * ties the button to the names. The cell's height follows from the button's visibility and the
 * delegate's display mode, so the content has to be set before the height is asked for.
 */
#include "work/calendar/OAEventInviteeCell.h"

#include <cstdio>

#include "contacts/Contact.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

constexpr std::int32_t kWholeCompanyContactType = 3;
constexpr const char* kInviteeSeparator = "、";

} // namespace

std::shared_ptr<OAEventInviteeCell> OAEventInviteeCell::create()
{
    return std::shared_ptr<OAEventInviteeCell>(new OAEventInviteeCell());
}

OAEventInviteeCell::OAEventInviteeCell()
    : OAEventTableViewCell("OAEventInviteeCell")
{
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(15));
    titleLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    titleLabel_->setText("邀请");
    inviteeNameLabel_ = std::make_shared<platform::Label>();
    inviteeNameLabel_->setFont(platform::Font::systemFont(15));
    inviteeNameLabel_->setTextColor(platform::Color::black());
    inviteeNameLabel_->setTextAlignment(platform::TextAlignment::Right);
    hintLabel_ = std::make_shared<platform::Label>();
    hintLabel_->setFont(platform::Font::systemFont(15));
    hintLabel_->setTextColor(platform::Color::rgb(187, 187, 187));
    hintLabel_->setTextAlignment(platform::TextAlignment::Right);
    hintLabel_->setText("邀请同事参加");
    suggestionView_ = std::make_shared<platform::Button>();
    suggestionView_->setTitle("查看空闲时间");
    suggestionView_->setTitleColor(platform::Color::rgb(40, 136, 245));
    suggestionView_->setCornerRadius(4);
    suggestionView_->setBorderWidth(1);
    suggestionView_->setBorderColor(platform::Color::rgb(216, 216, 216));
    // The callback is looked up at the tap, so it may be set or replaced after the cell is built,
    // and a tap without one does nothing.
    suggestionView_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) {
        if (showSuggestedTimeBlock)
            showSuggestedTimeBlock();
    });
    for (const auto& view : { titleLabel_, inviteeNameLabel_, hintLabel_ })
        contentView()->addSubview(view);
    contentView()->addSubview(suggestionView_);
    // A new cell starts as one without invitees: hint visible, names and button hidden.
    showSuggestion(false);
}

std::string OAEventInviteeCell::inviteeNames(const ContactList& users, const ContactList& groups,
    const ContactList& departments)
{
    // Each name is added with a separator behind it, and the last separator is cut by its length
    // in bytes. "、" takes three bytes in UTF-8, so removing a single char would leave a broken
    // character: "销售部、张三、" becomes "销售部、张三".
    std::string names;
    const auto add = [&names](const std::string& name) {
        names += name;
        names += kInviteeSeparator;
    };
    for (const auto& department : departments) {
        if (department)
            add(department->isType(kWholeCompanyContactType) ? std::string("全公司") : department->fullname());
    }
    for (const auto* list : { &groups, &users }) {
        for (const auto& contact : *list) {
            if (contact)
                add(contact->fullname());
        }
    }
    // The last separator goes.
    if (!names.empty())
        names.resize(names.size() - std::char_traits<char>::length(kInviteeSeparator));
    return names;
}

void OAEventInviteeCell::showTitleWithUsers(const ContactList& users, const ContactList& groups,
    const ContactList& departments)
{
    // Lists that hold nothing but null entries also give an empty text, and so bring back the
    // hint.
    const std::string names = inviteeNames(users, groups, departments);
    inviteeNameLabel_->setText(names);
    showSuggestion(!names.empty());
}

void OAEventInviteeCell::showTitleWithAcceptedUserCount(long long accepted, long long total)
{
    // A long long prints in at most 20 characters, so two of them with the fixed text and the
    // terminator fit in 64 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%lld人接受(共%lld人)", accepted, total);
    inviteeNameLabel_->setText(text);
    // The labels are switched here directly, since showSuggestion(true) would also reveal the
    // button; the button stays as it was.
    inviteeNameLabel_->setHidden(false);
    hintLabel_->setHidden(true);
}

void OAEventInviteeCell::setTitle(const std::string& title) { titleLabel_->setText(title); }

void OAEventInviteeCell::showSuggestion(bool shown)
{
    hintLabel_->setHidden(shown);
    inviteeNameLabel_->setHidden(!shown);
    suggestionView_->setHidden(!shown);
    setNeedsLayout();
}

void OAEventInviteeCell::prepareForReuse()
{
    OAEventTableViewCell::prepareForReuse();
    showSuggestion(false);
}

double OAEventInviteeCell::eventCellHeight() const
{
    const auto listener = delegate();
    // Without a delegate the mode is empty and equals neither 1 nor 2, which gives the plain
    // 44-point row.
    const auto mode = listener ? listener->eventDisplayMode() : std::nullopt;
    return (mode == 1 || mode == 2) && !suggestionView_->isHidden() ? kHeightWithSuggestion : 44;
}

void OAEventInviteeCell::layoutSubviews()
{
    OAEventTableViewCell::layoutSubviews();
    const double width = bounds().width();
    titleLabel_->setFrame({ 15, 0, 80, 44 });
    inviteeNameLabel_->setFrame({ 95, 0, width - 110, 44 });
    hintLabel_->setFrame({ 95, 0, width - 110, 44 });
    // The button spans 48 to 80, under the row and inside the 90-point height. At a width of 375
    // it runs from 240 to 360, ending level with the labels.
    suggestionView_->setFrame({ width - 135, 48, 120, 32 });
}
