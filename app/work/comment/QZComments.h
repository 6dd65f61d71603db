/*
 * Holds the data of one comment as plain values that rows read and other code may overwrite. An
 * object is either filled from a server entry or made empty and filled through the setters. The
 * setters store what they are given without adjusting related fields, so a caller that changes one
 * value keeps the others in agreement.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SDK/NetClient/QZModel.h"

// Declared by name only, which is enough for the shared_ptr members here; code that looks inside a
// contact or file includes that class's own header.
class Contact;
class OAFileCenterFile;

// One comment on a work object, or a log line the server wrote into its
// list, with the texts a comment row shows. A reply's content starts with
// "回复<name>: ".
class QZComments : public QZModel {
public:
    using ContactList = std::vector<std::shared_ptr<Contact>>;

    // An empty comment starts from the member defaults: unread, no log line, system type 2.
    QZComments() = default;
    explicit QZComments(const Json& dict);

    const std::string& commentId() const { return commentId_; }
    void setCommentId(std::string v) { commentId_ = std::move(v); }
    const std::string& content() const { return content_; }
    // Replaces the whole text, a reply's prefix included; the prefix is not put back.
    void setContent(std::string v) { content_ = std::move(v); }
    const std::string& formattedData() const { return formattedData_; }
    void setFormattedData(std::string v) { formattedData_ = std::move(v); }
    const std::shared_ptr<Contact>& createdByIdInfo() const { return createdByIdInfo_; }
    void setCreatedByIdInfo(std::shared_ptr<Contact> v) { createdByIdInfo_ = std::move(v); }
    const std::shared_ptr<Contact>& replyToIdInfo() const { return replyToIdInfo_; }
    void setReplyToIdInfo(std::shared_ptr<Contact> v) { replyToIdInfo_ = std::move(v); }
    const ContactList& atUserInfo() const { return atUserInfo_; }
    void setAtUserInfo(ContactList v) { atUserInfo_ = std::move(v); }
    const ContactList& atGroupInfo() const { return atGroupInfo_; }
    void setAtGroupInfo(ContactList v) { atGroupInfo_ = std::move(v); }
    const ContactList& validAtInfo() const { return validAtInfo_; }
    void setValidAtInfo(ContactList v) { validAtInfo_ = std::move(v); }
    bool isSystemComment() const { return isSystemComment_; }
    void setIsSystemComment(bool v) { isSystemComment_ = v; }
    // 0 unfinished task, 1 modified, 2 finished (and anything unknown).
    std::int32_t systemType() const { return systemType_; }
    // Takes any number unchecked, while the JSON constructor yields just 0, 1 or 2.
    void setSystemType(std::int32_t v) { systemType_ = v; }
    bool unread() const { return unread_; }
    void setUnread(bool v) { unread_ = v; }
    const std::vector<std::string>& imageUrlList() const { return imageUrlList_; }
    void setImageUrlList(std::vector<std::string> v) { imageUrlList_ = std::move(v); }
    const std::vector<std::shared_ptr<OAFileCenterFile>>& fileList() const { return fileList_; }
    void setFileList(std::vector<std::shared_ptr<OAFileCenterFile>> v) { fileList_ = std::move(v); }
    bool isAnnoucement() const { return isAnnoucement_; }
    void setIsAnnoucement(bool v) { isAnnoucement_ = v; }

private:
    std::string commentId_;
    std::string content_;
    std::string formattedData_;
    std::shared_ptr<Contact> createdByIdInfo_;
    std::shared_ptr<Contact> replyToIdInfo_;
    ContactList atUserInfo_;
    ContactList atGroupInfo_;
    ContactList validAtInfo_;
    bool isSystemComment_ = false;
    std::int32_t systemType_ = 2;
    bool unread_ = true;
    std::vector<std::string> imageUrlList_;
    std::vector<std::shared_ptr<OAFileCenterFile>> fileList_;
    // The JSON constructor does not read this flag, so it stays false until the setter is called.
    bool isAnnoucement_ = false;
};
