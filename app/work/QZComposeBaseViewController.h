#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/customViews/attachments/FileAndPhotoListView.h"
#include "SDK/customViews/compose/CustomInputAccessoryView.h"
#include "baseViewController/QZViewController.h"
#include "files/FileItems.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

class Contact;
class CrmCustomer;
class OAPreviewImagesManager;
class QRBMetaImage;
class VoteModel;
namespace platform {
class Label;
class ScrollView;
class View;
struct Notification;
}

// The screen every work object is written in: title, body, pictures,
// files, a linked customer, one vote, the recipients, mentions and the read
// receipt, the send sequence and drafts. Composers are subclasses that
// answer the hooks: what to check, where to post, their own keys. Main
// thread.
class QZComposeBaseViewController : public QZViewController,
                                    public CustomInputAccessoryViewDelegate,
                                    public FileAndPhotoListViewDataSource,
                                    public FileAndPhotoListViewDelegate,
                                    public platform::TextFieldDelegate,
                                    public platform::TextViewDelegate {
public:
    using ContactList = std::vector<std::shared_ptr<Contact>>;

    static constexpr double kSendTapInterval = 0.5;
    static constexpr double kLayoutDelay = 0.1;
    static constexpr double kToolbarHeight = 47;
    static constexpr std::size_t kMaxFiles = 8;
    static constexpr std::size_t kTitleLimit = 100;
    static constexpr const char* kUpdateDraftListNotification = "UpdateDraftListNotification";
    static constexpr const char* kReceiptChangeKey = "receiptChangeKey";
    // Shown when a composer names no path: a send that cannot go anywhere
    // says so, instead of the offline text the message box keeps quiet about.
    static constexpr const char* kNoPathMessage = "发送失败，请稍后重试";

    QZComposeBaseViewController();
    ~QZComposeBaseViewController() override;

    // Whether the vote app is on the workbench: a layout never saved is the
    // default one, which has it; a saved one names it (10) in either list.
    static bool switchOpenVote();
    bool isNeedVote() const { return isNeedVote_; }

    // --- Hooks ---
    virtual std::optional<std::string> checkContent() { return std::nullopt; }
    virtual std::optional<std::string> getPostApi() { return std::nullopt; }
    virtual void buildSpecificJson(Json&) { }
    virtual void buildWorkType(Json&) { }
    virtual bool checkNeedSaveDraft() { return false; }
    virtual std::string getDraftApi() { return "draftBox/create"; }
    virtual std::string getUpDateDraftApi() { return "draftBox/update"; }
    // Composers read their own keys, then call the base.
    virtual void restoreDraft();
    virtual Json extraFileMetaForMetaImage(const QRBMetaImage&) { return nullptr; }
    // The common end of every request of the screen; nothing for success.
    virtual void onSendFinish(const std::optional<std::string>& message);
    virtual void afterKeyBoardShow() { }
    virtual void layoutReviewer();
    virtual void layoutViewer();

    // --- Sending and drafts ---
    void tapSend();
    void backButtonPressed();
    // The leave prompt's buttons for this screen, the cancel button last.
    std::vector<std::string> leavePromptTitles() const;
    void leavePromptChose(const std::string& title);
    void saveOrModifyDraftToServer();
    void deleteDraftWithAler(bool confirm);
    // The shared members in send (0) or draft (1) form.
    Json buildJsonToSend(int composeMode);
    void uploadImagesThenDo(std::function<void(bool succeeded)> done);
    // Forgets the last send tap of every compose screen (tests).
    static void resetSendTapForTesting();

    // --- Choices ---
    void setSelectedFileRecords(std::vector<FileItem> files);
    void setVoteModel(const VoteModel& vote);
    void chooseCustomerEnding(std::vector<std::shared_ptr<CrmCustomer>> customers);
    // A scope choice: users, departments, chat groups.
    void setScope(ContactList users, ContactList departments, ContactList groups);
    // A mention choice; the names go in at the cursor.
    void addAtMembers(const ContactList& users, const ContactList& departments, const ContactList& groups);
    void componentComposeTextByFullname(const std::string& fullname);
    // The visible-scope picker, titled statusTitle.
    void addViewer();
    // The report-to picker, titled "汇报对象" unless a title is given.
    void addReviewer();
    void addReviewerWithTitle(const std::string& title);
    // A report-to choice: users, departments, chat groups, in that order.
    void setReportTo(const ContactList& users, const ContactList& departments, const ContactList& groups);
    // The vote page's choice: attached in place of any other.
    bool editUrl(const VoteModel& vote);
    // The picture preview deleted the picture at the position.
    void succseeBlockShowPhoto(std::size_t index);
    void layoutUI();
    void changeInputHeightIsNeedChangeOffset(bool scroll);
    // Scrolls so that the line ending the text stays above the keyboard.
    void changeInputHeightWithText(const std::string& text);
    void hideKeybord();

    // --- Toolbar ---
    void addImage() override;
    void SelectFile() override;
    void atMember() override;
    void ConnectCRMCustom() override;
    void addVote() override;
    void receiptButtonClick(bool receipt) override;

    // --- Grid ---
    std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type) override;
    std::string imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    std::shared_ptr<platform::Image> defaultImageAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    AttachmentFileItem fileAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    std::shared_ptr<CrmCustomer> customerAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    std::shared_ptr<VoteModel> voteAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    bool isEditableForListView(FileAndPhotoListView&) override { return true; }
    bool didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    bool didDeleteCustomAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    bool didDeleteVoteAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void didTapVoteAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void didTapFileAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void didTapCustomAtIndex(FileAndPhotoListView&, std::int64_t index) override;

    // --- Text ---
    bool textFieldShouldChangeCharacters(platform::TextField&, platform::TextRange range, const std::string& replacement) override;
    bool textViewShouldChangeText(platform::TextView&, platform::TextRange range, const std::string& replacement) override;
    void textViewDidChange(platform::TextView&) override;
    void textViewDidBeginEditing(platform::TextView&) override;
    void textViewDidChangeSelection(platform::TextView&) override;
    void textFieldDidBeginEditing(platform::TextField&) override;
    bool textFieldShouldReturn(platform::TextField&) override;

    // --- Keyboard ---
    void keyboardWillShow(const platform::Notification& notice);
    void keyboardWillHide(const platform::Notification& notice);
    double keyboardHeight() const { return keyboardHeight_; }
    bool hiddenKeyboard() const { return hiddenKeyboard_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- State ---
    const Json& draft() const { return draft_; }
    void setDraft(Json draft) { draft_ = std::move(draft); }
    std::function<void()> OnRefresh;
    std::function<void(const Json& draft)> onDelete;
    const std::vector<std::shared_ptr<QRBMetaImage>>& metaImages() const { return metaImages_; }
    void setMetaImages(std::vector<std::shared_ptr<QRBMetaImage>> images);
    const std::vector<FileItem>& fileList() const { return fileList_; }
    const std::vector<std::shared_ptr<CrmCustomer>>& customers() const { return customers_; }
    const std::vector<VoteModel>& voteList() const { return voteList_; }
    const ContactList& userScopeContacts() const { return userScopeContacts_; }
    const ContactList& departmentListContacts() const { return departmentListContacts_; }
    const ContactList& groupScopeContacts() const { return groupScopeContacts_; }
    const ContactList& groupAndDepartListContacts() const { return groupAndDepartListContacts_; }
    const ContactList& atContacts() const { return atContacts_; }
    const ContactList& reportToContacts() const { return reportToContacts_; }
    std::shared_ptr<platform::Label> addReviewsLabel() const { return addReviewsLabel_; }
    std::shared_ptr<FileAndPhotoListView> fileAndPhotoListView() const { return fileAndPhotoListView_; }
    std::shared_ptr<OAPreviewImagesManager> previewImageManager() const { return previewImageManager_; }
    bool isReceiptRequired() const { return isReceiptRequired_; }
    bool isSending() const { return isSending_; }
    bool sendSuccess() const { return sendSuccess_; }
    std::int64_t inputMode() const { return inputMode_; }
    std::shared_ptr<platform::TextField> titleTextLabel() const { return titleTextLabel_; }
    std::shared_ptr<platform::TextView> composeTextView() const { return composeTextView_; }
    std::shared_ptr<CustomInputAccessoryView> customInputAccessoryView() const { return customInputAccessoryView_; }
    std::shared_ptr<platform::Label> addViewerLabel() const { return addViewerLabel_; }

protected:
    std::shared_ptr<QZComposeBaseViewController> self();
    // The right bar button "发送".
    void addSendButton();
    void setInputMode(std::int64_t mode);
    // Places a view of the composer's own above the content block.
    std::shared_ptr<platform::View> contentView() const { return contentView_; }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    void closeScreen();

    ContactList reportToContacts_;
    ContactList userScopeContacts_;
    ContactList groupScopeContacts_;
    ContactList departmentListContacts_;
    ContactList groupAndDepartListContacts_;
    ContactList atContacts_;
    ContactList atGroupContacts_;
    std::vector<FileItem> fileList_;
    std::vector<std::shared_ptr<CrmCustomer>> customers_;
    std::vector<VoteModel> voteList_;
    std::string selectedType_;
    std::string statusTitle_;
    // The title of the report-to row; a composer that reports to someone
    // sets it, and the row then always shows and opens the picker.
    std::string reportToTitle_;
    bool isCustomTitle_ = false;
    bool isReceiptRequired_ = false;
    bool isNeedReceipt_ = false;
    bool isNeedAT_ = false;
    bool isNeedCrm_ = false;
    bool isNeedVote_ = false;
    bool isSending_ = false;
    bool sendSuccess_ = false;
    bool accessToAlbum_ = false;
    bool shouldStoreUploadImageToCache_ = true;
    // Titles are limited to 100 characters unless a composer lifts it.
    bool limitsTitle_ = true;

private:
    void addWindowCover();
    void removeWindowCover();
    void getKeyboardHeight(const platform::Notification& notice);
    void placeToolbar();
    void stopObservingKeyboard();
    void rememberFocus();

    Json draft_;
    std::int64_t inputMode_ = 63;
    std::vector<std::shared_ptr<QRBMetaImage>> metaImages_;
    std::shared_ptr<platform::ScrollView> scrollView_;
    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::TextField> titleTextLabel_;
    std::shared_ptr<platform::TextView> composeTextView_;
    std::shared_ptr<FileAndPhotoListView> fileAndPhotoListView_;
    std::shared_ptr<platform::Label> addReviewsLabel_;
    std::shared_ptr<platform::Label> addViewerLabel_;
    std::shared_ptr<CustomInputAccessoryView> customInputAccessoryView_;
    std::shared_ptr<platform::View> windowCover_;
    std::shared_ptr<void> addImageManager_;
    std::shared_ptr<OAPreviewImagesManager> previewImageManager_;
    double defaultContentHeight_ = 0;
    double keyboardHeight_ = 0;
    double keyboardDuration_ = 0;
    // How far the toolbar stands above the bottom: the keyboard's height
    // while one that covers the page is up.
    double toolbarLift_ = 0;
    bool hiddenKeyboard_ = true;
};
