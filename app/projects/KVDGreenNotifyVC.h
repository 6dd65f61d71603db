#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"
#include "workbench/NotifyCenterVC.h"

class MLSCircleRemoteImageButton;
class NotifyCenterItem;

namespace platform {
class Label;
class View;
}

// A project or team subject in the project module's notifications: who did
// what, when, the subject's title and a dot while it is unread.
class KVDProjectNotifyCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVDProjectNotifyCell";
    static constexpr double kHeight = 66;

    KVDProjectNotifyCell();
    static double heightForData(const NotifyCenterItem&) { return kHeight; }
    void setData(const std::shared_ptr<NotifyCenterItem>& item);
    const std::shared_ptr<NotifyCenterItem>& data() const { return data_; }

    const std::shared_ptr<platform::View>& unreadDot() const { return unreadDot_; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<platform::Label>& subTitleLabel() const { return subTitleLabel_; }
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<NotifyCenterItem> data_;
    std::shared_ptr<platform::View> unreadDot_;
    std::shared_ptr<MLSCircleRemoteImageButton> userIcon_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::Label> subTitleLabel_;
};

// The project module's notifications: the notification centre's list in
// the module's green, its rows drawn as project subjects.
class KVDGreenNotifyVC : public NotifyCenterVC {
public:
    KVDGreenNotifyVC() = default;

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return KVDProjectNotifyCell::kHeight; }
};
