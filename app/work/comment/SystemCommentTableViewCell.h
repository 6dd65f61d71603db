#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class QZComments;
namespace platform {
class ImageView;
class Label;
}

// A log line the server wrote into an object's comment list (a task
// changed, finished or reopened): an icon by its kind, the text on as many
// lines as it needs, and the time. Main thread.
class SystemCommentTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "SystemCommentTableViewCell";
    static constexpr double kLabelTop = 12;

    static std::shared_ptr<SystemCommentTableViewCell> create();
    // The row's height for the entry, measured on one shared row.
    static double heightWithComment(const std::shared_ptr<QZComments>& comment);
    // The icon of a log kind; "" for a kind without one.
    static std::string iconNameForSystemType(std::int32_t systemType);

    // Setting the entry already shown does nothing.
    void setComment(std::shared_ptr<QZComments> comment);
    const std::shared_ptr<QZComments>& comment() const { return comment_; }
    std::shared_ptr<platform::ImageView> taskIcon() const { return taskIcon_; }
    std::shared_ptr<platform::Label> actionLabel() const { return actionLabel_; }
    std::shared_ptr<platform::Label> timeLabel() const { return timeLabel_; }

    SystemCommentTableViewCell();

private:
    void build();

    std::shared_ptr<QZComments> comment_;
    std::shared_ptr<platform::ImageView> taskIcon_;
    std::shared_ptr<platform::Label> actionLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
};
