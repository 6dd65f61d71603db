/*
 * Fills and lays out a row of the approval lists from one record. The base cell writes the filer,
 * title, plain status and update time; the send cell runs that first, then replaces the status and
 * time by the signed-in user's part in the record and adds the attachment icon. Rows are reused,
 * so what one record sets must be set again or cleared for the next. Frames depend on the caption
 * text, which is why filling a row ends by asking for a new layout.
 */
#include "approvals/QZMyAllReviewTableViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/StringDateDisplay.h"
#include "approvals/QZAllReviewModel.h"
#include "approvals/ReviewActionRules.h"
#include "contacts/Contact.h"
#include "contacts/DepartmentNames.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<platform::Label> reviewRowLabel(double size, platform::Color colour)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(colour);
    return label;
}

} // namespace

QZMyAllReviewTableViewCell::QZMyAllReviewTableViewCell(std::string reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
    , titleLabel(reviewRowLabel(16, platform::Color::hex(0x333333)))
    , nameLabel(reviewRowLabel(13, platform::Color::hex(0x666666)))
    , statusLabel(reviewRowLabel(13, reviewStatusBlue()))
    , statustitleLabel(reviewRowLabel(13, platform::Color::hex(0x999999)))
    , dueDateLabel(reviewRowLabel(12, platform::Color::hex(0x999999)))
    , createTimeLabel(reviewRowLabel(12, platform::Color::hex(0x999999)))
    , departmentLabel(reviewRowLabel(12, platform::Color::hex(0x999999)))
    , attachmentIcon(std::make_shared<platform::ImageView>())
{
    // The casts give the labels and the image view one common type, which the braced list needs.
    for (const auto& view : { std::static_pointer_cast<platform::View>(titleLabel), std::static_pointer_cast<platform::View>(nameLabel),
             std::static_pointer_cast<platform::View>(statusLabel), std::static_pointer_cast<platform::View>(statustitleLabel),
             std::static_pointer_cast<platform::View>(dueDateLabel), std::static_pointer_cast<platform::View>(createTimeLabel),
             std::static_pointer_cast<platform::View>(departmentLabel), std::static_pointer_cast<platform::View>(attachmentIcon) })
        contentView()->addSubview(view);
    // Stays hidden in the base cell; the send cell shows it for records with files.
    attachmentIcon->setHidden(true);
}

QZMyAllReviewTableViewCell::~QZMyAllReviewTableViewCell() = default;

void QZMyAllReviewTableViewCell::setReviewObj(std::shared_ptr<QZAllReviewModel> record)
{
    reviewObj_ = std::move(record);
    // A null record is stored, but the labels keep the text they had.
    if (!reviewObj_)
        return;
    const auto& owner = reviewObj_->ownerInfo();
    nameLabel->setText(owner ? owner->fullname() : std::string());
    titleLabel->setText(reviewObj_->title());
    std::string departments;
    std::string job;
    // The directory is asked only with a filer id. Without one, both parts stay empty and the
    // department label reads just "-".
    if (owner && !owner->cid().empty()) {
        auto& directory = QZContactDoc::instance();
        departments = joinDepartmentNames(directory.getUserDepartments(owner->cid()));
        if (auto user = directory.getUserWithId(owner->cid()))
            job = user->jobTitle();
    }
    departmentLabel->setText(departments + "-" + job);
    statusLabel->setText(approvalStatusName(reviewObj_->status()));
    // Despite the label's name, this is the time of the last update in brackets, not a due date.
    dueDateLabel->setText("(" + formatedDateStringStyle8(reviewObj_->lastUpdateTime()) + ")");
    setNeedsLayout();
}

void QZMyAllReviewTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = bounds().width();
    // Title and time share the top line. At a width of 375 the title runs from 15 to 260 and the
    // time from 265 to 360, leaving 15 at the right edge.
    titleLabel->setFrame({ { 15, 10 }, { width - 130, 22 } });
    createTimeLabel->setFrame({ { width - 110, 10 }, { 95, 20 } });
    createTimeLabel->setTextAlignment(platform::TextAlignment::Right);
    nameLabel->setFrame({ { 15, 36 }, { 90, 18 } });
    departmentLabel->setFrame({ { 105, 36 }, { width - 120, 18 } });
    statustitleLabel->setFrame({ { 15, 60 }, { 50, 20 } });
    // Without a caption the status moves left into its place. With one, at a width of 375, the
    // status runs from 65 to 240, exactly where the date begins, so changing one width means
    // changing the other.
    bool caption = !statustitleLabel->text().empty();
    statusLabel->setFrame({ { caption ? 65.0 : 15.0, 60 }, { width - 200, 20 } });
    dueDateLabel->setFrame({ { width - 135, 60 }, { 120, 20 } });
    dueDateLabel->setTextAlignment(platform::TextAlignment::Right);
    attachmentIcon->setFrame({ { width - 36, 36 }, { 16, 16 } });
}

