#pragma once
#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <string>

// "邀请同事": the organisation's invitation sent by text message, through
// WeChat or copied, and the review lists of join requests with the number
// waiting. The invitation's text, link and counts are the server's. Main
// thread.
class QZInviteVC : public QZViewController, public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "邀请同事";
    static constexpr const char* kCopiedText = "已经将邀请信息复制到剪贴板";

    QZInviteVC();
    static void registerScreen();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // GET "user/settings/invitation"; the completion (when given) runs
    // after the outcome either way.
    void requestInviteText(std::function<void()> completion);
    void invite(const platform::IndexPath& indexPath);

    const std::string& inviteText() const { return inviteText_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

    int numberOfSections(platform::TableView&) override { return 5; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    void sendRest(int section);

    std::string inviteText_;
    // From the invitation settings: the pending join requests and the
    // WeChat share.
    std::string pendingCount_;
    std::string shareUrl_;
    std::string shareTitle_;
    std::string shareDescription_;
    std::shared_ptr<platform::TableView> tableView_;
};
