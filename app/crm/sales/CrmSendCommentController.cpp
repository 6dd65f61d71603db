/*
 * Builds and runs the composer of a follow-up on a customer or an opportunity, on top of an editor
 * that supplies the text view, the attachment grid and the upload. viewDidLoad moves the editor's
 * text view and grid into a bordered box, and each height change is passed on to the grid, the box
 * and the scroll content. save takes the sending_ flag, which is given back by a notification or
 * by endSending; blockRuns_ tells the upload callback whether the success block ran. The object
 * must be owned by a shared_ptr, since several methods call sharedFromThis.
 */
#include "crm/sales/CrmSendCommentController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmOpportunity.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"

namespace {

// The screen was drawn at this width; its boxes stretch with the screen.
constexpr double kSendCommentDesignWidth = 320;
constexpr double kSendCommentHeaderTop = 10;
constexpr double kSendCommentHeaderHeight = 44;
// 64: the header's top of 10, its height of 44 and a gap of 10.
constexpr double kSendCommentBoxTop = kSendCommentHeaderTop + kSendCommentHeaderHeight + 10;
constexpr double kSendCommentTextX = 17;
constexpr double kSendCommentTextWidth = 288;
constexpr double kSendCommentTextHeight = 115;
constexpr double kSendCommentGridX = 8;

platform::Color sendCommentBorderColor() { return platform::Color::rgb(228, 228, 228); }

// Where the caret after the selection stands inside the text view.
platform::Rect sendCommentCaretRect(const platform::TextView& field)
{
    const platform::EdgeInsets inset = field.textContainerInset();
    // At least 1, so that a text view not yet laid out never gives a zero or negative wrapping
    // width.
    const double inner = std::max(1.0, field.bounds().size.width - inset.left - inset.right);
    const platform::TextRange selection = field.selectedRange();
    // The text up to the end of the selection, counted in UTF-16 units like the selection itself.
    const std::string before = platform::utf16Substr(field.text(), 0, selection.location + selection.length);
    const double line = std::ceil(field.font().lineHeight());
    const double height = before.empty() ? line
                                         : platform::measureText(before, field.font(), inner, 0,
                                               platform::LineBreakMode::WordWrap).height;
    // The last line of the measured text is the caret's line: with 18 pt lines, three lines before
    // the caret and a top inset of 8, y is 8 + 54 - 18 = 44. x is just the left inset, so the
    // rectangle marks the line and not the column.
    return { inset.left, inset.top + std::max(0.0, height - line), 2, line };
}

} // namespace

CrmSendCommentController::CrmSendCommentController() = default;

CrmSendCommentController::~CrmSendCommentController()
{
    // The address of sending_ is the observer's key, the same one viewDidLoad registers with, and
    // it must not stay registered once the object is gone.
    platform::NotificationCenter::defaultCenter().removeObserver(&sending_);
}

void CrmSendCommentController::setCustomer(std::shared_ptr<CrmCustomer> customer)
{
    customer_ = std::move(customer);
    // Before the view is loaded the value is only kept; viewDidLoad shows it later.
    if (isViewLoaded())
        setupView();
}

void CrmSendCommentController::setOpportunity(std::shared_ptr<CrmOpportunity> opportunity)
{
    opportunity_ = std::move(opportunity);
    if (isViewLoaded())
        setupView();
}

void CrmSendCommentController::setSuccessBlock(std::function<void()> block)
{
    if (!block) {
        QZGetTextAndFileAndPhotoViewController::setSuccessBlock(nullptr);
        return;
    }
    // The block is stored in this same object, so a strong pointer in it would keep the composer
    // alive for good.
    std::weak_ptr<CrmSendCommentController> weak
        = std::static_pointer_cast<CrmSendCommentController>(sharedFromThis());
    QZGetTextAndFileAndPhotoViewController::setSuccessBlock([weak, block] {
        // Counted before the caller's block runs, and the block runs even when the composer is
        // gone.
        if (auto composer = weak.lock())
            ++composer->blockRuns_;
        block();
    });
}

