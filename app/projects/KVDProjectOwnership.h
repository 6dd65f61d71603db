#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KVDProjectTeam;

// How a project's owner (no team, or one team) and its visibility hold
// together while a project is created or edited: a private project has no
// team, a team project has one, a public one may have either.
struct KVDProjectOwnership {
    std::shared_ptr<KVDProjectTeam> team;
    std::int64_t privacy = 0;

    static constexpr const char* kNameMissing = "请填写项目名";
    static constexpr const char* kPrivateWithTeam = "个人项目不能指定团队";
    static constexpr const char* kTeamWithoutTeam = "团队可见的项目必须指定团队";
    static constexpr std::int64_t kNameLimit = 30;
    static constexpr std::int64_t kDescriptionLimit = 500;
    static constexpr std::int64_t kCodeLimit = 30;

    // A team with an id.
    bool hasTeam() const;
    // After an owner was chosen (and when a screen opens): a team makes a
    // private project a team one, no team makes a team project private.
    void ownerWins();
    // After a visibility was chosen: choosing private drops the team.
    void visibilityWins();
    // Team and public with a team, private and public without.
    std::vector<std::int64_t> offeredPrivacies() const;
    // The first message that refuses these with that name (trimmed); none
    // when they may be sent.
    std::optional<std::string> refusal(const std::string& trimmedName) const;
    // "私有项目", "公开项目", "团队项目".
    static std::string privacyRowText(std::int64_t privacy);
};
