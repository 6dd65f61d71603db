#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

class QRBTask;
namespace platform {
class Button;
class Label;
class ViewController;
}

// The bar under a task's details: how many people liked it, the like toggle
// and, on the count, the sheet of who liked it. It keeps no like state of
// its own: the count and the picture are read again from the task after
// every setTask and every toggle the project client confirmed. Main thread.
class QZWorkDetailLikeView : public platform::View {
public:
    static constexpr const char* kInterfaceName = "QZWorkDetailLikeView";
    static constexpr double kHeight = 44;
    static constexpr const char* kLiked = "已赞！";
    static constexpr const char* kUnliked = "已取消赞！";

    // The bar as its interface file builds it.
    static std::shared_ptr<QZWorkDetailLikeView> viewFromNib();

    void setTask(std::shared_ptr<QRBTask> task);
    const std::shared_ptr<QRBTask>& task() const { return task_; }
    bool isQRBTask = false;
    std::weak_ptr<platform::ViewController> masterViewController;

    // The task's likers' ids.
    std::vector<std::string> likeList() const;
    void updateUI();
    void updateTitleLabel();
    void updateLikeButton();

    // --- Actions ---
    void onLikeButtonClick();
    void showLikeList();

    std::shared_ptr<platform::Button> likeButton() const { return likeButton_; }
    std::shared_ptr<platform::Label> likeCountLabel() const { return likeCountLabel_; }
    // The name of the picture the toggle shows.
    const std::string& likeImageName() const { return likeImageName_; }

    explicit QZWorkDetailLikeView(platform::Rect frame);
    void layoutSubviews() override;

private:
    void build();

    std::shared_ptr<QRBTask> task_;
    std::shared_ptr<platform::Button> likeButton_;
    std::shared_ptr<platform::Label> likeCountLabel_;
    std::string likeImageName_;
};
