/*
 * Rotates a list of texts through a content view, with a matching position number in a second
 * view. setTextList applies the list on the main thread, startAnimatingWithDelay starts the loop,
 * and doAnimation shows one text. When its slide ends, the completion block schedules the next
 * doAnimation or stops, so the pause is counted from the end of a slide.
 */
#include "SDK/customViews/TextScrolling/TextScrollingViewDelegator.h"

#include "SDK/customViews/TextScrolling/QZTextScrollingView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"

void TextScrollingViewDelegator::setTextList(std::vector<std::string> textList)
{
    if (platform::RunLoop::isMainThread()) {
        actuallySetTextList(textList);
        return;
    }
    auto self = shared_from_this();
    // The sync call returns only once the block has run, so the reference to textList stays valid;
    // on the main thread it would wait for itself, hence the direct call above.
    platform::DispatchQueue::main().sync([self, &textList] { self->actuallySetTextList(textList); });
}

void TextScrollingViewDelegator::actuallySetTextList(const std::vector<std::string>& textList)
{
    if (textIndex_ >= std::int64_t(textList.size()))
        textIndex_ = 0;
    textList_ = textList;
    if (!textList_.empty() && countLabel_)
        countLabel_->setText("/" + std::to_string(textList_.size()));
}

void TextScrollingViewDelegator::startAnimatingWithDelay(bool delay)
{
    shouldContinueAnimate_ = true;
    if (animating_)
        return;
    animating_ = true;
    continueAnimationWithDelay(delay);
}

void TextScrollingViewDelegator::stopAnimating()
{
    textIndex_ = 0;
    shouldContinueAnimate_ = false;
    animating_ = false;
    platform::RunLoop::main().cancel(platform::timerKey(this, "doAnimation"));
}

void TextScrollingViewDelegator::continueAnimationWithDelay(bool delay)
{
    if (!shouldContinueAnimate_)
        return;
    auto self = shared_from_this();
    platform::RunLoop::main().schedule(platform::timerKey(this, "doAnimation"), delay ? kStepDelaySeconds : 0,
        [self] { self->doAnimation(); });
}

void TextScrollingViewDelegator::doAnimation()
{
    // The number is read before popNextLine moves textIndex_ on, so it matches the line shown.
    if (indexScrollingView_)
        indexScrollingView_->setNextLine(std::to_string(textIndex_ + 1));
    const std::string line = popNextLine();
    if (!contentScrollingView_)
        return;
    std::weak_ptr<TextScrollingViewDelegator> weakSelf = shared_from_this();
    contentScrollingView_->setNextLine(line, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (self->textList_.size() > 1)
            self->continueAnimationWithDelay(true);
        else
            self->stopAnimating();
    });
}

std::string TextScrollingViewDelegator::popNextLine()
{
    const auto count = std::int64_t(textList_.size());
    if (textIndex_ >= count)
        textIndex_ = 0;
    std::string line = count > 0 ? textList_[std::size_t(textIndex_)] : std::string();
    ++textIndex_;
    if (textIndex_ >= count)
        textIndex_ = 0;
    return line;
}

std::int64_t TextScrollingViewDelegator::currentIndex() const
{
    // textIndex_ already points at the next text, so this steps back by one with a wrap: with 3
    // texts and the last on screen, textIndex_ is 0 and the result is (0 + 3 - 1) % 3 = 2.
    const auto count = std::int64_t(textList_.size());
    if (count > 0)
        return (textIndex_ + count - 1) % count;
    return textIndex_ - 1;
}