QZMyAllReviewTableViewSendCell::QZMyAllReviewTableViewSendCell(std::string reuseIdentifier)
    : QZMyAllReviewTableViewCell(std::move(reuseIdentifier))
    , bottomSeparatorView(std::make_shared<platform::View>())
{
    bottomSeparatorView->setBackgroundColor(platform::Color::hex(0xE5E5E5));
    contentView()->addSubview(bottomSeparatorView);
}

void QZMyAllReviewTableViewSendCell::setReviewObj(std::shared_ptr<QZAllReviewModel> record)
{
    // The base stores the record and the pointer is moved away here, so the code below reads
    // reviewObj_ and not the parameter.
    QZMyAllReviewTableViewCell::setReviewObj(std::move(record));
    if (!reviewObj_)
        return;
    // Set both ways for each record, or a reused row would keep the icon of an earlier one.
    attachmentIcon->setHidden(reviewObj_->files().empty());
    if (!reviewObj_->files().empty())
        attachmentIcon->setImage(bundleImage(kAttachmentImage));
    createTimeLabel->setText(formatedDateStringStyleForWorkConsole(reviewObj_->lastUpdateTime()));

    const auto me = QZUser::currentUser().userId();
    const auto& owner = reviewObj_->ownerInfo();
    const auto& approver = reviewObj_->approverInfo();
    // The check for an empty user id keeps a signed-out user from matching a record whose filer or
    // approver has an empty id.
    bool filer = owner && !me.empty() && owner->cid() == me;
    bool approving = approver && !me.empty() && approver->cid() == me;
    auto status = reviewRowStatus(reviewObj_->status(), filer, approving, approver ? approver->fullname() : std::string());
    statustitleLabel->setText(status.caption);
    // Clears the two-colour text an earlier record may have left before the plain status is
    // written.
    statusLabel->setAttributedText(std::nullopt);
    statusLabel->setText(status.text);
    statusLabel->setTextColor(status.color);
    statusLabel->setTextAlignment(status.rightAligned ? platform::TextAlignment::Right : platform::TextAlignment::Left);
    if (!status.suffix.empty()) {
        // Two colours in the status label's own font.
        platform::TextAttributes blue { statusLabel->font(), reviewStatusBlue() };
        blue.alignment = platform::TextAlignment::Right;
        // Copied after the alignment is set, so both runs share font and alignment and differ in
        // colour alone.
        platform::TextAttributes own = blue;
        own.color = status.suffixColor;
        platform::AttributedString text;
        text.append(status.prefix, blue);
        text.append(status.suffix, own);
        statusLabel->setAttributedText(text);
    }
    // Replaces the date the base has just written; statuses that show no date get an empty label.
    dueDateLabel->setText(status.showsDueDate ? "(" + formatedDateStringStyle8(reviewObj_->lastUpdateTime()) + ")" : "");
    setNeedsLayout();
}

void QZMyAllReviewTableViewSendCell::setShouldHideBottomSeparator(bool hide)
{
    bottomSeparatorView->setHidden(hide);
}

void QZMyAllReviewTableViewSendCell::setShouldHideStatus(bool hide)
{
    // Hides status and caption together but not the date. setReviewObj does not undo this, so a
    // caller reusing rows has to set it for each one.
    statusLabel->setHidden(hide);
    statustitleLabel->setHidden(hide);
}
