/*
 * Loads, caches and sends comments for an object named by its kind and id. Reading hands over the
 * cached list first and then the server's reply, which replaces the cache when it carries no error
 * message. Writing goes through one chain: the commentTo... methods narrow down to
 * commentToCommentOfId, which prepares a composer whose success block collects the content, posts
 * it and reports through the begin and finish blocks. A sent comment is not added to the cache
 * here; callers get it through those blocks.
 */
#include "work/comment/QRBCommentManager.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "store/LocalCache.h"
#include "work/comment/QZComments.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"

namespace {

constexpr const char* kCommentCacheType = "comment";

bool isText(const std::string& text)
{
    return !text.empty();
}

// Goes out as a notification and needs no composer, so the reply can post it even after the
// composer is gone.
void enableSendButtons()
{
    platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
}

} // namespace

std::string QRBCommentManager::commentCacheKey(const std::string& objectType, const std::string& objectId)
{
    // Kind "task" and id "12" give "task:12".
    return objectType + ":" + objectId;
}

std::optional<Json> QRBCommentManager::loadLocalCommentInfo(const std::string& objectId, const std::string& objectType)
{
    const auto texts = LocalCache::instance().queryActivityDetails(commentCacheKey(objectType, objectId), kCommentCacheType);
    if (texts.empty())
        return std::nullopt;
    // The cached text is used only when it is an array made up entirely of objects; one element of
    // another type discards the whole list. An empty array passes and counts as a cached list.
    Json list = platform::parseJson(texts.front());
    if (!list.is_array())
        return std::nullopt;
    for (const auto& element : list)
        if (!element.is_object())
            return std::nullopt;
    return list;
}

void QRBCommentManager::saveLocalCommentInfo(const std::string& objectId, const std::string& objectType,
                                             const std::string& json)
{
    LocalCache::instance().insertActivityDetails(commentCacheKey(objectType, objectId), std::string(kCommentCacheType), json);
}

void QRBCommentManager::queryCommentsWithObjectId(const std::string& objectId, const std::string& objectType,
                                                  DoneBlock done)
{
    // Returns without calling done, so a caller must not wait for it when either value is empty.
    if (!isText(objectId) || !isText(objectType))
        return;
    if (auto cached = loadLocalCommentInfo(objectId, objectType); cached && done)
        done(*cached, std::nullopt, std::nullopt);
    // The ids travel as query values, which the client encodes.
    apiRequest("comments/list/withLog", ApiRequestMethod::GET, { { "objectType", objectType }, { "objectId", objectId } },
        [objectId, objectType, done](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            // A reply with an error message leaves the older cache in place. Saving comes before
            // done, so a done block that reads the cache finds the new list.
            if (!message)
                saveLocalCommentInfo(objectId, objectType, data.dump());
            if (done)
                done(data, message, status);
        });
}

std::optional<Json> QRBCommentManager::deleteFromLocalCacheWithCommentOfId(const std::string& commentId,
                                                                           const std::string& objectId,
                                                                           const std::string& objectType)
{
    if (!isText(commentId) || !isText(objectId))
        return std::nullopt;
    auto list = loadLocalCommentInfo(objectId, objectType);
    if (!list)
        return std::nullopt;
    // With ids 1, 2 and 3, deleting 2 stores and returns [1, 3]. When no element has the id, the
    // loop runs out, nothing is written and the list comes back as it was.
    for (const auto& element : *list) {
        if (jsonStringAtPath(element, "id") != commentId)
            continue;
        const Json found = element;
        Json kept = Json::array();
        // Elements are compared as a whole, so exact duplicates of the match go with it. The
        // others are moved out, which is fine because the old list is not used after this.
        for (auto& other : *list)
            if (other != found)
                kept.push_back(std::move(other));
        saveLocalCommentInfo(objectId, objectType, kept.dump());
        return kept;
    }
    return list;
}

std::shared_ptr<QZGetTextAndFileAndPhotoViewController> QRBCommentManager::commentToReport(
    const std::string& objectId, const std::string& objectType, std::int64_t inputMode, SendBeginBlock begin,
    SendFinishBlock finish)
{
    // A null comment leaves both the comment id and the author id absent, which makes this a new
    // comment and not a reply.
    return commentToComment(nullptr, objectId, objectType, inputMode, std::move(begin), std::move(finish));
}

