#pragma once
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class Label;
class LayoutConstraint;
}

// Takes over a view with the notice that this version of the app is too old
// for the feature and a button that opens the download of the new version.
// It stays until its container goes; what the container held before is gone
// for good. Main thread only.
class QRBLowVersionView : public platform::View {
public:
    static constexpr const char* kDefaultContent = "当前版本过低，需要升级到最新版本后才能使用该功能";
    static constexpr const char* kUpdateButtonTitle = "立即升级";

    // Nothing (and no overlay) without a view.
    static std::shared_ptr<QRBLowVersionView> showInView(const std::shared_ptr<platform::View>& view);
    static std::shared_ptr<QRBLowVersionView> showInView(const std::shared_ptr<platform::View>& view,
        const std::string& message);

    QRBLowVersionView();
    ~QRBLowVersionView() override;

    const std::string& content() const { return content_; }
    void setContent(const std::string& content);
    // Opens the download address of the new version.
    void update();

    // Empties the container, then fills it edge to edge with the overlay.
    void updateContent();
    void applyNewConstraints();
    // Top, left, right and bottom equal to the container's; none without one.
    std::vector<std::shared_ptr<platform::LayoutConstraint>> buildConstraints2SuperView();

    void awakeFromNib();
    void layoutSubviews() override;

    std::shared_ptr<platform::Label> contentLabel() const { return contentLabel_.lock(); }
    void setContentLabel(const std::shared_ptr<platform::Label>& label) { contentLabel_ = label; }
    std::shared_ptr<platform::Button> updateButton() const { return updateButton_.lock(); }
    void setUpdateButton(const std::shared_ptr<platform::Button>& button) { updateButton_ = button; }
    std::shared_ptr<platform::View> containerView() const { return containerView_.lock(); }
    void setContainerView(const std::shared_ptr<platform::View>& view) { containerView_ = view; }
    const std::vector<std::shared_ptr<platform::LayoutConstraint>>& constraints2SuperView() const
    {
        return constraints2SuperView_;
    }
    void setConstraints2SuperView(std::vector<std::shared_ptr<platform::LayoutConstraint>> constraints)
    {
        constraints2SuperView_ = std::move(constraints);
    }

private:
    static void registerInterface();

    std::string content_;
    std::weak_ptr<platform::Label> contentLabel_;
    std::weak_ptr<platform::Button> updateButton_;
    std::vector<std::shared_ptr<platform::LayoutConstraint>> constraints2SuperView_;
    std::weak_ptr<platform::View> containerView_;
};
