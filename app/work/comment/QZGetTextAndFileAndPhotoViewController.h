#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SDK/customViews/attachments/FileAndPhotoListView.h"
#include "SDK/customViews/compose/CustomInputAccessoryView.h"
#include "baseViewController/QZGetTextViewController.h"
#include "contacts/Contact.h"
#include "files/FileItems.h"

class OAAddImagesManager;
class OAPreviewImagesManager;
namespace platform {
class Image;
class ScrollView;
}

// The comment and reply composer: a text with pictures, net-disk files and
// @-mentions, over the one-field editor whose send button and send step it
// keeps. On send it checks the content and uploads the pictures, then runs
// the editor's send step; its owner reads the content and makes the request
// (and posts kSetQZGetTextViewControllerEnabledNotification after a failure).
// Later screens subclass it: the operations below keep their names and roles.
// Main thread.
class QZGetTextAndFileAndPhotoViewController : public QZGetTextViewController,
                                               public FileAndPhotoListViewDataSource,
                                               public FileAndPhotoListViewDelegate,
                                               public CustomInputAccessoryViewDelegate {
public:
    static constexpr std::size_t kMaxFiles = 8;
    static constexpr double kToolbarHeight = 47;
    static constexpr double kMinTextHeight = 115;
    static constexpr double kLayoutDelay = 0.1;
    static constexpr double kDeleteLayoutDelay = 0.2;
    static constexpr const char* kSendFailed = "发送失败";
    static constexpr const char* kAtPickerTitle = "@范围";
    static constexpr const char* kNetDiskFilePicker = "netDiskFilePicker";
    static constexpr const char* kFileDisplayViewController = "FileDisplayViewController";
    static constexpr const char* kContactPicker = "QZContactBookViewController";

    QZGetTextAndFileAndPhotoViewController();
    ~QZGetTextAndFileAndPhotoViewController() override;

    // " @A @B ": each name after a blank and an at sign, one blank after the last.
    static std::string atNameForContacts(const Contact::List& contacts);

    // --- Content the owner reads ---
    const std::vector<std::shared_ptr<platform::Image>>& imageList() const { return imageList_; }
    void setImageList(std::vector<std::shared_ptr<platform::Image>> images) { imageList_ = std::move(images); }
    const std::vector<std::string>& imageIDList() const { return imageIDList_; }
    const std::vector<std::string>& imageUrlList() const { return imageUrlList_; }
    const std::vector<FileItem>& fileList() const { return fileList_; }
    void setFileList(std::vector<FileItem> files) { fileList_ = std::move(files); }
    // {"id": file id} per file, in list order.
    Json fileIDList() const;
    const Contact::List& atUsersAndGroups() const { return atUsersAndGroups_; }
    // What an editor opened on earlier content mentions; an @-pick replaces it.
    void setAtUsersAndGroups(Contact::List contacts) { atUsersAndGroups_ = std::move(contacts); }
    Contact::List atUsers() const;
    Contact::List atGroups() const;
    std::int64_t customIAVmodes() const { return customIAVmodes_; }
    void setCustomIAVmodes(std::int64_t modes) { customIAVmodes_ = modes; }

    // --- Screen ---
    // Lays the screen out again after text or attachments changed from
    // outside; callable from any thread.
    void layoutUI();
    void updateUIandContent() { layoutUI(); }
    void removeHintTextIfNeeded();
    // Uploads the pictures (the longer side of one above 1500 on both
    // sides scaled to 1500) and reports once.
    virtual void postImagesDataWithSuccessBlock(std::function<void(bool success)> completion);

    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_.lock(); }
    std::shared_ptr<FileAndPhotoListView> fileAndPhotoListView() const { return fileAndPhotoListView_.lock(); }
    std::shared_ptr<CustomInputAccessoryView> bottomToolbar() const { return inputAccessoryView_; }
    std::shared_ptr<CustomInputAccessoryView> customInputAccessoryView();

    // --- Toolbar ---
    void addImage() override;
    void SelectFile() override;
    void atMember() override;

    // --- Attachment grid ---
    std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType section) override;
    std::shared_ptr<platform::Image> defaultImageAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    AttachmentFileItem fileAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    bool isEditableForListView(FileAndPhotoListView&) override { return true; }
    void didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void didTapFileAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    bool didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t index) override;

    // --- The editor's ---
    void save() override;
    bool checkContent() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void textViewDidChange(platform::TextView& textView) override;
    void textViewDidChangeSelection(platform::TextView&) override { }

protected:
    // For composers opened on content already uploaded.
    void setImageIDList(std::vector<std::string> ids) { imageIDList_ = std::move(ids); }
    void setImageUrlList(std::vector<std::string> urls) { imageUrlList_ = std::move(urls); }
    // The scroll view makes room for the keyboard while it shows, and for the
    // bottom toolbar otherwise; the toolbar gives way to the keyboard's strip.
    void keyboardWillShow(const platform::Notification& notice) override;
    void keyboardWillHide(const platform::Notification& notice) override;
    // Coalesced: a pending layout of the same kind is replaced by this one,
    // 0.1 s later.
    void changeInputHeightIsNeedChangeOffset(bool scroll);
    virtual void _changeInputHeightIsNeedChangeOffset(bool scroll);

private:
    std::shared_ptr<QZGetTextAndFileAndPhotoViewController> self();
    std::string layoutKey(bool scroll) const;
    void showBottomToolbar(bool shown);

    std::vector<std::shared_ptr<platform::Image>> imageList_;
    std::vector<std::string> imageIDList_;
    std::vector<std::string> imageUrlList_;
    std::vector<FileItem> fileList_;
    Contact::List atUsersAndGroups_;
    std::int64_t customIAVmodes_ = kComposeToolbarPhoto | kComposeToolbarFile;
    std::weak_ptr<platform::ScrollView> scrollView_;
    std::weak_ptr<FileAndPhotoListView> fileAndPhotoListView_;
    std::shared_ptr<CustomInputAccessoryView> inputAccessoryView_;
    std::shared_ptr<CustomInputAccessoryView> customInputAccessoryView_;
    std::shared_ptr<OAPreviewImagesManager> previewImageManager_;
    std::shared_ptr<OAAddImagesManager> addImageManager_;
};
