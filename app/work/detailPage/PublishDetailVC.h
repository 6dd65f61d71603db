#pragma once
#include <string>

#include "work/detailPage/QZWorkStatusDetailViewController.h"

// An announcement read and discussed: 公告详情, on top until the end of its
// "publicPeriodUntil" day, deleting it tells the workbench's card.
class PublishDetailVC : public QZWorkStatusDetailViewController {
public:
    static constexpr const char* kObjectType = "104";

    PublishDetailVC();

    void setPublishId(std::string id);
    const std::string& publishId() const { return publishId_; }

    void viewDidLoad() override;
    void requestAll() override;
    void requestComments() override;
    std::string titleForCommentView() const override { return "评论"; }

    void requestPublishInfo();
    void onRequestInfo(const Json& detail);

private:
    std::string publishId_;
};
