#pragma once
#include <string>
#include <vector>

#include "approvals/ReviewTableViewCell.h"
#include "platform/graphics/TextLayout.h"

namespace platform {
class Button;
}

// People and units from the directory: colleagues ("contactSelect"),
// departments ("departmentSelect"), any mix ("org") and who is told of the
// approval ("scopeList"). The row shows the chosen names joined by "、"; the
// value is one list of ids (users, then departments, then groups). An id
// the directory does not know stays in the value and counts as chosen.
class ReviewTableViewCell_contactSelect : public ReviewTableViewCell {
public:
    static constexpr const char* kCompanyText = "全公司、";
    static constexpr const char* kSeparator = "、";

    void setDict(const Json& field) override;
    Json getCellInput() override;
    std::string validateCell() override;
    bool showAccessoryIcon() const override { return true; }
    void layoutSubviews() override;
    void textFieldDidChanged() override { }

    virtual bool allowSelectGroup() const { return false; }
    bool allowSelectMultiple() const { return allowSelectMultiple_; }
    const std::vector<std::string>& userScope() const { return userScope_; }
    const std::vector<std::string>& departmentList() const { return departmentList_; }
    const std::vector<std::string>& groupScope() const { return groupScope_; }
    std::shared_ptr<platform::Button> clickArea() const { return clickArea_; }

    void presentSelectContactVC();
    void updateUI();
    // The picker's answer (users, departments, groups).
    void pickContacts(std::vector<std::string> users, std::vector<std::string> departments,
        std::vector<std::string> groups);
    void pickDepartments(std::vector<std::string> departments);

protected:
    void setUp() override;
    bool allowSelectMultiple_ = false;

private:
    std::vector<std::string> userScope_;
    std::vector<std::string> departmentList_;
    std::vector<std::string> groupScope_;
    std::shared_ptr<platform::Button> clickArea_;
};

class ReviewTableViewCell_departmentSelect : public ReviewTableViewCell_contactSelect {
public:
    static constexpr const char* kPickerTitle = "部门选择";
    bool allowSelectGroup() const override { return true; }
};

class ReviewTableViewCell_org : public ReviewTableViewCell_contactSelect {
public:
    void setDict(const Json& field) override;
    bool allowSelectGroup() const override { return true; }
};

class ReviewTableViewCell_scopeList : public ReviewTableViewCell_org {
public:
    static constexpr const char* kNote = " (被通知可以看到详情)";
    void renderUI() override;
    // The title with its bracketed note in grey; a note is added when the
    // title has none.
    static platform::AttributedString changeNSString(const std::string& title, const platform::Font& font,
        platform::Color color);
};
