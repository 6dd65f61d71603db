#pragma once
#include "platform/ui/TableViewCell.h"

// A cell class that interface files name; it adds nothing to the cell.
class MeBackTableViewCell : public platform::TableViewCell {
public:
    explicit MeBackTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {})
        : TableViewCell(style, std::move(reuseIdentifier))
    {
    }

    void awakeFromNib() { }
};
