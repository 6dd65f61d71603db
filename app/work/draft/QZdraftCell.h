#pragma once
#include <memory>

#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
class View;
}

// A row of the draft box: the kind's coloured bar and name, the title and a
// second line that depends on the kind (a post shows its text instead), a
// file mark and the time of the last change. Main thread.
class QZdraftCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "QZdraftCell";
    static constexpr double kRowHeight = 85;

    QZdraftCell();

    void setData(const Json& draft);
    void setDraftType(const Json& draft);
    void setContentAndTitle(const Json& draft);

    std::shared_ptr<platform::View> leftLine() const { return leftLine_; }
    std::shared_ptr<platform::Label> workType() const { return workType_; }
    std::shared_ptr<platform::Label> shareDetail() const { return shareDetail_; }
    std::shared_ptr<platform::Label> title() const { return title_; }
    std::shared_ptr<platform::Label> content() const { return content_; }
    std::shared_ptr<platform::Label> timeLable() const { return timeLable_; }
    std::shared_ptr<platform::ImageView> fileIcon() const { return fileIcon_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::View> leftLine_;
    std::shared_ptr<platform::Label> workType_;
    std::shared_ptr<platform::Label> shareDetail_;
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<platform::Label> content_;
    std::shared_ptr<platform::Label> timeLable_;
    std::shared_ptr<platform::ImageView> fileIcon_;
};
