#pragma once

#include "work/detailPage/QZWorkStatusDetailViewController.h"

// A work report read and discussed: 汇报详情, its copies listed under 抄送.
class QZReportDetailViewController : public QZWorkStatusDetailViewController {
public:
    static constexpr const char* kObjectType = "101";

    QZReportDetailViewController();

    void viewDidLoad() override;
    void onRequestDetail(const Json& detail) override;
    void updateDetailCell() override;
};
