/*
 * Offers two ways to recognise a card as a two-row table and passes the tapped row to a delegate.
 * loadView makes the table the controller's whole view, viewDidLoad connects it to the controller
 * as data source and delegate, and cellForRow fills the rows. The cells come from a builder in the
 * interface registry, which also creates their labels. A tap runs from didSelectRow to
 * buttonTouchUpInside, which asks afresh whether the card app is installed.
 */
#include "crm/customers/CrmCamCardSelectView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/graphics/Font.h"
#include "platform/kits/CCOpenAPI.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kCellWidth = 250;

// Puts the app's state in place of "%@" in kLocalStatus, giving "需要安装第三方APP（已安装)" when it is
// ready. An installed app that lacks API support reads as not installed here. The constant must
// keep its "%@": without it find returns npos and replace throws.
std::string localStatus()
{
    std::string text = CrmCamCardSelectView::kLocalStatus;
    const bool ready = platform::CCOpenAPI::isCCAppInstalled() && platform::CCOpenAPI::isCCAppSupportAPI();
    text.replace(text.find("%@"), 2, ready ? CrmCamCardSelectView::kInstalled : CrmCamCardSelectView::kNotInstalled);
    return text;
}

} // namespace

// Creates no labels. They come from the builder in registerInterface, so a cell made directly
// returns null from both label getters.
CrmCamCardSelectViewCell::CrmCamCardSelectViewCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, CrmCamCardSelectViewCell::kInterfaceName)
{
}

void CrmCamCardSelectViewCell::registerInterface()
{
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) {
        auto cell = std::make_shared<CrmCamCardSelectViewCell>();
        cell->setFrame({ 0, 0, kCellWidth, CrmCamCardSelectView::kRowHeight });
        auto title = std::make_shared<platform::Label>(platform::Rect(20, 12, kCellWidth - 40, 22));
        title->setFont(platform::Font::systemFont(16));
        title->setTextColor(platform::Color::rgb(51, 51, 51));
        title->setAccessibilityIdentifier("operatieLabel");
        auto status = std::make_shared<platform::Label>(platform::Rect(20, 38, kCellWidth - 30, 18));
        status->setFont(platform::Font::systemFont(11));
        status->setTextColor(platform::Color::rgb(155, 155, 155));
        status->setAccessibilityIdentifier("operatieStatusLabel");
        cell->contentView()->addSubview(title);
        cell->contentView()->addSubview(status);
        // These are weak references: the labels live on as subviews of the content view once the
        // lambda's own pointers are gone.
        cell->operatieLabel_ = title;
        cell->operatieStatusLabel_ = status;
        return cell;
    });
}

std::shared_ptr<platform::TableView> CrmCamCardSelectView::tableView()
{
    return std::dynamic_pointer_cast<platform::TableView>(view());
}

void CrmCamCardSelectView::loadView()
{
    // The height of 136 is two rows of kRowHeight, 68 each.
    auto table = std::make_shared<platform::TableView>(platform::Rect(0, 0, kCellWidth, 136), platform::TableViewStyle::Plain);
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setAccessibilityIdentifier("crmCamCardSelect");
    setView(table);
}

void CrmCamCardSelectView::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<CrmCamCardSelectView>(shared_from_this());
    auto table = tableView();
    table->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
}

std::shared_ptr<platform::TableViewCell> CrmCamCardSelectView::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<CrmCamCardSelectViewCell>(
        table.dequeueReusableCell(CrmCamCardSelectViewCell::kInterfaceName));
    if (!cell) {
        // The builder has to be registered before instantiateAs asks for it by name.
        if (!platform::InterfaceRegistry::hasBuilder(CrmCamCardSelectViewCell::kInterfaceName))
            CrmCamCardSelectViewCell::registerInterface();
        cell = platform::InterfaceRegistry::instantiateAs<CrmCamCardSelectViewCell>(CrmCamCardSelectViewCell::kInterfaceName);
    }
    const bool local = path.row == 0;
    cell->operatieLabel()->setText(local ? kLocalTitle : kWebTitle);
    // Worked out each time a row is filled, so a reloaded table shows the app's present state and
    // a reused cell loses its old text.
    cell->operatieStatusLabel()->setText(local ? localStatus() : std::string(kWebStatus));
    cell->setBackgroundView(std::make_shared<platform::ImageView>(bundleImage("custom_back_nomal")));
    cell->setSelectedBackgroundView(std::make_shared<platform::ImageView>(bundleImage("custom_back_pressed")));
    return cell;
}

void CrmCamCardSelectView::didSelectRow(platform::TableView&, const platform::IndexPath& path)
{
    buttonTouchUpInside(path.row);
}

void CrmCamCardSelectView::buttonTouchUpInside(long row)
{
    if (auto delegate = this->delegate())
        delegate->onButtonTouchUpInside(row, platform::CCOpenAPI::isCCAppInstalled());
}