std::shared_ptr<QZGetTextAndFileAndPhotoViewController> QRBCommentManager::commentToComment(
    const std::shared_ptr<QZComments>& comment, const std::string& objectId, const std::string& objectType,
    std::int64_t inputMode, SendBeginBlock begin, SendFinishBlock finish)
{
    std::optional<std::string> commentId, authorId;
    if (comment) {
        commentId = comment->commentId();
        // The author may be missing from a comment; the reply then still carries the comment's id
        // but no author.
        if (comment->createdByIdInfo())
            authorId = comment->createdByIdInfo()->cid();
    }
    return commentToCommentOfId(commentId, authorId, objectId, objectType, inputMode, std::move(begin), std::move(finish));
}

std::shared_ptr<QZGetTextAndFileAndPhotoViewController> QRBCommentManager::commentToCommentOfId(
    const std::optional<std::string>& commentId, const std::optional<std::string>& commentCreatedById,
    const std::string& objectId, const std::string& objectType, std::int64_t inputMode, SendBeginBlock begin,
    SendFinishBlock finish, const std::string& postApi)
{
    std::shared_ptr<Contact> author;
    if (commentCreatedById && !commentCreatedById->empty())
        author = ContactBook::fromId(*commentCreatedById);
    // Both checks run before the composer is built, so callers have to be ready for a null result,
    // with the message already shown.
    if (!isNetworkReachable()) {
        AlertBox::showMessage(kNoNetwork, 1);
        return nullptr;
    }
    if (!isText(objectId) || !isText(objectType)) {
        AlertBox::showMessage(kBadParameters, 1);
        return nullptr;
    }
    auto composer = std::make_shared<QZGetTextAndFileAndPhotoViewController>();
    const std::string authorName = author ? author->fullname() : std::string();
    // An author named "Li" gives the hint "回复Li:". The same text is read back from the composer at
    // send time to tell an untouched field from a typed comment.
    composer->setHintText(authorName.empty() ? std::string(kHintText) : "回复" + authorName + ":");
    composer->setBackTitle("取消");
    const bool reply = commentId && !commentId->empty();
    composer->setNavTitle(reply ? "回复" : "评论");
    composer->setSendTitle("发送");
    composer->setCustomIAVmodes(inputMode);

    // The composer keeps the success block, so a strong pointer inside it would form a cycle and
    // the composer would never be freed.
    std::weak_ptr<QZGetTextAndFileAndPhotoViewController> weak = composer;
    // Present only when the contact book knew the author; an unknown author id is left out of the
    // request.
    const std::optional<std::string> replyToId = author ? std::optional<std::string>(author->cid()) : std::nullopt;
    composer->setSuccessBlock([weak, commentId, replyToId, objectId, objectType, begin, finish, postApi] {
        auto composer = weak.lock();
        if (!composer)
            return;
        if (auto field = composer->myTextView())
            field->resignFirstResponder();
        // Collected at send time, so the request holds the field, attachments and mentions as they
        // are at that moment.
        auto params = getCommentParamForGetTextStuffViewController(*composer);
        if (!params) {
            enableSendButtons();
            AlertBox::showMessage(kNothingToSend, 1);
            return;
        }
        (*params)["objectType"] = objectType;
        (*params)["objectId"] = objectId;
        // A reply names its target under both keys; a new comment has neither.
        if (commentId && !commentId->empty()) {
            (*params)["id"] = *commentId;
            (*params)["commentToId"] = *commentId;
        }
        if (replyToId)
            (*params)["replyToId"] = *replyToId;
        // Built from the finished parameters, so begin gets the comment before the server has
        // answered. The same object goes to finish, which lets a caller match the two calls.
        auto sent = std::make_shared<QZComments>(*params);
        if (begin)
            begin(sent);
        showHudInView(composer->view());
        apiRequest(postApi, ApiRequestMethod::POST, *params,
            [weak, sent, finish](const Json& data, const std::optional<std::string>& message,
                const std::optional<std::string>& status) {
                // The reply does not keep the composer alive. If it has been closed meanwhile, the
                // indicator and dismissal are skipped, but the messages and finish still happen.
                auto composer = weak.lock();
                if (composer)
                    hideHudInView(composer->view());
                enableSendButtons();
                // A null body counts as a failure even without a message. The composer then stays
                // open with its content and finish is not called, so code that reacts to begin
                // cannot count on a finish.
                if (data.is_null() || message) {
                    AlertBox::showMessage(message.value_or(""), 1);
                    return;
                }
                AlertBox::showMessage(kSent, 1);
                if (composer)
                    composer->dismissViewController(true);
                if (finish)
                    finish(sent, data, std::nullopt, status);
            });
    });
    return composer;
}

