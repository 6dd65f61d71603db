#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}

// Accounts and what hangs on them: sign-in, SMS and picture codes, passwords,
// sign-up, the user's profiles in other organisations, uploaded files, the Me
// page's settings and feedback (world/account.json: "accounts",
// "otherOrganizations").
struct DemoAccountState {
    struct Account {
        std::string login;  // lower case
        std::string userId;
        std::string salt;
        std::string sha256;
        // What the account's tokens are made from: the first password's
        // digest, kept through password changes so that the session that
        // changed it goes on.
        std::string tokenKey;
    };
    std::vector<Account> accounts;

    // The SMS and picture codes of each number (not seeded).
    struct SmsState {
        std::string code;
        std::int64_t issuedMs = 0;
        int codesSincePicture = 0;
        std::string pictureCode;
    };
    std::map<std::string, SmsState> sms;

    // The Me page: what each user edited on the profile screen, the
    // message-notification settings last saved, and the feedback received.
    std::map<std::string, Json> profileFields;
    std::map<std::string, Json> notifyConfigs;
    std::vector<std::string> feedback;

    // Account and security: the code last sent for a new login mobile, by
    // account holder (not seeded).
    struct MobileChange {
        std::string mobile;
        std::string code;
        std::int64_t issuedMs = 0;
    };
    std::map<std::string, MobileChange> mobileChanges;

    // Organisations: the other organisations, the profiles that the holder
    // of an account has in them (one user id each), their join requests
    // still waiting, and what members change of their profile.
    struct Organization {
        std::string id;
        std::string fullname;
        std::set<std::string> pending;  // user ids whose join request waits
    };
    std::vector<Organization> otherOrganizations;
    std::map<std::string, std::string> organizationOfEntry;  // user or department id -> other organisation
    std::map<std::string, std::string> profileOwner;         // profile user id -> account holder's user id
    std::map<std::string, std::string> avatars;              // user id -> picture address
    std::map<std::string, std::string> files;                // uploaded or seeded file id -> bytes

    const Organization* otherOrganization(const std::string& orgId) const
    {
        for (const auto& o : otherOrganizations)
            if (o.id == orgId)
                return &o;
        return nullptr;
    }
    // The user whose account signs a profile in: the profile's holder, or
    // the user itself.
    std::string accountHolder(const std::string& userId) const
    {
        const auto it = profileOwner.find(userId);
        return it == profileOwner.end() ? userId : it->second;
    }
    // Every profile of the holder of the user's account, the user included.
    std::vector<std::string> profilesOf(const std::string& userId) const
    {
        const std::string holder = accountHolder(userId);
        std::vector<std::string> out { holder };
        for (const auto& [profile, owner] : profileOwner)
            if (owner == holder)
                out.push_back(profile);
        return out;
    }
    const Account* accountOf(const std::string& userId) const
    {
        for (const auto& a : accounts)
            if (a.userId == accountHolder(userId))
                return &a;
        return nullptr;
    }
};

void readAccountSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addAccountRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
