#pragma once
#include <string>

#include "work/detailPage/QZWorkStatusDetailViewController.h"

namespace platform {
class Label;
}

// A share post read and discussed: 分享详情, or a project's 动态 in green
// when the post belongs to a project. The project activity detail builds on
// it: it may replace the title word after construction, answer
// needTreasure/needDelete, replace loadDetailFooter and repaint the bar in
// viewWillAppear/viewWillDisappear after calling these.
class ShareDetailVC : public QZWorkStatusDetailViewController {
public:
    static constexpr const char* kObjectType = "105";

    ShareDetailVC();

    void setShareId(std::string id);
    const std::string& shareId() const { return shareId_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void requestAll() override;
    void requestComments() override;
    void didPopulateComment() override;
    bool isNeedAt() const override { return !isForProject(); }
    // A project's post is not a favourite.
    bool needTreasure() const override { return QZWorkStatusDetailViewController::needTreasure() && !projectLook_; }
    void loadDetailHeader() override;
    void loadDetailFooter() override;

    void requestShareInfo();
    void onRequestInfo(const Json& detail);
    // The bar's colour, the title word and the favourite follow whether the
    // loaded post belongs to a project.
    void refreshProjectRelatedStuff();
    virtual bool isForProject() const;
    bool isProjectLook() const { return projectLook_; }

private:
    void scrollToCommentsOnce();

    std::string shareId_;
    bool projectLook_ = false;
    bool scrolledToComments_ = false;
    std::shared_ptr<platform::Label> shareNameLabel_;
    std::shared_ptr<platform::Label> shareDateLabel_;
};
