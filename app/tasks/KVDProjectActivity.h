/*
 * Holds one project activity as received, apart from its likes, which are reduced to user ids. The
 * object is empty until setSerializedDictionary runs, and isValid then tells whether the reply
 * carried an id. The praise methods share likeListIds_, so replacing that list through
 * setLikeListIds changes their answers at once.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBModel.h"

// Forward declarations are enough here, because both types are held through shared_ptr alone.
class Contact;
class OAFileCenterFile;

// One activity of a project: a short post by a member with pictures, files,
// recipients, comments and likes. Read only; the lists stay as received.
class KVDProjectActivity : public QRBModel {
public:
    void setSerializedDictionary(const Json& dict) override;

    // Nothing when there is content to show; else what was shared.
    std::optional<std::string> contentExplained() const;
    // False for an empty id, whatever the list holds.
    bool praiseObjectByUser(const std::string& userId) const;
    bool praisedByCurUser() const;
    void insertPraisedByCurUser();
    void removePraisedByCurUser();
    void changeToPraise(bool on);
    // Flips the like: present becomes absent and the other way round.
    void clickedPraise();
    // Nothing when there are no files.
    std::optional<std::vector<std::shared_ptr<OAFileCenterFile>>> fileObjects() const;

    bool isValid() const { return !objectId().empty(); }

    const std::string& createdById() const { return createdById_; }
    const std::shared_ptr<Contact>& createdByIdInfo() const { return createdByIdInfo_; }
    const std::string& createdAt() const { return createdAt_; }
    const std::string& title() const { return title_; }
    const std::string& content() const { return content_; }
    void setContent(std::string v) { content_ = std::move(v); }
    const std::vector<std::string>& likeListIds() const { return likeListIds_; }
    void setLikeListIds(std::vector<std::string> v) { likeListIds_ = std::move(v); }
    const Json& attachments() const { return attachments_; }
    void setAttachments(Json v) { attachments_ = std::move(v); }
    const Json& files() const { return files_; }
    void setFiles(Json v) { files_ = std::move(v); }
    const Json& scope() const { return scope_; }
    const Json& atScope() const { return atScope_; }
    const Json& atUser() const { return atUser_; }
    const Json& atGroup() const { return atGroup_; }
    std::int64_t commentCount() const { return commentCount_; }
    bool unread() const { return unread_; }

private:
    std::string createdById_;
    std::shared_ptr<Contact> createdByIdInfo_;
    std::string createdAt_;
    std::string title_;
    std::string content_;
    // User ids taken from each like's "createdById", in reply order.
    std::vector<std::string> likeListIds_;
    Json attachments_ = Json::array();
    // Filled from the key "newAttachments", not "files"; fileObjects reads this one, while
    // attachments_ comes from "attachments".
    Json files_ = Json::array();
    Json scope_ = Json::array();
    Json atScope_ = Json::array();
    Json atUser_ = Json::array();
    Json atGroup_ = Json::array();
    // Stays 0 when the reply's count is not a plain decimal number.
    std::int64_t commentCount_ = 0;
    bool unread_ = false;
};
