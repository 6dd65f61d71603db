#include "work/calendar/OAEventTableViewCell.h"

const platform::Color OAEventTableViewCell::kShrinkSeperatorLineColor = platform::Color::rgb(228, 228, 228);
const platform::Color OAEventTableViewCell::kNonShrinkSeperatorLineColor = platform::Color::rgb(204, 204, 204);

OAEventTableViewCell::OAEventTableViewCell(const std::string& reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

void OAEventTableViewCell::tellValueChanged()
{
    if (auto listener = delegate())
        listener->eventCellDidChangeValue(*this);
}
