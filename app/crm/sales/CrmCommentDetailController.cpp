/*
 * Shows one follow-up by turning it into the detail dictionary that the base screen displays.
 * requestAll asks for the replies and gathers the follow-up and its likes into one dictionary per
 * load; each arriving part goes to reloadByData, which calls onRequestDetail once both are in, in
 * whichever order they came. The replies take their own path through processCommentData, and
 * repliesShown_ carries their count over to a follow-up that arrives later. The link written by
 * commentToDic comes back into play in onViewAssociateCustomer, which opens the customer or the
 * opportunity.
 */
#include "crm/sales/CrmCommentDetailController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmCommentDic.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityDic.h"
#include "crm/sales/CrmSalesIds.h"
#include "crm/sales/CrmSalesScreens.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

constexpr double kHeaderMargin = 14;

// The margin is taken off both sides: a screen 375 wide gives a label 347 wide.
std::shared_ptr<platform::Label> headerLabel(double fontSize, platform::Color color)
{
    auto label = std::make_shared<platform::Label>(
        platform::Rect(kHeaderMargin, 0, platform::Screen::main().width() - 2 * kHeaderMargin, 18));
    label->setFont(platform::Font::systemFont(fontSize));
    label->setTextColor(color);
    return label;
}

} // namespace

CrmCommentDetailController::CrmCommentDetailController()
{
    setTitleForType("跟进");
}

CrmCommentDetailController::~CrmCommentDetailController() = default;

void CrmCommentDetailController::setCustomer(const std::shared_ptr<CrmCustomer>& customer)
{
    // The page holds its own record, so assigning to the opener's customer later does not change
    // this one; null clears it.
    customer_ = customer ? std::make_shared<CrmCustomer>(*customer) : nullptr;
}

void CrmCommentDetailController::viewDidLoad()
{
    // Both labels must exist before the base's viewDidLoad, which starts the first load;
    // loadDetailHeader uses them without a null check.
    ownerNameLabel_ = headerLabel(15, platform::Color::rgb(29, 29, 29));
    ownerNameLabel_->setAccessibilityIdentifier("CrmCommentDetail.owner");
    // The date sits on white, a little closer to the name than the rows' gap.
    dateLabel_ = headerLabel(14, platform::Color::hex(0x999999));
    dateLabel_->setBackgroundColor(platform::Color::whiteColor());
    dateLabel_->setAccessibilityIdentifier("CrmCommentDetail.date");
    // Shown before the base loads, because requestAll hides it again at once when the follow-up
    // has no usable id. In the other order it would stay on screen.
    showHudInView(view(), "");
    QZWorkStatusDetailViewController::viewDidLoad();
    setTitle("跟进详情");
    setObjectType(kObjectType);
}

// --- The detail dictionary ---

Json CrmCommentDetailController::commentToDic(const CrmComment& comment)
{
    // createDate is in seconds while the dictionary takes milliseconds as text: 1700000000 becomes
    // "1700000000000". "createdById" is written for every follow-up, since reloadByData takes that
    // key as the sign that the follow-up is in.
    Json detail = {
        { "createdById", jsonDescription(comment.ownerIdValue()) },
        { "createdAt", std::to_string(static_cast<long long>(std::floor(comment.createDate())) * 1000) },
        { "type", kObjectType },
        { "title", "" },
        { "content", comment.content() },
        { "attachments", comment.imageUrls() },
        { "commentCount", std::to_string(comment.replyCount()) },
        { "newAttachments", comment.files().is_array() ? comment.files() : Json::array() },
    };
    // The link's "type" is the follow-up's own type, which onViewAssociateCustomer later switches
    // on. Linked work objects and unknown types get no "associateCustomer" key. A missing type
    // reads as 0 and so counts as a customer note.
    switch (comment.type()) {
    case CrmComment::CustomerNote:
        detail["associateCustomer"] = { { "id", jsonDescription(comment.customerIdValue()) },
            { "name", comment.customerName() }, { "type", comment.type() } };
        break;
    case CrmComment::OpportunityNote:
        detail["associateCustomer"] = { { "id", jsonDescription(comment.opportunityIdValue()) },
            { "name", comment.opportunityName() }, { "type", comment.type() } };
        break;
    default:
        break;
    }
    return detail;
}

