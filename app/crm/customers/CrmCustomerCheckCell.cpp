/*
 * Shows one customer of the duplicate check as a card inside a table row. The constructor builds
 * the views once, setCustomer() refills their texts, and layoutSubviews() places them from the
 * row's current size. The name takes a path of its own: nameMarkup() turns the search marks into
 * font markup and escapes the rest, while the other labels take plain text. setHighlighted()
 * recolours the card and leaves the row's grey alone.
 */
#include "crm/customers/CrmCustomerCheckCell.h"

#include <algorithm>
#include <string_view>

#include "SDK/categories/StringDateDisplay.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/views/CrmColors.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/MarkupLabel.h"

namespace {

constexpr std::string_view kHighlightOpenMark = "<hl>";
constexpr std::string_view kHighlightCloseMark = "</hl>";

// Works in a single pass, so the ampersand of an entity just written is not escaped again: "R&D"
// gives "R&amp;D". Multi-byte UTF-8 text passes through whole, since its bytes never equal an
// ASCII character.
void appendMarkupEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
}

// An absent time gives an empty text, so the date label then shows its caption alone. A time of 0
// is a present value and is formatted.
std::string checkDateText(const std::optional<std::int64_t>& millis)
{
    return millis ? formatedDateStringStyle6(std::to_string(*millis)) : std::string();
}

} // namespace

CrmCustomerCheckCell::CrmCustomerCheckCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
{
    // The row is the list's grey; the card alone shows the touch.
    setBackgroundColor(kCrmBackgroundColor);
    contentView()->setBackgroundColor(kCrmBackgroundColor);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    mainContentView_ = std::make_shared<platform::View>();
    mainContentView_->setBackgroundColor(platform::Color::whiteColor());
    mainContentView_->setCornerRadius(kCardCornerRadius);
    mainContentView_->setClipsToBounds(true);
    mainContentView_->setAccessibilityIdentifier("crmCustomerCheckCard");
    contentView()->addSubview(mainContentView_);
    nameLabel_ = std::make_shared<platform::MarkupLabel>();
    nameLabel_->setFont(platform::Font::systemFont(17));
    nameLabel_->setTextColor(platform::Color::rgb(29, 29, 29));
    mainContentView_->addSubview(nameLabel_);
    const auto small = [this](double size) {
        auto label = std::make_shared<platform::Label>();
        label->setFont(platform::Font::systemFont(size));
        label->setTextColor(platform::Color::rgb(140, 145, 152));
        mainContentView_->addSubview(label);
        return label;
    };
    ownerNameLabel_ = small(14);
    createAtLabel_ = small(12);
    updateAtLabel_ = small(12);
}

// With A, open, B, open, C, close, D, close, E the depth runs 0, 1, 2, 1, 0: A and E stay plain,
// while B, C and D each get a colour tag of their own. An empty name gives just the outer size
// tag.
std::string CrmCustomerCheckCell::nameMarkup(const std::string& name)
{
    const std::string open = std::string("<font color=\"") + kHighlightColor + "\">";
    std::string body;
    int depth = 0;
    std::string_view rest = name;
    while (!rest.empty()) {
        const auto openAt = rest.find(kHighlightOpenMark);
        const auto closeAt = rest.find(kHighlightCloseMark);
        // npos is the largest value, so min() picks whichever mark comes first and gives npos only
        // when neither is left; substr() then takes the whole rest.
        const auto at = std::min(openAt, closeAt);
        const std::string_view piece = rest.substr(0, at);
        if (!piece.empty()) {
            if (depth > 0) {
                body += open;
                appendMarkupEscaped(body, piece);
                body += "</font>";
            } else {
                appendMarkupEscaped(body, piece);
            }
        }
        if (at == std::string_view::npos)
            break;
        // Marks inside marks count: the text is marked until the last one
        // closes; a close without an open is dropped.
        if (at == openAt) {
            ++depth;
            rest.remove_prefix(at + kHighlightOpenMark.size());
        } else {
            depth = depth > 0 ? depth - 1 : 0;
            rest.remove_prefix(at + kHighlightCloseMark.size());
        }
    }
    return "<font size=\"17\">" + body + "</font>";
}

void CrmCustomerCheckCell::setCustomer(const CrmCustomer& customer)
{
    nameLabel_->setMarkup(nameMarkup(customer.name()));
    // A customer without an owner lies in an open sea, whatever owner name
    // came with it.
    if (customer.ownerId())
        ownerNameLabel_->setText(customer.ownerName());
    else
        ownerNameLabel_->setText(customer.openseaName() + "(公海)");
    createAtLabel_->setText("录入时间 " + checkDateText(customer.createdAt()));
    updateAtLabel_->setText("更新时间 " + checkDateText(customer.updatedAt()));
}

void CrmCustomerCheckCell::setHighlighted(bool highlighted, bool animated)
{
    platform::TableViewCell::setHighlighted(highlighted, animated);
    if (highlighted) {
        // Pressing changes the colour at once, whatever animated says; only the way back to white
        // can fade.
        mainContentView_->setBackgroundColor(platform::Color::rgb(229, 231, 234));
        return;
    }
    // Animations apply their end state at once; the return runs for 0.4 s
    // on the loop's clock.
    if (animated)
        platform::View::animate(kUnhighlightSeconds,
            [card = mainContentView_] { card->setBackgroundColor(platform::Color::whiteColor()); }, [](bool) {});
    else
        mainContentView_->setBackgroundColor(platform::Color::whiteColor());
}

void CrmCustomerCheckCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const auto size = contentView()->bounds().size;
    // A card inset from the row's sides, the gap between two cards above it.
    mainContentView_->setFrame(platform::Rect(kCardMargin, kCardMargin, size.width - 2 * kCardMargin, size.height - kCardMargin));
    // In content 320 wide and 84 high the card is 300 by 74 at (10, 10), and w is 270. The dates
    // then take 135 each, from 15 and from 150, so the right one ends 15 short of the card's edge.
    const double w = mainContentView_->bounds().width() - 30;
    nameLabel_->setFrame(platform::Rect(15, 6, w, 24));
    ownerNameLabel_->setFrame(platform::Rect(15, 30, w, 18));
    createAtLabel_->setFrame(platform::Rect(15, 52, w / 2, 16));
    updateAtLabel_->setFrame(platform::Rect(15 + w / 2, 52, w / 2, 16));
    updateAtLabel_->setTextAlignment(platform::TextAlignment::Right);
}
