/*
 * Fills, lays out and measures the row of an ordinary follow-up. setComment puts the record into
 * the labels and the picture grid and stores imageViewsHeight_ and bottomHeight_, then asks for a
 * layout; layoutSubviews places the views, giving the pictures that stored height. heightFor works
 * out the row's height from the record alone, through a shared measuring row, with its own fixed
 * numbers for pictures and bottom. A change to a gap or a bottom height therefore has to be made
 * in both paths.
 */
#include "crm/sales/CrmCommentCell.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/ShowImageView.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

double noteRowScreenWidth()
{
    return platform::Screen::main().width();
}

} // namespace

CrmCommentCell::CrmCommentCell(std::string reuseIdentifier)
    : CrmBaseCommentCell(std::move(reuseIdentifier))
{
    contentLabel_ = makeLabel(15, 0x333333, "crmCommentContent");
    contentLabel_->setNumberOfLines(4);
    contentLabel_->setPreferredMaxLayoutWidth(noteRowScreenWidth() - 110);
    imagesView_ = std::make_shared<platform::View>(platform::Rect(0, 0, noteRowScreenWidth() - 90, 10));
    imagesView_->setAccessibilityIdentifier("crmCommentImages");
    contentView()->addSubview(imagesView_);
    filesIcon_ = std::make_shared<platform::ImageView>(bundleImage("crm_customer_detail_files"));
    filesIcon_->setContentMode(platform::ContentMode::Center);
    contentView()->addSubview(filesIcon_);
    filesLabel_ = makeLabel(12, 0x333333, "crmCommentFileName");
    filesCountLabel_ = makeLabel(12, 0x808080, "crmCommentFileCount");
}

bool CrmCommentCell::showsFiles(const CrmComment& comment)
{
    return comment.content().empty() && comment.imageUrls().empty() && !comment.files().empty();
}

void CrmCommentCell::setComment(std::shared_ptr<CrmComment> comment)
{
    CrmBaseCommentCell::setComment(comment);
    if (!comment)
        return;
    contentLabel_->setText(comment->content());
    // The order matters: the grid needs its URLs and the frame of imagesView_ before
    // updateImageView, and its height is read after that, because layoutSubviews uses the stored
    // value.
    showImageView_ = ShowImageView::initShowImageView(imagesView_);
    showImageView_->imageUrls = comment->imageUrls();
    // The grid lays out at the width it will have.
    imagesView_->setFrame(platform::Rect(kTextLeft, imagesView_->frame().y(), contentView()->bounds().width() > 0
            ? contentView()->bounds().width() - kTextLeft - kTextRight : noteRowScreenWidth() - 90, imagesView_->frame().height()));
    showImageView_->updateImageView();
    imageViewsHeight_ = showImageView_->getImageViewHeight();
    const bool files = showsFiles(*comment);
    filesIcon_->setHidden(!files);
    filesLabel_->setHidden(!files);
    filesCountLabel_->setHidden(!files);
    if (files) {
        filesLabel_->setText(jsonStringAtPath(comment->files(), "0/name"));
        const auto count = comment->files().size();
        // The number is the total, the named file included: three files give "...等3个文件", a single
        // file gives an empty text.
        filesCountLabel_->setText(count >= 2 ? "...等" + std::to_string(count) + "个文件" : "");
    }
    // heightFor picks among the same 50, 42 and 32, but from the URL list instead of the grid's
    // height; keep the two choices in step.
    bottomHeight_ = files ? 50 : imageViewsHeight_ > 0 ? 42 : 32;
    setNeedsLayout();
}

double CrmCommentCell::heightFor(const CrmComment& comment)
{
    // One row measures every text, made once for the process.
    static const std::shared_ptr<CrmCommentCell> measuring = [] {
        // The measuring row comes from the same constructor as the visible ones, so its label has
        // the same font setting and limit of four lines.
        auto row = std::make_shared<CrmCommentCell>();
        row->setFrame(platform::Rect(0, 0, noteRowScreenWidth(), 1000));
        return row;
    }();
    measuring->contentLabel_->setText(comment.content());
    // Empty text counts as exactly 0, as in layoutSubviews, whatever height the label would report
    // for it.
    const double h = comment.content().empty()
        ? 0
        : measuring->contentLabel_->sizeThatFits(platform::Size{noteRowScreenWidth() - 90, 1e9}).height;
    const double pictures = comment.imageUrls().empty() ? 0 : 85;
    const double bottom = showsFiles(comment) ? 50 : !comment.imageUrls().empty() ? 42 : 32;
    // Text 35.8 high without pictures gives 35.8 + 49 + 32 = 116.8, so 117; with pictures 35.8 +
    // 49 + 85 + 42 = 211.8, so 212; a row with files alone gives 49 + 50 = 99.
    return std::ceil(h + 49 + pictures + bottom);
}

void CrmCommentCell::layoutSubviews()
{
    CrmBaseCommentCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double textWidth = w - kTextLeft - kTextRight;
    const double nameBottom = 14 + 16;
    const double contentHeight = contentLabel_->text().empty()
        ? 0
        : contentLabel_->sizeThatFits(platform::Size{textWidth, 1e9}).height;
    contentLabel_->setFrame(platform::Rect(kTextLeft, nameBottom + 10, textWidth, contentHeight));
    // Text starts at 40, so text 36 high puts the pictures at 86.
    const double imagesTop = nameBottom + 10 + contentHeight + 10;
    imagesView_->setFrame(platform::Rect(kTextLeft, imagesTop, textWidth, imageViewsHeight_));
    // The grid is null until a follow-up has been set. It is updated again here because the frame
    // above may have a new width.
    if (showImageView_)
        showImageView_->updateImageView();
    // The files line stands at 44, in the text's place; showsFiles keeps the two from appearing
    // together.
    const double filesTop = nameBottom + 14;
    filesIcon_->setFrame(platform::Rect(kTextLeft, filesTop, 16, 16));
    // The name gives way to the icon, the gaps and at least 65 for the count: with a textWidth of
    // 285 it gets at most 285 - 94 = 191. The lower bound of 0 keeps a very narrow row from giving
    // a negative width.
    const double nameWidth = std::min(filesLabel_->sizeThatFits(platform::Size{1e9, 16}).width,
        std::max(0.0, textWidth - 16 - 5 - 8 - 65));
    filesLabel_->setFrame(platform::Rect(kTextLeft + 16 + 5, filesTop, nameWidth, 16));
    const double countLeft = kTextLeft + 16 + 5 + nameWidth + 8;
    filesCountLabel_->setFrame(platform::Rect(countLeft, filesTop, std::max(65.0, w - kTextRight - countLeft), 16));
}
