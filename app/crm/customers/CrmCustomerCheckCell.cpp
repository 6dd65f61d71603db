#include "crm/customers/CrmCustomerCheckCell.h"

#include <algorithm>
#include <string_view>

#include "SDK/categories/StringDateDisplay.h"
#include "crm/customers/CrmCustomer.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/MarkupLabel.h"

namespace {

constexpr std::string_view kHighlightOpenMark = "<hl>";
constexpr std::string_view kHighlightCloseMark = "</hl>";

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

std::string checkDateText(const std::optional<std::int64_t>& millis)
{
    return millis ? formatedDateStringStyle6(std::to_string(*millis)) : std::string();
}

} // namespace

CrmCustomerCheckCell::CrmCustomerCheckCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
{
    nameLabel_ = std::make_shared<platform::MarkupLabel>();
    nameLabel_->setFont(platform::Font::systemFont(17));
    nameLabel_->setTextColor(platform::Color::rgb(29, 29, 29));
    contentView()->addSubview(nameLabel_);
    const auto small = [this](double size) {
        auto label = std::make_shared<platform::Label>();
        label->setFont(platform::Font::systemFont(size));
        label->setTextColor(platform::Color::rgb(140, 145, 152));
        contentView()->addSubview(label);
        return label;
    };
    ownerNameLabel_ = small(14);
    createAtLabel_ = small(12);
    updateAtLabel_ = small(12);
}

std::string CrmCustomerCheckCell::nameMarkup(const std::string& name)
{
    const std::string open = std::string("<font color=\"") + kHighlightColor + "\">";
    std::string body;
    int depth = 0;
    std::string_view rest = name;
    while (!rest.empty()) {
        const auto openAt = rest.find(kHighlightOpenMark);
        const auto closeAt = rest.find(kHighlightCloseMark);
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

void CrmCustomerCheckCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const auto size = contentView()->bounds().size;
    const double w = size.width - 30;
    nameLabel_->setFrame(platform::Rect(15, 10, w, 24));
    ownerNameLabel_->setFrame(platform::Rect(15, 36, w, 18));
    createAtLabel_->setFrame(platform::Rect(15, 58, w / 2, 16));
    updateAtLabel_->setFrame(platform::Rect(15 + w / 2, 58, w / 2, 16));
    updateAtLabel_->setTextAlignment(platform::TextAlignment::Right);
}
