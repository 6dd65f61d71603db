#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"

class CrmCustomer;
class CrmOpportunity;
namespace platform {
class Label;
class View;
}

// The composer of a new follow-up on a customer or an opportunity: the feed's
// comment composer (text, pictures, files) under a header naming the record,
// with the text and attachments in one bordered box and a text limit.
//
// The opener sets exactly one record, the titles ("取消", "新建跟进", "发送")
// and a success block, then presents it. A send checks the content, uploads
// the pictures and runs the block, which reads myText(), imageUrlList(),
// imageIDList() and fileIDList() (or takes followUpBody()), sends the
// follow-up and closes the composer on success with popOrDismissTop; when it
// stops without closing it posts kSetQZGetTextViewControllerEnabledNotification,
// which makes the send button usable again. Until then a further send is
// ignored: one follow-up is in flight at a time. Main thread.
class CrmSendCommentController : public QZGetTextAndFileAndPhotoViewController {
public:
    static constexpr std::size_t kMaxCommentLength = 5000;
    static constexpr const char* kTooLongFormat = "跟进记录最多%d字";
    static constexpr const char* kCustomerCaption = "客户";
    static constexpr const char* kOpportunityCaption = "机会";
    // The opener's refusal of a body with nothing in it.
    static constexpr const char* kNoContentMessage = "请填写内容";
    static constexpr double kMinTextViewHeight = 100;
    static constexpr double kMinBoxHeight = 490;

    CrmSendCommentController();
    ~CrmSendCommentController() override;

    // The record the follow-up is written on: one of the two.
    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    void setCustomer(std::shared_ptr<CrmCustomer> customer);
    const std::shared_ptr<CrmOpportunity>& opportunity() const { return opportunity_; }
    void setOpportunity(std::shared_ptr<CrmOpportunity> opportunity);

    // Runs after the pictures are uploaded (see above). A block set here is
    // known to the composer, so a send the editor's 0.5 s guard swallows
    // leaves the send button usable instead of waiting for a reply that
    // never comes.
    void setSuccessBlock(std::function<void()> block);

    // The follow-up write body of what was sent: type 0, the text, the
    // uploaded pictures' URLs and the files. A body with no text, no uploaded
    // picture and no file shows "请填写内容" for 2 s, makes the send button
    // usable again and gives null.
    Json followUpBody();
    // Whether a send is under way (from the check until the block closes the
    // composer or the send button is made usable again).
    bool isSending() const { return sending_; }

    // --- Views ---
    std::shared_ptr<platform::View> nameView() const { return nameView_.lock(); }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_.lock(); }
    std::shared_ptr<platform::Label> name() const { return name_.lock(); }
    std::shared_ptr<platform::View> textAndFilesView() const { return textAndFilesView_.lock(); }

    // Header and boxes.
    void setupView();

    void viewDidLoad() override;
    void save() override;
    void postImagesDataWithSuccessBlock(std::function<void(bool success)> completion) override;
    void textViewDidChange(platform::TextView& textView) override;

protected:
    // The box scrolls with the page: the keyboard moves nothing.
    void moveTextView(bool) override { }
    void _changeInputHeightIsNeedChangeOffset(bool scroll) override;

private:
    void buildInterface();
    void endSending();
    void limitText(platform::TextView& textView);

    std::shared_ptr<CrmCustomer> customer_;
    std::shared_ptr<CrmOpportunity> opportunity_;
    std::weak_ptr<platform::View> nameView_;
    std::weak_ptr<platform::Label> nameLabel_;
    std::weak_ptr<platform::Label> name_;
    std::weak_ptr<platform::View> textAndFilesView_;
    bool sending_ = false;
    // Counts runs of the success block, to tell a send the guard swallowed.
    std::size_t blockRuns_ = 0;
};
