/*
 * Translates between the compose screen's models and the JSON of a message body or saved draft.
 * One group of functions writes files, mentions, customer and votes into JSON; the other rebuilds
 * customer, votes, files, receipt flag and scope from a draft. The customer and vote functions
 * must agree on their key names across both directions, or a draft loses that part when reopened.
 * Incomplete entries are mostly skipped rather than reported.
 */
#include "work/ComposeBody.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/customViews/attachments/VoteModel.h"
#include "contacts/Contact.h"
#include "crm/customers/CrmCustomer.h"
#include "files/OAFileCenterFile.h"

namespace {

Json composeDraftFileDict(const OAFileCenterFile& file)
{
    Json dict = Json::object();
    // Empty texts leave their key out of the draft altogether. The length is written in any case,
    // as decimal text: 2048 becomes "2048".
    auto put = [&dict](const char* key, const std::string& value) {
        if (!value.empty())
            dict[key] = value;
    };
    put("id", file.fileID());
    put("url", file.fileUrl());
    put("name", file.fileName());
    dict["length"] = std::to_string(file.fileSize());
    put("version", file.fileVersion());
    put("type", file.fileType());
    return dict;
}

std::string trimmedForMentions(const std::string& text)
{
    // Compares single ASCII bytes, which cannot occur inside a multi-byte UTF-8 character, so
    // trimming never cuts one in half. A full-width space is not trimmed.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

Json composeFileList(const std::vector<FileItem>& files, ComposeMode mode)
{
    Json list = Json::array();
    for (const auto& item : files) {
        // Items that yield no file are left out. If none remain, the result is jsonAbsent()
        // instead of an empty array.
        const auto file = fileOfFileItem(item);
        if (!file)
            continue;
        list.push_back(mode == ComposeMode::draft ? composeDraftFileDict(*file) : file->dict());
    }
    return list.empty() ? jsonAbsent() : list;
}

std::vector<std::shared_ptr<Contact>> validateAtContacts(const std::vector<std::shared_ptr<Contact>>& contacts,
                                                         const std::string& text)
{
    std::vector<std::shared_ptr<Contact>> kept;
    for (const auto& contact : contacts) {
        if (!contact)
            continue;
        const std::string name = contact->displayName();
        // A mention survives if the contact's display name still occurs somewhere in the text, so
        // deleting the name from the text drops the contact. An empty name has to be refused
        // first, because find reports an empty string as present in any text.
        if (!name.empty() && text.find(name) != std::string::npos)
            kept.push_back(contact);
    }
    return kept;
}

void setComposeAtMembers(Json& body, const std::vector<std::shared_ptr<Contact>>& atContacts,
                         const std::vector<std::shared_ptr<Contact>>& atGroupContacts, const std::string& content)
{
    const std::string text = trimmedForMentions(content);
    // Both keys are assigned on each call, replacing earlier values in the body, even when no
    // mention survived.
    body["atUser"] = Contact::toIds(validateAtContacts(atContacts, text));
    body["atGroup"] = Contact::toIds(validateAtContacts(atGroupContacts, text));
}

std::string composeMentionInsertion(const std::string& textBeforeCursor, const std::string& fullname)
{
    // Keeps one space between the mention and the text before it: after "Hi" this gives " @Li ",
    // after "Hi " it gives "@Li ". An empty text or a line break before the cursor also gets the
    // leading space. The emptiness test must come first, since back() on an empty string is
    // undefined.
    if (!textBeforeCursor.empty() && textBeforeCursor.back() == ' ')
        return "@" + fullname + " ";
    return " @" + fullname + " ";
}

void setComposeCustomer(Json& body, const std::vector<std::shared_ptr<CrmCustomer>>& customers)
{
    // Just the first customer is used, and without an id the body stays untouched. Without a name
    // only customerId is written, and composeCustomerFromDraft cannot restore the customer from
    // that.
    if (customers.empty() || !customers.front())
        return;
    const auto& customer = *customers.front();
    if (!customer.customerId())
        return;
    body["customerId"] = std::to_string(*customer.customerId());
    if (!customer.name().empty())
        body["associateCustomer"] = { { "id", std::to_string(*customer.customerId()) }, { "name", customer.name() } };
}

std::shared_ptr<CrmCustomer> composeCustomerFromDraft(const Json& draft)
{
    const Json dict = jsonDictionaryAtPath(draft, "associateCustomer");
    const auto id = jsonOptionalIntegerAtPath(dict, "id");
    const std::string name = jsonStringAtPath(dict, "name");
    // The id must be readable as an integer and also be non-empty as text, and the name must be
    // present; otherwise the draft counts as having no customer.
    if (!id || jsonStringAtPath(dict, "id").empty() || name.empty())
        return nullptr;
    auto customer = std::make_shared<CrmCustomer>();
    customer->setCustomerId(*id);
    customer->setName(name);
    return customer;
}

Json composeVoteElements(const std::vector<VoteModel>& votes)
{
    if (votes.empty())
        return jsonAbsent();
    // Only the first vote is written. The outer braces become an object because their one element
    // is a pair starting with a string; Json::array is spelled out so that the single vote stays
    // inside a list.
    return { { "voteList", Json::array({ votes.front().dict() }) } };
}

std::vector<VoteModel> composeVotesFromDraft(const Json& draft)
{
    std::vector<VoteModel> votes;
    for (const auto& dict : jsonArrayAtPath(jsonDictionaryAtPath(draft, "elementsObject"), "voteList"))
        if (dict.is_object())
            votes.emplace_back(dict);
    return votes;
}

std::vector<FileItem> composeFilesFromDraft(const Json& draft)
{
    std::vector<FileItem> files;
    // An entry that cannot be turned into a file is skipped, so the list holds no null files.
    for (const auto& dict : jsonArrayAtPath(draft, "newAttachments"))
        if (auto file = OAFileCenterFile::initFromNetDiskFiles(dict))
            files.emplace_back(std::move(file));
    return files;
}

bool composeReceiptFromDraft(const Json& draft)
{
    // A missing value reads as 0 and so as no receipt.
    return jsonIntegerAtPath(draft, "receiptRequired", 0) > 0;
}

ComposeScope composeScopeFromDraft(const Json& draft)
{
    ComposeScope scope;
    scope.users = Contact::fromDicts(jsonArrayAtPath(draft, "userScopeInfo"));
    scope.groupAndDepartments = Contact::fromDicts(jsonArrayAtPath(draft, "groupScopeInfo"));
    // The draft stores groups and departments in one list. Each contact goes to groups if it is a
    // chat group and otherwise to departments, in the draft's order, while the joint list is kept
    // as well.
    for (const auto& contact : scope.groupAndDepartments)
        (contact->isType(Contact::kTypeChatGroup) ? scope.groups : scope.departments).push_back(contact);
    return scope;
}
