#pragma once
#include "platform/graphics/Image.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
class ImageView;
class Label;
class View;
}

// A row of the department chooser: a check box (multiple choice), the
// level mark and the name, indented by the department's depth.
class QZSelectDepartCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "QZSelectDepartCell";
    static constexpr double kIndentPerLevel = 20;
    static void registerInterface();
    QZSelectDepartCell();

    // The tree's name: four U+0001 per level, then the name.
    void setName(const std::string& indentedName);
    void enableSelect(bool selected);
    void showSelectBox(bool shown);
    void onChangeSel();
    // Index of the first character that is not U+0001 (the length when none).
    static std::size_t findFirstNospaceCharIndex(const std::string& text);
    static std::shared_ptr<platform::Image> findLevelImage(std::size_t level);

    std::function<void()> onClickSel;
    int level() const { return level_; }
    bool isSelectBoxShown() const;
    bool isTicked() const { return ticked_; }
    const std::shared_ptr<platform::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::ImageView>& levelIcon() const { return levelIcon_; }
    const std::shared_ptr<platform::Button>& selectBtn() const { return selectBtn_; }

private:
    std::shared_ptr<platform::Button> selectBtn_;
    std::shared_ptr<platform::ImageView> levelIcon_;
    std::shared_ptr<platform::View> detailParentView_;
    std::shared_ptr<platform::Label> nameLabel_;
    double originalPos_ = 0;
    int level_ = 0;
    bool ticked_ = false;
};
