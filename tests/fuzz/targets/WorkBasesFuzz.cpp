// Work posts, detail comment lists, drafts and tapped links as the post
// details, the work data manager and the composers take them from replies,
// the store and the text of posts.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/customViews/attachments/VoteModel.h"
#include "crm/customers/CrmCustomer.h"
#include "contacts/Contact.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelDelegate.h"
#include "work/ComposeBody.h"
#include "work/QRBWork.h"
#include "work/WorkWebLinks.h"
#include "work/detailPage/WorkDetailRules.h"

namespace {

// The loop variable is unsigned so that UTF-8 bytes above 0x7F are not negative and taken for
// control characters. An empty URL passes.
bool isOpenableUrl(const std::string& url)
{
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '\\' || c == '"' || c == '<' || c == '>')
            return false;
    return true;
}

void fuzzWorkBases(std::string_view data)
{
    const Json value = dictionaryWithJsonString(data);
    // The same value is read as each of the four kinds, whatever kind it claims to be, and a null
    // model is skipped.
    for (const char* kind : { "101", "104", "105", "106" }) {
        if (auto work = QRBWork::modelFor_type(kind, value)) {
            const bool liked = work->isLikedBy("u1");
            work->serializedDictionary();
            // What a post writes has to be readable again under the same kind, or a stored post
            // would be lost on the next read.
            fuzzCheck(QRBWork::modelFor_type(kind, work->serializedDictionary()) != nullptr, "a stored post reads back");
            (void)liked;
        }
    }

    const auto folded = foldWorkComments(value, false);
    fuzzCheck(folded.shownCount() <= folded.total, "no more comments shown than there are");
    fuzzCheck(folded.unread <= folded.total, "no more unread comments than there are");
    fuzzCheck(foldWorkComments(value, true).shownCount() == folded.total, "the open history shows every comment");
    // The guard matters because value[0] on a constant JSON value needs an array with an element.
    // If several comments share the first one's id, the removal still has to take exactly one.
    if (value.is_array() && !value.empty()) {
        const std::string id = jsonStringAtPath(value[0], "id");
        if (auto kept = workCommentsWithoutId(value, id))
            fuzzCheck(kept->size() + 1 == value.size(), "a removal removes one comment");
    }
    workReceiptRequired(value, true);
    workGridImageUrl(jsonArrayAtPath(value, "attachments"), 0);

    composeScopeFromDraft(value);
    composeFilesFromDraft(value);
    composeCustomerFromDraft(value);
    composeVotesFromDraft(value);
    composeReceiptFromDraft(value);

    // Links are taken from the raw bytes, not from the JSON, and cut at 256 bytes.
    const std::string link(data.substr(0, 256));
    for (auto kind : { EmojiLabelLinkKind::url, EmojiLabelLinkKind::phoneNumber, EmojiLabelLinkKind::email }) {
        if (auto opening = workContentLinkOpening(link, kind)) {
            fuzzCheck(isOpenableUrl(opening->url), "an opened link holds nothing a browser reads otherwise");
            if (kind == EmojiLabelLinkKind::phoneNumber)
                fuzzCheck(opening->url.find_first_not_of("0123456789", opening->url.starts_with("tel://%2B") ? 9 : 6)
                        == std::string::npos,
                    "a dialled number is digits");
        }
    }
}

[[maybe_unused]] const bool registeredWorkBases = registerFuzzTarget("workbases", fuzzWorkBases);

} // namespace
