/*
 * Builds the row's views once in the constructor, fills them from a report in setReport and places
 * them by fixed offsets at layout. As cells are reused, setReport may run many times on one cell,
 * with prepareForReuse stopping the old avatar load in between. The vertical offsets rely on the
 * row height of 112.
 */
#include "work/reports/QZReceiveReportTableViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/CopyableLabel/WQCopyableLabel.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "contacts/UILabelContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "work/reports/QZReport.h"

using namespace platform;

QZReceiveReportTableViewCell::QZReceiveReportTableViewCell()
    : TableViewCell(TableViewCellStyle::Default, kReuseIdentifier)
{
    setBackgroundColor(Color::whiteColor());
    iconButton = std::make_shared<MLSCircleRemoteImageButton>(Rect { 0, 0, 40, 40 });
    nameLabel = std::make_shared<Label>();
    nameLabel->setFont(Font::systemFont(15));
    nameLabel->setTextColor(Color::rgb(51, 51, 51));
    timeLabel = std::make_shared<Label>();
    timeLabel->setFont(Font::systemFont(12));
    timeLabel->setTextColor(Color::rgb(153, 153, 153));
    timeLabel->setTextAlignment(TextAlignment::Right);
    typeLabel = std::make_shared<Label>();
    typeLabel->setFont(Font::systemFont(13));
    typeLabel->setTextColor(Color::rgb(40, 136, 229));
    titleLabel = std::make_shared<Label>();
    titleLabel->setFont(Font::systemFont(14));
    titleLabel->setTextColor(Color::rgb(51, 51, 51));
    contentLabel = std::make_shared<WQCopyableLabel>();
    contentLabel->setFont(Font::systemFont(13));
    contentLabel->setTextColor(Color::rgb(102, 102, 102));
    contentLabel->setLineBreakMode(LineBreakMode::TruncatingTail);
    contentLabel->setNumberOfLines(2);
    contentLabel->setLineSpacing(4.5);
    attachmentIcon = std::make_shared<ImageView>(bundleImage("mine_icon_annex"));
    attachmentIcon->setHidden(true);
    // The element type is spelled out because the pointers are of different classes and cannot be
    // deduced to one. Later entries are added above earlier ones.
    for (const auto& view : std::initializer_list<std::shared_ptr<View>> { iconButton, nameLabel, timeLabel, typeLabel,
                                                                           titleLabel, contentLabel, attachmentIcon })
        contentView()->addSubview(view);
}

QZReceiveReportTableViewCell::~QZReceiveReportTableViewCell() = default;

std::string QZReceiveReportTableViewCell::contentPreview(const std::string& content)
{
    // Length is counted in UTF-16 units, not bytes: 100 common Chinese characters pass whole
    // although they take 300 bytes in UTF-8, while an emoji outside the basic plane counts as two.
    if (utf16Length(content) <= kContentPreviewLength)
        return content;
    return utf16Substr(content, 0, kContentPreviewLength);
}

void QZReceiveReportTableViewCell::setReport(const std::shared_ptr<QZReport>& report)
{
    report_ = report;
    if (!report)
        return;
    const auto& author = report->createdByUser();
    // Stays empty for a report without an author, so userId() never keeps the previous row's id.
    userId_ = author ? author->cid() : std::string();
    if (author) {
        qrb::qrb_setContact(*nameLabel, *author);
        qrb::qrb_setContact(*iconButton, author);
    } else {
        nameLabel->setText("");
    }
    timeLabel->setText(formatedDateStringStyle9(report->time()));
    typeLabel->setText(report->type());
    titleLabel->setText(report->title());
    contentLabel->setText(contentPreview(report->content()));
    attachmentIcon->setHidden(report->files().empty());
}

void QZReceiveReportTableViewCell::prepareForReuse()
{
    TableViewCell::prepareForReuse();
    // An avatar still loading for the previous report could otherwise arrive late and appear
    // beside the next one.
    iconButton->cancelCurrentImageLoad();
}

void QZReceiveReportTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // At width 375 the title runs from 112 to 335 and the clip from 343 to 361, so they do not
    // meet. The content is 301 wide and ends at 58 + 44 = 102, leaving 10 below it in the row.
    const double width = contentView()->bounds().size.width;
    iconButton->setFrame({ 12, 12, 40, 40 });
    nameLabel->setFrame({ 62, 12, width - 62 - 120, 20 });
    timeLabel->setFrame({ width - 122, 12, 110, 20 });
    typeLabel->setFrame({ 62, 34, 50, 18 });
    titleLabel->setFrame({ 112, 34, width - 112 - 40, 18 });
    attachmentIcon->setFrame({ width - 32, 34, 18, 18 });
    contentLabel->setFrame({ 62, 58, width - 62 - 12, 44 });
}
