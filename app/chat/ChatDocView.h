#pragma once
#include <memory>

#include "platform/ui/View.h"

class WorkFile;
namespace platform {
class ImageView;
class Label;
}

// The content of a file bubble: type icon, name, size and whether the file
// is already in the local file cache. Loaded from its interface file.
class ChatDocView : public platform::View {
public:
    static constexpr const char* kNibName = "ChatDocView";
    // The interface file's size.
    static constexpr double kWidth = 220;
    static constexpr double kHeight = 74;

    ChatDocView();
    static void registerInterface();

    void setDocument(const std::shared_ptr<WorkFile>& file);
    const std::shared_ptr<WorkFile>& file() const { return file_; }

    std::shared_ptr<platform::Label> filenameLabel;
    std::shared_ptr<platform::Label> filesizeLabel;
    std::shared_ptr<platform::ImageView> fileIconView;
    std::shared_ptr<platform::ImageView> iconDownload;

private:
    std::shared_ptr<WorkFile> file_;
};
