#pragma once
#include "work/detailPage/ShareDetailVC.h"

// One activity of a project read and discussed as a share post, in the
// module's green, with the project's rights: only members comment and like.
class KVDActivityDetailVC : public ShareDetailVC {
public:
    static constexpr const char* kNoComment = "非项目成员不能评论";
    static constexpr const char* kNoPraise = "非项目成员不能点赞";

    KVDActivityDetailVC();

    void setCanClickPraise(bool on) { canClickPraise_ = on; }
    bool canClickPraise() const { return canClickPraise_; }
    void setCanCommentToActivity(bool on) { canCommentToActivity_ = on; }
    bool canCommentToActivity() const { return canCommentToActivity_; }

    // Always one of the project's: its bar stays green whether or not the
    // post's reply names the project.
    bool isForProject() const override { return true; }
    bool needTreasure() const override { return false; }
    bool needDelete() const override { return false; }
    void loadDetailFooter() override { }
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void comment(const std::optional<std::string>& commentId, const std::shared_ptr<Contact>& user) override;
    void like() override;

private:
    bool canClickPraise_ = false;
    bool canCommentToActivity_ = false;
};
