#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "store/LocalCacheViewers.h"
#include "workbench/QZWorkConsoleBaseCell.h"

class QZTextScrollingView;
class TextScrollingViewDelegator;
namespace platform {
class ImageView;
class Label;
}

// The workbench's first card: one 44-point line rotating through the titles
// of the organisation's public announcements every 3 seconds ("n/m" on the
// right); a tap opens the one shown. Shown while there is at least one.
// Main thread.
class QZWorkConsoleCell_announcement : public QZWorkConsoleBaseCell, public MsgNotifyDelegate {
public:
    static constexpr const char* kClassName = "QZWorkConsoleCell_announcement";
    static constexpr const char* kApi = "announcements/public";
    static constexpr double kHeight = 44;
    static constexpr double kReloadDelay = 0.5;

    ~QZWorkConsoleCell_announcement() override;

    void reloadData(bool force) override;
    double cellHeight() override { return rawAnnouncements_.empty() ? 0 : kHeight; }
    void reloadAnnouncementsAndUpdateUI();
    // The server's array in place of the shown one (nothing when deeply equal).
    void didReceiveAnnouncements(const Json& announcements);
    void cellTapped();

    const Json& rawAnnouncements() const { return rawAnnouncements_; }
    std::shared_ptr<TextScrollingViewDelegator> scrollingDelegator() const { return scrollingDelegator_; }
    std::shared_ptr<platform::Label> countLabel() const { return countLabel_; }
    int loads() const { return loads_; }

    void onNotifyCenterChangedWithItems(const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>& items) override;
    void layoutSubviews() override;

protected:
    void internalInit() override;

private:
    void scheduleReload();

    Json rawAnnouncements_ = Json::array();
    std::shared_ptr<QZTextScrollingView> titleScrollingView_;
    std::shared_ptr<QZTextScrollingView> indexLabel_;
    std::shared_ptr<platform::Label> countLabel_;
    std::shared_ptr<platform::ImageView> logo_;
    std::shared_ptr<TextScrollingViewDelegator> scrollingDelegator_;
    std::string reloadKey_;
    int loads_ = 0;
};