namespace {

// Besides the ASCII blanks this takes the next-line control, the no-break space, the ideographic
// space, the line and paragraph separators and the spaces U+2000 to U+200A. The zero-width space
// U+200B lies just past that range and counts as text.
bool isBlankOrBreak(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0x85 || c == 0xA0
        || c == 0x3000 || c == 0x2028 || c == 0x2029 || (c >= 0x2000 && c <= 0x200A);
}

// The text without blanks and line breaks at either end.
std::string trimmedText(const std::string& text)
{
    // Walk by UTF-8 sequences so a multi-byte blank (U+3000) is recognised.
    auto decode = [&](std::size_t at, std::size_t& length) -> char32_t {
        // Unsigned, because a plain char may be signed and every byte from 0x80 up would then look
        // like ASCII.
        const unsigned char b = static_cast<unsigned char>(text[at]);
        length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // A sequence cut off by the end of the text decodes to a character that is not blank, so
        // its bytes are kept and nothing is read past the end.
        if (at + length > text.size())
            return 0xFFFD;
        // The mask keeps the payload bits of the lead byte. For E3 80 80 the length is 3, the mask
        // 0x0F and the start value 3; two shifts by 6 give 0x3000.
        char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
        for (std::size_t i = 1; i < length; ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        return c;
    };
    std::size_t begin = 0, end = text.size(), length = 0;
    while (begin < end && isBlankOrBreak(decode(begin, length)))
        begin += length;
    // Moves past each character that is not blank, so inner blanks survive: "  a b " has begin 2
    // and lastKept 5, which gives "a b". Text of blanks alone leaves both equal and the result
    // empty.
    std::size_t lastKept = begin;
    for (std::size_t at = begin; at < end; at += length)
        if (!isBlankOrBreak(decode(at, length)))
            lastKept = at + length;
    return text.substr(begin, lastKept - begin);
}

} // namespace

std::optional<Json> QRBCommentManager::getCommentParamForGetTextStuffViewController(
    const QZGetTextAndFileAndPhotoViewController& composer)
{
    std::string text = trimmedText(composer.myText());
    // Both sides are trimmed, so blanks around the hint do not turn it into content. An empty
    // field is not treated as the hint.
    const bool isHint = !text.empty() && text == trimmedText(composer.hintText());
    if (isHint)
        text.clear();
    const Json files = composer.fileIDList();
    const auto& pictures = composer.imageIDList();
    // Attachments alone are enough to send; blanks alone are not.
    if (files.empty() && pictures.empty() && text.empty())
        return std::nullopt;
    Json params = Json::object();
    // A comment that only carries attachments while the field still shows
    // its hint sends no content rather than the hint.
    params["content"] = isHint ? std::string() : composer.myText();
    if (!pictures.empty())
        params["attachments"] = pictures;
    if (!files.empty())
        params["newAttachments"] = files;
    Json atUser = Json::array();
    // A picked contact counts only while "@" and the name still stand in the text, so deleting the
    // mention drops the person. With the hint showing, the text is empty and nobody matches.
    for (const auto& contact : composer.atUsers())
        if (contact && text.find("@" + contact->fullname()) != std::string::npos)
            atUser.push_back(contact->cid());
    Json atGroup = Json::array();
    // The group's name is trimmed because the text was: a name ending in a blank would otherwise
    // not match when its mention closes the comment.
    for (const auto& contact : composer.atGroups())
        if (contact && text.find("@" + trimmedText(contact->fullname())) != std::string::npos)
            atGroup.push_back(contact->cid());
    // Both lists are sent even when empty, unlike the attachment keys.
    params["atUser"] = atUser;
    params["atGroup"] = atGroup;
    return params;
}
