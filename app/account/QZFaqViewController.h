/*
 * Declares the help screen with its fixed texts, page path and message duration, which the
 * implementation reads from here.
 */
#pragma once
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace platform {
class WebView;
}

// The service's help page, and written feedback from the user. Main thread.
class QZFaqViewController : public platform::ViewController {
public:
    static constexpr const char* kNibName = "QZFaqViewController";
    static constexpr const char* kTitle = "帮助与反馈";
    static constexpr const char* kFeedbackTitle = "反馈";
    static constexpr const char* kBackTitle = "返回";
    static constexpr const char* kSentMessage = "意见反馈发送成功";
    static constexpr const char* kHelpPath = "h5/faq/index.html";
    static constexpr double kMessageSeconds = 2;

    QZFaqViewController();
    ~QZFaqViewController() override;

    void viewDidLoad() override;

    void viewBack();
    void sendRecommand();

    // Filled in by the registered builder; it has to be set before viewDidLoad, which loads the
    // page into it.
    std::shared_ptr<platform::WebView> webView;

    static void registerInterface();
};
