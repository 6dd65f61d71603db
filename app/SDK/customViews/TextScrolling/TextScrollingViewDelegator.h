#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QZTextScrollingView;
namespace platform {
class Label;
}

// Drives the announcement banner: every 3 s the next title slides in, a
// running number slides beside it and a label shows the total ("/5"), so the
// two read as position/total. A pending step keeps the driver alive until it
// runs. Main thread, except setTextList.
class TextScrollingViewDelegator : public std::enable_shared_from_this<TextScrollingViewDelegator> {
public:
    static constexpr double kStepDelaySeconds = 3;

    TextScrollingViewDelegator() = default;
    TextScrollingViewDelegator(const TextScrollingViewDelegator&) = delete;
    TextScrollingViewDelegator& operator=(const TextScrollingViewDelegator&) = delete;

    // --- Texts and rotation ---
    // From any thread; off the main thread it waits while main applies it.
    void setTextList(std::vector<std::string> textList);
    void actuallySetTextList(const std::vector<std::string>& textList);
    // Nothing changes while already rotating; true waits 3 s first.
    void startAnimatingWithDelay(bool delay);
    void stopAnimating();
    // The position of the text on screen, for a tap on the banner.
    std::int64_t currentIndex() const;

    // --- Steps ---
    void continueAnimationWithDelay(bool delay);
    void doAnimation();
    std::string popNextLine();

    // --- Parts the host builds and hands over ---
    std::shared_ptr<QZTextScrollingView> contentScrollingView() const { return contentScrollingView_; }
    void setContentScrollingView(std::shared_ptr<QZTextScrollingView> view) { contentScrollingView_ = std::move(view); }
    std::shared_ptr<QZTextScrollingView> indexScrollingView() const { return indexScrollingView_; }
    void setIndexScrollingView(std::shared_ptr<QZTextScrollingView> view) { indexScrollingView_ = std::move(view); }
    std::shared_ptr<platform::Label> countLabel() const { return countLabel_; }
    void setCountLabel(std::shared_ptr<platform::Label> label) { countLabel_ = std::move(label); }

    const std::vector<std::string>& textList() const { return textList_; }
    std::int64_t textIndex() const { return textIndex_; }
    void setTextIndex(std::int64_t index) { textIndex_ = index; }
    bool isAnimating() const { return animating_; }
    void setAnimating(bool on) { animating_ = on; }
    bool shouldContinueAnimate() const { return shouldContinueAnimate_; }
    void setShouldContinueAnimate(bool on) { shouldContinueAnimate_ = on; }

private:
    bool animating_ = false;
    bool shouldContinueAnimate_ = false;
    std::shared_ptr<QZTextScrollingView> contentScrollingView_;
    std::shared_ptr<QZTextScrollingView> indexScrollingView_;
    std::shared_ptr<platform::Label> countLabel_;
    std::vector<std::string> textList_;
    std::int64_t textIndex_ = 0;
};
