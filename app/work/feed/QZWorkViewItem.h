#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/QZModel.h"

class Contact;
class OAFileCenterFile;

// One row of a work feed list: a share post ("105") or an announcement
// ("104") as the feed list request returns it and the feed loader stores it.
// It changes its own like state and gives back the dictionary the loader
// writes into the store. Built off the main thread by the loader, then read
// and changed on the main thread only.
class QZWorkViewItem : public QZModel {
public:
    using ContactList = std::vector<std::shared_ptr<Contact>>;

    explicit QZWorkViewItem(const Json& dict);
    // The same, taking the lists out of a dictionary that is not kept (a
    // thousand stored rows build their items without copying them).
    explicit QZWorkViewItem(Json&& dict);

    // The feed item JSON of the current fields; reading it back gives the
    // same fields. Members the item does not read are not in it.
    Json rawData() const;

    // --- Likes ---
    // The first like entry whose "createdById" is the user's.
    std::optional<Json> praiseObjectByUser(const std::string& userId) const;
    bool praisedByCurUser() const;
    // Adds the current user's like once; a second call changes nothing.
    void insertPraisedByCurUser();
    // Removes every like entry of the current user; the count drops by one
    // when there was one.
    void removePraisedByCurUser();
    void changedPraise(bool praised);
    void clickedPraise() { changedPraise(!praisedByCurUser()); }

    // --- What a row shows ---
    std::string contentExplained() const;
    std::string contentExplainedForShare() const;
    std::vector<std::shared_ptr<OAFileCenterFile>> fileObjects() const;

    // --- Fields ---
    const std::string& itemId() const { return itemId_; }
    void setItemId(std::string v) { itemId_ = std::move(v); }
    const std::string& createdAt() const { return createdAt_; }
    void setCreatedAt(std::string v) { createdAt_ = std::move(v); }
    const std::string& title() const { return title_; }
    void setTitle(std::string v) { title_ = std::move(v); }
    const std::string& content() const { return content_; }
    void setContent(std::string v) { content_ = std::move(v); }
    std::int64_t commentCount() const { return commentCount_; }
    void setCommentCount(std::int64_t v) { commentCount_ = v; }
    std::int64_t likeCount() const { return likeCount_; }
    void setLikeCount(std::int64_t v) { likeCount_ = v; }
    const Json& likeList() const { return likeList_; }
    void setLikeList(Json v);
    const Json& attachments() const { return attachments_; }
    void setAttachments(Json v);
    const Json& files() const { return files_; }
    void setFiles(Json v);
    const ContactList& scopeInfo() const { return scopeInfo_; }
    void setScopeInfo(ContactList v) { scopeInfo_ = std::move(v); }
    const ContactList& atScopeInfo() const { return atScopeInfo_; }
    void setAtScopeInfo(ContactList v) { atScopeInfo_ = std::move(v); }
    const ContactList& atUserInfo() const { return atUserInfo_; }
    void setAtUserInfo(ContactList v) { atUserInfo_ = std::move(v); }
    const ContactList& atGroupInfo() const { return atGroupInfo_; }
    void setAtGroupInfo(ContactList v) { atGroupInfo_ = std::move(v); }
    const std::shared_ptr<Contact>& createdByIdInfo() const { return createdByIdInfo_; }
    void setCreatedByIdInfo(std::shared_ptr<Contact> v) { createdByIdInfo_ = std::move(v); }
    bool unread() const { return unread_; }
    void setUnread(bool v) { unread_ = v; }
    const std::string& objectType() const { return objectType_; }
    void setObjectType(std::string v) { objectType_ = std::move(v); }

private:
    // Everything but the three plain lists.
    void read(const Json& dict);

    std::string itemId_;
    std::string createdAt_;
    std::string title_;
    std::string content_;
    std::int64_t commentCount_ = 0;
    std::int64_t likeCount_ = 0;
    Json likeList_;
    Json attachments_;
    Json files_;
    ContactList scopeInfo_;
    ContactList atScopeInfo_;
    ContactList atUserInfo_;
    ContactList atGroupInfo_;
    std::shared_ptr<Contact> createdByIdInfo_;
    bool unread_ = false;
    std::string objectType_;
};
