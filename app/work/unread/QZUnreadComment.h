#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/QZModel.h"

class Contact;
class OAFileCenterFile;

// One comment notice of the signed-in user: a colleague's comment, the post
// it was written on and, for a reply, the comment it answers. Every member
// the server leaves out, sends as null or sends as another kind reads as
// its default, so a row always gets texts and arrays. Read-only.
class QZUnreadComment : public QZModel {
public:
    using Contacts = std::vector<std::shared_ptr<Contact>>;
    using Files = std::vector<std::shared_ptr<OAFileCenterFile>>;

    explicit QZUnreadComment(const Json& dict);

    const std::string& commenterReply() const { return commenterReply_; }
    const std::string& commenterOwnerId() const { return commenterOwnerId_; }
    const std::string& commenterId() const { return commenterId_; }
    const std::string& postTitle() const { return postTitle_; }
    const std::string& postId() const { return postId_; }
    const std::string& postOwnerId() const { return postOwnerId_; }
    const std::string& targetReply() const { return targetReply_; }
    const std::string& targetId() const { return targetId_; }
    // People are read on first use: measuring a row asks for few of them.
    const std::shared_ptr<Contact>& commenterUser() const;
    const std::shared_ptr<Contact>& postUser() const;
    const std::shared_ptr<Contact>& targetUser() const;
    // The answered colleague's name, as targetUser() gives it, without
    // making the contact: measuring a reply's row needs the name alone.
    const std::string& targetUserName() const { return targetUserName_; }
    bool unread() const { return unread_; }
    const std::string& objectType() const { return objectType_; }
    bool hasTargetReply() const { return hasTargetReply_; }
    const std::vector<std::string>& commenterImages() const { return commenterImages_; }
    const Files& commenterFiles() const { return commenterFiles_; }
    const std::vector<std::string>& postImages() const { return postImages_; }
    const Files& postFiles() const { return postFiles_; }
    const std::vector<std::string>& targetImages() const { return targetImages_; }
    const Files& targetFiles() const { return targetFiles_; }
    // "HH:mm" today, "昨天", "M-d" this year, else "yyyy-M-d"; worked out on
    // first use, since measuring a row needs no date.
    const std::string& formattedData() const;
    const Contacts& commenterAtUser() const;
    const Contacts& commenterAtGroup() const;
    const Contacts& targetAtUser() const;
    const Contacts& targetAtGroup() const;

    // The members kept as they come and read on first use: people and mentions.
    enum class Later { commenter, postCreator, target, commenterAtUsers, commenterAtGroups, targetAtUsers, targetAtGroups, count };

private:
    // Nothing for a member the notice left out; equal members of notices
    // read one after another share one copy.
    std::array<std::shared_ptr<const Json>, std::size_t(Later::count)> later_;
    std::string commenterReply_, commenterOwnerId_, commenterId_, postTitle_, postId_, postOwnerId_;
    std::string targetReply_, targetId_, objectType_, createdAt_, targetUserName_;
    mutable std::optional<std::string> formattedData_;
    const Json& keptLater(Later member) const;
    const std::shared_ptr<Contact>& contactAt(std::shared_ptr<Contact>& slot, Later member) const;
    const Contacts& contactsAt(std::optional<Contacts>& slot, Later member) const;

    mutable std::shared_ptr<Contact> commenterUser_, postUser_, targetUser_;
    bool unread_ = false;
    bool hasTargetReply_ = false;
    std::vector<std::string> commenterImages_, postImages_, targetImages_;
    Files commenterFiles_, postFiles_, targetFiles_;
    mutable std::optional<Contacts> commenterAtUser_, commenterAtGroup_, targetAtUser_, targetAtGroup_;
};
