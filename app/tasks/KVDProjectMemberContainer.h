#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "contacts/Contact.h"

// What a project and a team have alike: leaders and participators (members
// who are not leaders), and the member changes the server confirmed. The
// member screens and the project client work on either through this.
class KVDProjectMemberContainer {
public:
    static constexpr std::int64_t kRoleLeader = 1;
    static constexpr std::int64_t kRoleParticipator = 2;
    static constexpr const char* kLeaderTitle = "管理员";
    static constexpr const char* kParticipatorTitle = "成员";

    virtual ~KVDProjectMemberContainer() = default;

    const Contact::List& leadersInfo() const { return leadersInfo_; }
    void setLeadersInfo(Contact::List v) { leadersInfo_ = std::move(v); }
    const Contact::List& participatorsInfo() const { return participatorsInfo_; }
    void setParticipatorsInfo(Contact::List v) { participatorsInfo_ = std::move(v); }
    // A new list: the leaders, then the participators.
    Contact::List allMembersInfo() const;

    // Only members of the container's leaders may change its members.
    bool canChangeMemberRow(const std::string& userId) const { return isMyLeader(userId); }
    bool canChangeMembers(const std::string& userId) const { return isMyLeader(userId); }
    // Never true for an empty id.
    bool isMyLeader(const std::string& userId) const { return Contact::contactsContainsId(leadersInfo_, userId); }
    bool isMyParticipator(const std::string& userId) const
    {
        return Contact::contactsContainsId(participatorsInfo_, userId);
    }
    bool isMyMember(const std::string& userId) const { return isMyLeader(userId) || isMyParticipator(userId); }

    std::int64_t roleForMember(const Contact& member) const;
    std::string titleForMember(const Contact& member) const;

    // Each is false, changing nothing, for a contact without id. The
    // contact is held by value: callers pass elements of the lists changed.
    bool kickMember(std::shared_ptr<Contact> member);
    bool kickLeader(std::shared_ptr<Contact> member);
    // Role 1 moves the contact to the end of the leaders, role 2 to the end
    // of the participators; another role changes nothing but answers true.
    bool changeMember(std::shared_ptr<Contact> member, std::int64_t role);

protected:
    Contact::List leadersInfo_;
    Contact::List participatorsInfo_;
};

// Contact lists of organisations with thousands of users: look-ups by id go
// through a hash index, never a scan per element.
class ContactIndex {
public:
    explicit ContactIndex(const Contact::List& contacts = {});
    void add(const std::shared_ptr<Contact>& contact);
    // An equal contact (same id, compatible kind) is in the index.
    bool containsEqual(const Contact& contact) const;

private:
    std::unordered_multimap<std::string, const Contact*> byId_;
    Contact::List kept_;
};