Json CrmSendCommentController::followUpBody()
{
    std::vector<std::string> fileIds;
    for (const auto& entry : fileIDList())
        fileIds.push_back(jsonStringAtPath(entry, "id"));
    // One image or one file is enough without text. With nothing at all the user is told, the
    // notification clears sending_, and the null result means there is no body to send.
    if (isWhitespaceAndNewlines(myText()) && imageIDList().empty() && fileIds.empty()) {
        AlertBox::showMessage(kNoContentMessage, 2);
        platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
        return nullptr;
    }
    return CrmComment::writeBody(myText(), imageUrlList(), fileIds);
}

// --- Screen ---

void CrmSendCommentController::viewDidLoad()
{
    QZGetTextAndFileAndPhotoViewController::viewDidLoad();
    // The base class's viewDidLoad has to come first, as buildInterface takes over views that the
    // base class supplies.
    buildInterface();
    setupView();
    // A send ends when the block gives the send button back.
    std::weak_ptr<CrmSendCommentController> weak
        = std::static_pointer_cast<CrmSendCommentController>(sharedFromThis());
    platform::NotificationCenter::defaultCenter().addObserver(&sending_, kSetQZGetTextViewControllerEnabledNotification,
        [weak](const platform::Notification&) {
            if (auto composer = weak.lock())
                composer->sending_ = false;
        });
    _changeInputHeightIsNeedChangeOffset(false);
}

void CrmSendCommentController::buildInterface()
{
    auto scroll = scrollView();
    auto field = myTextView();
    auto grid = fileAndPhotoListView();
    // With one of the three missing nothing is built, and the later steps check for the absent
    // views themselves.
    if (!scroll || !field || !grid)
        return;
    const double width = scroll->bounds().size.width;

    // Drawn at the design width, then stretched to the screen as a loaded
    // layout is.
    auto header = std::make_shared<platform::View>(platform::Rect(0, kSendCommentHeaderTop, kSendCommentDesignWidth, kSendCommentHeaderHeight));
    header->setBackgroundColor(platform::Color::whiteColor());
    header->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    auto caption = std::make_shared<platform::Label>(platform::Rect(kSendCommentTextX, 0, 40, kSendCommentHeaderHeight));
    caption->setFont(platform::Font::systemFont(15));
    caption->setTextColor(platform::Color::rgb(153, 153, 153));
    caption->setText(kCustomerCaption);
    header->addSubview(caption);
    auto title = std::make_shared<platform::Label>(
        platform::Rect(kSendCommentTextX + 48, 0, kSendCommentDesignWidth - kSendCommentTextX - 48 - 15, kSendCommentHeaderHeight));
    title->setFont(platform::Font::systemFont(15));
    title->setTextColor(platform::Color::rgb(51, 51, 51));
    title->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    header->addSubview(title);
    scroll->addSubview(header);

    auto box = std::make_shared<platform::View>(platform::Rect(0, kSendCommentBoxTop, kSendCommentDesignWidth, kMinBoxHeight));
    box->setBackgroundColor(platform::Color::whiteColor());
    box->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    // The text view changes its parent, so the frame below is in the box's coordinates.
    field->removeFromSuperview();
    field->setFrame({ kSendCommentTextX, 0, kSendCommentTextWidth, kSendCommentTextHeight });
    box->addSubview(field);
    grid->removeFromSuperview();
    grid->setFrame({ kSendCommentGridX, kSendCommentTextHeight, kSendCommentDesignWidth - 2 * kSendCommentGridX, 0 });
    grid->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    box->addSubview(grid);
    scroll->addSubview(box);

    nameView_ = header;
    nameLabel_ = caption;
    name_ = title;
    textAndFilesView_ = box;
    // Run while the box still has the design width, the condition under which setupView places the
    // text view.
    setupView();
    // The real width comes last, because the children marked flexible stretch from their design
    // frames: the title, 240 wide at 320, becomes 295 at 375.
    header->setFrame({ 0, kSendCommentHeaderTop, width, kSendCommentHeaderHeight });
    box->setFrame({ 0, kSendCommentBoxTop, width, kMinBoxHeight });
}

