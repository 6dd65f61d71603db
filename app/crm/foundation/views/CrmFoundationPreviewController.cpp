/*
 * Shows one of the CRM's shared views on an otherwise empty screen, picked by the string given at
 * construction. The choice becomes the screen's title, and viewDidLoad builds either a card under
 * the loading overlay or a table with the empty state.
 */
#include "crm/foundation/views/CrmFoundationPreviewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmLoadingView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

CrmFoundationPreviewController::CrmFoundationPreviewController(std::string choice)
    : choice_(std::move(choice))
{
    // The title is read from choice_, because the parameter has already been moved from.
    setTitle(choice_);
}

void CrmFoundationPreviewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    const auto bounds = root->bounds();
    if (choice_ == kLoading) {
        // A chart card waiting for its figures.
        auto card = std::make_shared<platform::View>(platform::Rect(12, 20, bounds.width() - 24, 220));
        card->setBackgroundColor(platform::Color::whiteColor());
        card->setCornerRadius(4);
        CrmUtil::addShadowToView(*card);
        auto caption = std::make_shared<platform::Label>(platform::Rect(12, 10, card->bounds().width() - 24, 20));
        caption->setText("销售漏斗");
        caption->setFont(crmLightFontOfSize(15));
        card->addSubview(caption);
        root->addSubview(card);
        showCrmLoadingInView(*card);
        return;
    }
    // Every choice but kLoading comes here; one that is not kEmptyWithTitle gets the empty state
    // with a blank title.
    auto table = std::make_shared<platform::TableView>(platform::Rect(0, 0, bounds.width(), bounds.height()));
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(table);
    const bool titled = choice_ == kEmptyWithTitle;
    CrmUtil::addBlankBackgroundView(*table, titled ? "暂无客户" : "", "点击右上角“+”新建客户，或从通讯录导入",
                                    bundleImage("crm_customer_blank"), 120);
}
