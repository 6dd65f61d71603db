#pragma once
#include <string>

#include "baseViewController/QZViewController.h"

// The developer page's look at the CRM's shared views: "空状态（有标题）" and
// "空状态（无标题）" show a list's empty state, "加载中" the charts' loading
// overlay over a card.
class CrmFoundationPreviewController : public QZViewController {
public:
    explicit CrmFoundationPreviewController(std::string choice);
    void viewDidLoad() override;

    static constexpr const char* kEmptyWithTitle = "空状态（有标题）";
    static constexpr const char* kEmptyWithoutTitle = "空状态（无标题）";
    static constexpr const char* kLoading = "加载中";

private:
    std::string choice_;
};
