/*
 * Builds the view tree of a file bubble in code and fills it from a file record. The builder is
 * registered under the view's interface name and hands out a ChatDocView whose icon, labels and
 * download mark are already placed. setDocument then writes into those subviews, and a later call
 * with another file replaces the texts and images.
 */
#include "chat/ChatDocView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "files/WorkFile.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<platform::Responder> buildChatDocView(platform::Responder*)
{
    auto view = std::make_shared<ChatDocView>();
    view->setFrame({ 0, 0, ChatDocView::kWidth, ChatDocView::kHeight });
    view->fileIconView = std::make_shared<platform::ImageView>(platform::Rect { 12, 13, 40, 48 });
    view->addSubview(view->fileIconView);
    // The width 220 - 74 = 146 makes the name end at 62 + 146 = 208, the same right edge as the
    // download mark, which runs from 192 to 208.
    view->filenameLabel = std::make_shared<platform::Label>(platform::Rect { 62, 12, ChatDocView::kWidth - 74, 34 });
    view->filenameLabel->setFont(platform::Font::systemFont(14));
    view->filenameLabel->setNumberOfLines(2);
    view->addSubview(view->filenameLabel);
    view->filesizeLabel = std::make_shared<platform::Label>(platform::Rect { 62, 48, 100, 16 });
    view->filesizeLabel->setFont(platform::Font::systemFont(12));
    view->filesizeLabel->setTextColor(platform::Color::rgb(153, 153, 153));
    view->addSubview(view->filesizeLabel);
    view->iconDownload = std::make_shared<platform::ImageView>(platform::Rect { ChatDocView::kWidth - 28, 48, 16, 16 });
    view->addSubview(view->iconDownload);
    return view;
}

// The type icons WorkFile names, asked for by their literal names.
std::shared_ptr<platform::Image> chatDocTypeIcon(const std::string& name)
{
    if (name == "doc.png") return bundleImage("doc.png");
    if (name == "xls.png") return bundleImage("xls.png");
    if (name == "pdf.png") return bundleImage("pdf.png");
    if (name == "photo.png") return bundleImage("photo.png");
    if (name == "ppt.png") return bundleImage("ppt.png");
    if (name == "rtf.png") return bundleImage("rtf.png");
    if (name == "zip.png") return bundleImage("zip.png");
    if (name == "rar.png") return bundleImage("rar.png");
    if (name == "txt.png") return bundleImage("txt.png");
    if (name == "pages.png") return bundleImage("pages.png");
    if (name == "numbers.png") return bundleImage("numbers.png");
    if (name == "keynote.png") return bundleImage("keynote.png");
    if (name == "oafolder.png") return bundleImage("oafolder.png");
    // An empty or unlisted name ends here.
    return bundleImage("unknown.png");
}

} // namespace

ChatDocView::ChatDocView() = default;

void ChatDocView::registerInterface()
{
    // The check lets registration run repeatedly with one builder per name.
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildChatDocView);
}

void ChatDocView::setDocument(const std::shared_ptr<WorkFile>& file)
{
    // The record is kept and the corners rounded for null too; the steps after the check need a
    // file.
    file_ = file;
    setCornerRadius(6);
    if (!file)
        return;
    if (fileIconView)
        fileIconView->setImage(chatDocTypeIcon(WorkFile::getIconFilePath(*file)));
    if (filenameLabel)
        filenameLabel->setText(file->name());
    if (filesizeLabel)
        filesizeLabel->setText(fileSizeText(file->length()));
    // The cache is asked at this moment, so a download that ends later shows after the next
    // setDocument.
    if (iconDownload)
        iconDownload->setImage(file->hasCached() ? bundleImage("im_file_downloaded.png") : bundleImage("im_file_download.png"));
}
