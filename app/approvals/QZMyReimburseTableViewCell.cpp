/*
 * Fills and lays out one expense-claim row. setDataDic keeps the record, writes the labels and
 * ends in resizeContent, which sets the frame's height from the state text and asks for a layout;
 * layoutSubviews then derives the bubble and the labels in it from the cell's bounds. Both measure
 * the state within the same 118 points, so the row's height and the label agree. setDataDic calls
 * shared_from_this, so the cell must already be held by a shared_ptr when it runs.
 */
#include "approvals/QZMyReimburseTableViewCell.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "contacts/UILabelContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<platform::Label> reimburseRowLabel(double size, platform::Color colour)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(colour);
    return label;
}

bool amountEndsWith(const std::string& text, std::string_view end)
{
    // The length test comes first: without it the subtraction would wrap around for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::string reimburseRowMoneyText(std::string amount)
{
    if (amountEndsWith(amount, ".00"))
        amount.erase(amount.size() - 3);
    else if (amountEndsWith(amount, ".0"))
        amount.erase(amount.size() - 2);
    return amount;
}

// A name's place in `statuses` is the code it stands for, so the order must stay as it is.
QZMyReimburseTableViewCell::QZMyReimburseTableViewCell(std::string reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
    , statuses { "未提交", "已撤回", kInProgress, "驳回", "已完成", "财务驳回" }
    , name(reimburseRowLabel(14, platform::Color::hex(0x666666)))
    , type(reimburseRowLabel(16, platform::Color::hex(0x333333)))
    , time(reimburseRowLabel(12, platform::Color::hex(0x999999)))
    , icon(std::make_shared<MLSCircleRemoteImageButton>(platform::Rect { 15, 15, 40, 40 }))
    , money(reimburseRowLabel(20, platform::Color::hex(0x333333)))
    , status(reimburseRowLabel(13, platform::Color::rgb(40, 136, 229)))
    , backImageView(std::make_shared<platform::ImageView>())
{
    if (auto bubble = bundleImage(kBackgroundImage))
        backImageView->setImage(bubble->resizableImage({ 15, 51, 15, 51 }));
    // Zero lines means no limit: the state may wrap, which is what lets resizeContent find a
    // taller row.
    status->setNumberOfLines(0);
    contentView()->addSubview(backImageView);
    // These four are placed in the bubble's own coordinates; the avatar and the name below stay
    // outside it.
    for (const auto& label : { type, money, status, time })
        backImageView->addSubview(label);
    contentView()->addSubview(icon);
    contentView()->addSubview(name);
}

QZMyReimburseTableViewCell::~QZMyReimburseTableViewCell() = default;

void QZMyReimburseTableViewCell::setDataDic(const Json& record)
{
    // Kept whole because iconButtonClick reads the owner from it at the time of the tap.
    dataDic_ = record;
    // The avatar's own action; the filer's contact, once shown, opens the
    // profile on a tap instead.
    std::weak_ptr<QZMyReimburseTableViewCell> weakSelf =
        std::static_pointer_cast<QZMyReimburseTableViewCell>(shared_from_this());
    // The cell owns the button, so a strong reference in the button's action would keep both alive
    // for good.
    icon->addTarget(weakSelf, [weakSelf](MLSCircleRemoteImageButton&) {
        if (auto cell = weakSelf.lock())
            cell->iconButtonClick();
    });
    auto owner = Contact::fromDict(jsonDictionaryAtPath(record, "ownerInfo"));
    if (owner) {
        qrb::qrb_setContact(*name, *owner);
        qrb::qrb_setContact(*icon, owner);
    }
    money->setText(reimburseRowMoneyText(jsonStringAtPath(record, "amount")));
    // Codes past the list (and any below it) leave the state as it was.
    const auto code = jsonIntegerAtPath(record, "status", -1);
    // A missing code reads as -1 and fails this test, and the upper bound keeps the index below
    // inside the list.
    if (code >= 0 && code < static_cast<std::int64_t>(statuses.size())) {
        if (code == 2)
            status->setText(std::string(kInProgress) + "-" + jsonStringAtPath(record, "approverInfo/fullname"));
        else
            status->setText(statuses[static_cast<std::size_t>(code)]);
    }
    time->setText(formatedDateStringStyle4(jsonStringAtPath(record, "startTime")));
    resizeContent();
}

void QZMyReimburseTableViewCell::resizeContent()
{
    auto frame = this->frame();
    // A state 16 points high gives a row of 136, and layoutSubviews then makes the bubble 116
    // high.
    frame.size.height = status->sizeThatFits({ 118, 19 }).height + kBaseHeight;
    setFrame(frame);
    setNeedsLayout();
}

void QZMyReimburseTableViewCell::iconButtonClick()
{
    const Json owner = jsonObjectAtPath(dataDic_, "owner");
    // An owner that is no string, or a row without a listener, makes the tap do nothing.
    if (iconClick && owner.is_string())
        iconClick(owner.get<std::string>());
}

void QZMyReimburseTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    icon->setFrame({ { 15, 15 }, { 40, 40 } });
    name->setFrame({ { 10, 58 }, { 50, 18 } });
    name->setTextAlignment(platform::TextAlignment::Center);
    // On a row 375 wide the bubble runs from 65 to 360. Inside it, 295 wide, the time and the
    // state both end at 280, which lines up their right edges.
    backImageView->setFrame({ { 65, 10 }, { width - 80, height - 20 } });
    const double inner = backImageView->bounds().width();
    type->setFrame({ { 20, 10 }, { inner - 150, 22 } });
    time->setFrame({ { inner - 125, 10 }, { 110, 20 } });
    time->setTextAlignment(platform::TextAlignment::Right);
    money->setFrame({ { 20, 40 }, { inner - 150, 30 } });
    const double statusHeight = status->sizeThatFits({ 118, 19 }).height;
    status->setFrame({ { inner - 133, 44 }, { 118, std::max(19.0, statusHeight) } });
    status->setTextAlignment(platform::TextAlignment::Right);
}
