#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

// A view bound to a user that shows that user's engine canvas inside
// itself. A user's canvas shows in one place at a time: the canvas view
// refreshed last. Main thread.
class QRBVchatCanvasView : public platform::View {
public:
    explicit QRBVchatCanvasView(platform::Rect frame = {}) : View(frame) { }
    const std::string& userId() const { return userId_; }
    // Nothing stands for the signed-in user.
    void setUserId(const std::optional<std::string>& userId);
    void setupForLocalUser() { setUserId(std::nullopt); }
    void refreshCanvasView();
    std::shared_ptr<platform::View> realCanvasView() const { return realCanvasView_; }
    void layoutSubviews() override;

private:
    std::string userId_;
    std::shared_ptr<platform::View> realCanvasView_;
};
