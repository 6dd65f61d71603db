#include "platform/ui/MessageComposeViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> gComposerAvailable { true };
std::atomic<bool> gComposerCanSend { true };
}

MessageComposeViewController::MessageComposeViewController()
{
    setTitle("新信息");
}

bool MessageComposeViewController::isAvailable() { return gComposerAvailable; }
bool MessageComposeViewController::canSendText() { return gComposerAvailable && gComposerCanSend; }
void MessageComposeViewController::setAvailable(bool available) { gComposerAvailable = available; }
void MessageComposeViewController::setCanSendText(bool can) { gComposerCanSend = can; }

void MessageComposeViewController::reset()
{
    gComposerAvailable = true;
    gComposerCanSend = true;
}

void MessageComposeViewController::loadView()
{
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    root->setBackgroundColor(Color::whiteColor());
    std::string to;
    for (const auto& recipient : recipients_)
        to += (to.empty() ? "" : ", ") + recipient;
    auto toLabel = std::make_shared<Label>(Rect(10, 70, 300, 30));
    toLabel->setText("收件人：" + to);
    root->addSubview(toLabel);
    auto bodyLabel = std::make_shared<Label>(Rect(10, 110, 300, 200));
    bodyLabel->setNumberOfLines(0);
    bodyLabel->setText(body_);
    root->addSubview(bodyLabel);
    setView(root);
}

void MessageComposeViewController::finish(MessageComposeResult result)
{
    if (finished_)
        return;
    finished_ = true;
    if (auto delegate = delegate_.lock())
        delegate->messageComposeDidFinish(*this, result);
}

} // namespace platform
