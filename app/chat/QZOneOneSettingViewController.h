#pragma once
#include "chat/QZChatRoomSettingViewController.h"

#include <functional>
#include <string>

// The settings of a one-to-one conversation and of the assistant's
// ("聊天详情"): the partner's avatar with an add tile that starts a chat
// group with the partner, and the do-not-disturb and pin switches. Loading
// and the switches are the group settings'. Main thread.
class QZOneOneSettingViewController : public QZChatRoomSettingViewController {
public:
    static constexpr const char* kTitle = "聊天详情";

    QZOneOneSettingViewController();

    // Run with the new group's id and name once a group was started here.
    using CreateGroupCompletion = std::function<void(const std::string& groupId, const std::string& groupName)>;
    const CreateGroupCompletion& createGroupCompletionBlock() const { return createGroupCompletionBlock_; }
    void setCreateGroupCompletionBlock(CreateGroupCompletion block) { createGroupCompletionBlock_ = std::move(block); }

    void viewDidLoad() override;
    void setHeader() override;
    // Starts a group of the picked colleagues and the members shown.
    void addUser() override;
    void deleteUser() override { }
    bool isQunzu(std::size_t) const override { return false; }
    // What the picker's confirmation does: the group, then its settings in
    // place of the picker and this screen.
    void createGroupWithPicked(const std::vector<std::string>& pickedIds);

    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int section) override { return section == 0 ? 2 : 0; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override { table.deselectRow(indexPath, true); }

private:
    CreateGroupCompletion createGroupCompletionBlock_;
};