// An empty name means no picture; reloadByData turns it into a null image.
std::string CrmCommentDetailController::linkIconName(const CrmComment& comment)
{
    switch (comment.type()) {
    case CrmComment::CustomerNote:
        return kCustomerIcon;
    case CrmComment::OpportunityNote:
        return kOpportunityIcon;
    default:
        return {};
    }
}

Json CrmCommentDetailController::repliesInDetailForm(const Json& replies)
{
    Json shown = Json::array();
    if (!replies.is_array())
        return shown;
    // Entries that are no objects are dropped, and null fields are left out instead of being
    // copied. A reply {"id": 12, "content": "a", "attachments": null} becomes {"id": "12",
    // "content": "a", "unread": "0"}.
    for (const auto& reply : replies) {
        if (!reply.is_object())
            continue;
        Json row = Json::object();
        for (const char* key : { "replyToId", "content", "createdById", "createdByIdInfo", "attachments", "newAttachments" })
            if (auto found = reply.find(key); found != reply.end() && !found->is_null())
                row[key] = *found;
        for (const char* key : { "id", "createdAt" })
            if (auto found = reply.find(key); found != reply.end() && !found->is_null())
                row[key] = jsonDescription(*found);
        row["unread"] = "0";
        shown.push_back(std::move(row));
    }
    return shown;
}

// --- Loading ---

void CrmCommentDetailController::requestAll()
{
    // The base's first load runs inside its viewDidLoad: the kind and the id
    // must be the follow-up's already.
    setObjectType(kObjectType);
    const auto id = comment_ ? crmIdText(comment_->commentIdValue()) : std::nullopt;
    // Set before requestComments, which reads the id back from objectId(). Without a usable id it
    // becomes empty, so no id of an earlier follow-up remains.
    setObjectId(id.value_or(""));
    if (!id) {
        hideHudInView(view());
        return;
    }
    requestComments();

    // Each load takes the next number, and take ignores a part whose number is no longer current:
    // once round 2 has begun, likes still arriving for round 1 do not reach the page.
    const std::uint64_t round = ++loadRound_;
    auto collected = std::make_shared<Json>(Json::object());
    // The callbacks hold the page weakly, so a pending request does not keep a closed page alive.
    // sharedFromThis needs the page to be owned by a shared_ptr.
    std::weak_ptr<CrmCommentDetailController> weak = std::static_pointer_cast<CrmCommentDetailController>(sharedFromThis());
    const auto take = [weak, round, collected](const Json& part) {
        auto screen = weak.lock();
        if (!screen || screen->loadRound_ != round)
            return;
        // The two parts have no key in common, so merging them gives the same dictionary in either
        // order.
        collected->update(part);
        screen->reloadByData(*collected);
    };
    if (commentJustRead_) {
        // The flag serves one load; the next one reads the follow-up from the server. The record
        // goes straight into the dictionary, and the likes' answer then completes it.
        commentJustRead_ = false;
        collected->update(commentToDic(*comment_));
    } else {
        CrmCommentDic::commentforId(comment_->commentIdValue(),
            [weak, take](const std::shared_ptr<CrmComment>& loaded) {
                auto screen = weak.lock();
                if (!screen || !loaded)
                    return;
                // The replies may have come first. If the page shows 3 and the record just read
                // says 5, "commentCount" becomes "3", so this must precede commentToDic.
                if (screen->repliesShown_)
                    loaded->setReplyCount(*screen->repliesShown_);
                // Replaced before take runs, because reloadByData chooses the link's icon from
                // comment_.
                screen->comment_ = loaded;
                take(commentToDic(*loaded));
            },
            [](const std::string& message, const std::string&) { AlertBox::showMessage(message, 2); });
    }
    CrmCommentDic::listForLikesForObjectId(Json(*id), CrmComment::kObjectType,
        [take](const Json& likes) {
            // An answer that is no array counts as an empty list, so "likeList" is still present
            // and the page can fill.
            const Json list = likes.is_array() ? likes : Json::array();
            take({ { "likeList", list }, { "likeCount", std::to_string(list.size()) } });
        },
        nullptr);
}

void CrmCommentDetailController::requestComments()
{
    // The replies ask with "objectType" and "objectId" as parameters.
    if (!objectId().empty())
        requestWorkStatusComment(objectId(), kRepliesApi);
}

