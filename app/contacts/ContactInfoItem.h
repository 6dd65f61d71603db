#pragma once
#include <memory>
#include <string>

class ContactDetailsCell;

// One row of a member's personal information: a label, a value and what the
// value is, which decides the row's buttons.
class ContactInfoItem : public std::enable_shared_from_this<ContactInfoItem> {
public:
    enum Type : int { Text = 0, Mobile = 1, Landline = 2, Email = 3 };

    std::string name;
    std::string value;
    int type = Text;

    // The row's cell, made and filled on first use, then kept; laid out for
    // the table's width when one is given.
    const std::shared_ptr<ContactDetailsCell>& prepareCell(double tableWidth = 0);
    const std::shared_ptr<ContactDetailsCell>& cell() const { return cell_; }

private:
    std::shared_ptr<ContactDetailsCell> cell_;
};

// A new item; the value loses its leading and trailing white space and line
// breaks.
std::shared_ptr<ContactInfoItem> makeContactInfoItem(const std::string& name, const std::string& value, int type);
