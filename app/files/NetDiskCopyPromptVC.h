#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class ImageView;
class Label;
}

// The name-conflict prompt of a copy or move: the items of the same names in
// the target folder are kept beside the new ones ("option" 1) or replaced by
// them ("option" 2), one decision for every conflicting item; the prompt
// sends it itself. Its view is shown centred over a dimmed window. Main
// thread.
class NetDiskCopyPromptVC : public platform::ViewController {
public:
    static constexpr const char* kKeepTitle = "保留两者";
    static constexpr const char* kReplaceTitle = "替换";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kKeep = "1";
    static constexpr const char* kReplace = "2";

    void viewDidLoad() override;

    bool bMoving = false;
    std::function<void()> onSuccess;
    const Json& duplicateDict() const { return duplicateDict_; }
    void setDuplicateDict(Json dict);

    void onKeep() { decide(kKeep); }
    void onReplace() { decide(kReplace); }
    void onCancel();

    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> newNameLabel;
    std::shared_ptr<platform::Label> newTimeLabel;
    std::shared_ptr<platform::Label> newSizeLabel;
    std::shared_ptr<platform::Label> actionLabel;
    std::shared_ptr<platform::ImageView> newIconView;
    std::shared_ptr<platform::Label> existNameLabel;
    std::shared_ptr<platform::Label> existTimeLabel;
    std::shared_ptr<platform::Label> existSizeLabel;
    std::shared_ptr<platform::ImageView> existIconView;

private:
    void fill();
    void decide(const char* option);

    Json duplicateDict_ = Json::object();
};