void CrmSendCommentController::setupView()
{
    auto header = nameView();
    auto box = textAndFilesView();
    if (header) {
        header->setBorderWidth(1);
        header->setBorderColor(sendCommentBorderColor());
    }
    if (box) {
        box->setBorderWidth(1);
        box->setBorderColor(sendCommentBorderColor());
    }
    // On a screen of another width this holds just during buildInterface; later calls leave the
    // text view's frame alone.
    if (auto field = myTextView(); field && box && field->superview() == box
        && box->bounds().size.width == kSendCommentDesignWidth)
        field->setFrame({ kSendCommentTextX, 0, kSendCommentTextWidth, kSendCommentTextHeight });
    auto caption = nameLabel();
    auto title = name();
    if (!caption || !title)
        return;
    // A customer wins when both are set; with neither, caption and title stay as they are.
    if (customer_) {
        caption->setText(kCustomerCaption);
        title->setText(customer_->name());
    } else if (opportunity_) {
        caption->setText(kOpportunityCaption);
        title->setText(opportunity_->name());
    }
}

// --- Sending ---

void CrmSendCommentController::save()
{
    // A second tap during a send does nothing. The flag is taken after checkContent, so refused
    // content does not lock the button.
    if (sending_)
        return;
    if (!checkContent())
        return;
    sending_ = true;
    QZGetTextAndFileAndPhotoViewController::save();
}

void CrmSendCommentController::postImagesDataWithSuccessBlock(std::function<void(bool success)> completion)
{
    std::weak_ptr<CrmSendCommentController> weak
        = std::static_pointer_cast<CrmSendCommentController>(sharedFromThis());
    QZGetTextAndFileAndPhotoViewController::postImagesDataWithSuccessBlock([weak, completion](bool success) {
        auto composer = weak.lock();
        if (!composer)
            return;
        // Read before completion, which may run the success block. If the count goes from 3 to 4,
        // the block has started and the flag stays until the notification; if it is still 3, the
        // send is ended here.
        const std::size_t runs = composer->blockRuns_;
        completion(success);
        // The upload failed, or the editor's send step stopped before the
        // block (its 0.5 s guard, or content gone meanwhile): nobody else
        // will give the send button back.
        if (!success || composer->blockRuns_ == runs)
            composer->endSending();
    });
}

void CrmSendCommentController::endSending()
{
    sending_ = false;
    setRightBarButtonItemEnabled();
}

// --- Text ---

void CrmSendCommentController::textViewDidChange(platform::TextView& textView)
{
    QZGetTextAndFileAndPhotoViewController::textViewDidChange(textView);
    limitText(textView);
}

void CrmSendCommentController::limitText(platform::TextView& textView)
{
    // A pinyin being composed is no text yet: cut once it is confirmed.
    if (textView.hasMarkedText() || platform::utf16Length(textView.text()) <= kMaxCommentLength)
        return;
    textView.setText(platform::utf16Substr(textView.text(), 0, kMaxCommentLength));
    char message[64];
    // In UTF-8 the fixed text takes 21 bytes, which leaves ample room for the digits of an int.
    std::snprintf(message, sizeof message, "跟进记录最多%d字", static_cast<int>(kMaxCommentLength));
    AlertBox::showMessage(message, 2);
}

void CrmSendCommentController::_changeInputHeightIsNeedChangeOffset(bool)
{
    auto field = myTextView();
    auto grid = fileAndPhotoListView();
    auto box = textAndFilesView();
    auto scroll = scrollView();
    if (!field || !grid || !box || !scroll)
        return;
    platform::Rect frame = field->frame();
    // The heights are worked out from the top down, each from the one before. A text view 200 high
    // at y 0 puts a 90 high grid at 200; the box becomes 290 unless its minimum is larger, and the
    // content ends at 64 + 290 = 354.
    frame.size.height = std::max(kMinTextViewHeight, field->sizeThatFits({ frame.size.width, 1e6 }).height);
    field->setFrame(frame);

    // Reloaded before contentHeight is asked, so that the height belongs to the current
    // attachments.
    grid->reloadData();
    platform::Rect gridFrame = grid->frame();
    gridFrame.origin.y = frame.origin.y + frame.size.height;
    gridFrame.size.height = grid->contentHeight();
    grid->setFrame(gridFrame);

    platform::Rect boxFrame = box->frame();
    boxFrame.size.height = std::max(kMinBoxHeight, gridFrame.origin.y + gridFrame.size.height);
    box->setFrame(boxFrame);
    scroll->setContentSize({ view()->bounds().size.width, boxFrame.origin.y + boxFrame.size.height });

    // Done last, when the content size already includes the new line; the caret is converted from
    // the text view's coordinates to the scroll view's.
    scroll->scrollRectToVisible(field->convertRect(sendCommentCaretRect(*field), scroll.get()), false);
}
