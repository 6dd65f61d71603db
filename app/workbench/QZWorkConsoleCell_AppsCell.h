#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

class BadgeView;
namespace platform {
class Button;
class GestureRecognizer;
class Image;
class ImageView;
class Label;
class LongPressGestureRecognizer;
}

// What a tile tells its grid: 0 press began, 1 press moved (the point in the
// grid), 2 press ended, 3 mark tapped; 4 press cancelled or failed after it
// began (the grid drops the lifted tile as at a release), 5 tapped.
enum class AppTileEvent { PressBegan = 0, PressMoved = 1, PressEnded = 2, MarkTapped = 3, PressCancelled = 4, Tapped = 5 };

// One tile of an app grid: icon, title, count badge, feature and new marks,
// and in edit mode a delete mark (main grid) or add mark (More grid) grown
// from its centre. It only reports; the grid decides. Main thread.
class QZWorkConsoleCell_AppsCell : public platform::View {
public:
    static constexpr const char* kMoreTitle = "更多";
    static constexpr double kMarkSide = 16;
    static constexpr double kMarkSeconds = 0.3;

    explicit QZWorkConsoleCell_AppsCell(platform::Rect frame = {});
    // Adds the recognizers (they hold the tile weakly).
    void awakeFromNib();

    void setAppIcon(const std::shared_ptr<platform::Image>& icon);
    void setAppTitle(const std::string& title);
    const std::string& appTitle() const { return appTitle_; }
    // "" or "0" hides the badge.
    void setAppBadge(const std::string& text);
    void setAppFeature(bool on);
    void setIsNew(bool on);
    bool isNew() const { return isNew_; }
    void setIsAdd(bool on);
    bool isAdd() const { return isAdd_; }
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }
    void setNeedHighLight(bool on) { needHighLight_ = on; }
    // The More tile never enters edit mode.
    void setAppEdit(bool on);
    bool appEdit() const { return appEdit_; }
    void prepareForReuse();

    std::function<void(AppTileEvent, double, double)> deleteBlock;

    std::shared_ptr<platform::ImageView> iconView() const { return iconView_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<BadgeView> badgeView() const { return badgeView_; }
    std::shared_ptr<platform::ImageView> featureView() const { return featureView_; }
    std::shared_ptr<platform::ImageView> editView() const { return editView_; }
    std::shared_ptr<platform::Button> editButton() const { return editButton_; }
    std::shared_ptr<platform::ImageView> appNewView() const { return appNewView_; }

    void layoutSubviews() override;
    // A finger on the tile highlights it at once (when its entry allows);
    // lifted or taken away without a tap or a press, the highlight goes.
    void touchesBegan(const std::vector<platform::Touch>& touches) override;
    void touchesEnded(const std::vector<platform::Touch>& touches) override;
    void touchesCancelled(const std::vector<platform::Touch>& touches) override;

private:
    // The highlight of a touch that became a tap or a press is the grid's.
    bool gestureTookTouch() const;
    void report(AppTileEvent event, double x = 0, double y = 0);

    std::shared_ptr<platform::ImageView> iconView_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<BadgeView> badgeView_;
    std::shared_ptr<platform::ImageView> featureView_;
    std::shared_ptr<platform::ImageView> editView_;
    std::shared_ptr<platform::Button> editButton_;
    std::shared_ptr<platform::ImageView> appNewView_;
    std::string appTitle_;
    bool appEdit_ = false;
    bool isAdd_ = false;
    bool isNew_ = false;
    bool highlighted_ = false;
    bool needHighLight_ = true;
    bool pressBegan_ = false;
    bool awake_ = false;
    std::weak_ptr<platform::GestureRecognizer> pressRecognizer_;
    std::weak_ptr<platform::GestureRecognizer> tapRecognizer_;
};
