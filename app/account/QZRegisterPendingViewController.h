#pragma once
#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"

#include <memory>
#include <string>

namespace platform {
class Button;
class Label;
}

// Tells a user whose membership of an organisation still waits for an
// administrator's approval that the sign-in cannot go on yet, shows the
// organisation, account, name and job title, and reminds the
// organisation's administrators on request. Main thread only.
class QZRegisterPendingViewController : public QZViewController {
public:
    static constexpr const char* kNibName = "QZRegisterPendingViewController";
    static constexpr const char* kTitle = "等待审核";
    static constexpr const char* kExplanation = "您的加入申请已提交，正在等待管理员审核。审核通过后即可登录。";
    static constexpr const char* kNoticeAdminTitle = "提醒管理员审核";
    static constexpr const char* kNoticeSentTitle = "提示";
    static constexpr const char* kNoticeSentMessage = "提醒发送成功";
    static constexpr const char* kNoticeSentButton = "确定";

    QZRegisterPendingViewController();
    ~QZRegisterPendingViewController() override;
    // Missing texts are taken from the profile.
    static std::shared_ptr<QZRegisterPendingViewController> initWithDictionary(const Json& profile);

    void viewDidLoad() override;
    // GET "openaccount/noticeadmin" with the organisation and the name.
    void noticeAdmin();

    const std::string& organization() const { return organization_; }
    void setOrganization(std::string v) { organization_ = std::move(v); }
    const std::string& loginAccount() const { return loginAccount_; }
    void setLoginAccount(std::string v) { loginAccount_ = std::move(v); }
    const std::string& fullname() const { return fullname_; }
    void setFullname(std::string v) { fullname_ = std::move(v); }
    const std::string& jobTitle() const { return jobTitle_; }
    void setJobTitle(std::string v) { jobTitle_ = std::move(v); }
    const std::string& organizationId() const { return organizationId_; }
    void setOrganizationId(std::string v) { organizationId_ = std::move(v); }
    const Json& infoDict() const { return *infoDict_; }
    void setInfoDict(const Json& v);

    // --- Outlets ---
    std::shared_ptr<platform::Label> companyNameLabel;
    std::shared_ptr<platform::Label> loginIdLabel;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> jobTitleLabel;
    std::shared_ptr<platform::Button> noticeAdminButton;

    static void registerInterface();

private:
    std::string organization_;
    std::string loginAccount_;
    std::string fullname_;
    std::string jobTitle_;
    std::string organizationId_;
    std::unique_ptr<Json> infoDict_;
};