void CrmCommentDetailController::reloadByData(const Json& detail)
{
    // One key stands for each part, "likeList" for the likes and "createdById" for the follow-up;
    // the call for the first part to arrive ends here.
    if (!detail.is_object() || !detail.contains("likeList") || !detail.contains("createdById"))
        return;
    if (comment_) {
        const std::string icon = linkIconName(*comment_);
        customerIcon()->setImage(icon.empty() ? nullptr : bundleImage(icon));
    }
    onRequestDetail(detail);
}

Json CrmCommentDetailController::processCommentData(const Json& replies)
{
    Json shown = repliesInDetailForm(replies);
    // The count covers the rows kept: four replies, one of them no object, give 3. It is stored
    // twice, for the follow-up held now and for one that a running load may still deliver.
    repliesShown_ = static_cast<std::int64_t>(shown.size());
    if (comment_)
        comment_->setReplyCount(static_cast<std::int64_t>(shown.size()));
    return shown;
}

void CrmCommentDetailController::loadDetailHeader()
{
    // Who wrote it and when; the base's sender line and its "更多" are not
    // offered here.
    ownerNameLabel_->setText(comment_ ? comment_->ownerName() : std::string());
    dateLabel_->setText(comment_
            ? formatedDateStringStyleFull(std::to_string(static_cast<long long>(std::floor(comment_->createDate())) * 1000))
            : std::string());
    addDetailRow(ownerNameLabel_);
    addDetailRow(dateLabel_);
    // The lift of three points comes after addDetailRow, since it adjusts the position the label
    // has as a row.
    auto frame = dateLabel_->frame();
    frame.origin.y -= 3;
    dateLabel_->setFrame(frame);
}

// --- The link ---

void CrmCommentDetailController::onViewAssociateCustomer()
{
    const std::string id = jsonStringAtPath(associateCustomer_, "id");
    // commentToDic writes a link with three entries; an empty or one-entry value is not treated as
    // a link.
    if (associateCustomer_.size() <= 1 || id.empty())
        return;
    // The fallback is -1 because 0 is CustomerNote: a link without a type must not open a
    // customer.
    switch (jsonIntegerAtPath(associateCustomer_, "type", -1)) {
    case CrmComment::OpportunityNote:
        openLinkedOpportunity();
        break;
    case CrmComment::CustomerNote:
        QZWorkStatusDetailViewController::onViewAssociateCustomer();
        break;
    default:
        break;
    }
}

void CrmCommentDetailController::openLinkedOpportunity()
{
    if (!comment_)
        return;
    showGlobalLoading();
    std::weak_ptr<CrmCommentDetailController> weak = std::static_pointer_cast<CrmCommentDetailController>(sharedFromThis());
    CrmOpportunityDic::opportunityForOpportunityIdFromRemote(comment_->opportunityIdValue(),
        [weak](const std::shared_ptr<CrmOpportunity>& opportunity) {
            // Both callbacks hide the loading sign first, so it goes away even when the page has
            // been closed or has left its navigation stack.
            hideGlobalLoading();
            auto screen = weak.lock();
            auto nav = screen ? screen->navigationController() : nullptr;
            if (!nav || !opportunity)
                return;
            // Opened from a notice there is no customer: the opportunity
            // detail reads its own.
            opportunity->setCustomer(screen->customer_);
            auto detail = QZPlaceholderViewController::screenOrPlaceholder(kOpportunityDetailController,
                CrmOpportunityDetailRequest { opportunity, false }, "商机详情");
            pushCuttingAtFirst(*nav, kOpportunityDetailController, detail);
        },
        [](const std::string& message, const std::string&) {
            hideGlobalLoading();
            AlertBox::showMessage(message, 2);
        });
}

void registerCrmCommentDetailScreen()
{
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmComment>>(CrmCommentDetailController::kClassName,
        [](const std::shared_ptr<CrmComment>& comment) -> std::shared_ptr<platform::ViewController> {
            // The follow-up is set before the screen is handed out, so the first load finds its
            // id. A screen made here has no customer and reads the follow-up from the server.
            auto screen = std::make_shared<CrmCommentDetailController>();
            screen->setComment(comment);
            return screen;
        });
}
