/*
 * Builds and fills one table row with a title, two address lines and a switch. registerInterface
 * files buildEnviroCell under the interface name, and that builder creates the cell, hands it its
 * outlets and then calls awakeFromNib. Data arrives through setEnvDict, which keeps a copy of the
 * dictionary and passes each text through a setter that updates both the stored string and its
 * label. The cell holds its outlets weakly, so each use locks the reference and skips a view that
 * is gone.
 */
#include "SDK/NetClient/screen/ChangEnviroTableViewCell.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Switch.h"

#include <nlohmann/json.hpp>

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

namespace {

// The last line starts at 57 and is 18 high, so it ends at 75 and leaves 10 points below it, the
// same as above the title.
constexpr double kEnviroCellHeight = 85;
// Room on the right for the switch and its margins.
constexpr double kEnviroSwitchRoom = 51 + 20 + 12;

// Middle truncation keeps both ends of a long address readable, and the flexible width lets the
// label grow with the row.
std::shared_ptr<platform::Label> enviroCellLabel(platform::Rect frame, platform::Color color)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setTextColor(color);
    label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    label->setLineBreakMode(platform::LineBreakMode::TruncatingMiddle);
    return label;
}

// The interface file of the row, played in code: three lines on the left,
// the switch centred on the right.
std::shared_ptr<platform::Responder> buildEnviroCell(platform::Responder*)
{
    const double width = 375;
    auto cell = std::make_shared<ChangEnviroTableViewCell>();
    cell->setFrame({ 0, 0, width, kEnviroCellHeight });
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto content = cell->contentView();
    content->setFrame(cell->bounds());

    // 375 - 15 - 83 = 277, so the labels end at x = 292, where the room for the switch begins.
    const double textWidth = width - 15 - kEnviroSwitchRoom;
    auto title = enviroCellLabel({ 15, 10, textWidth, 24 }, platform::Color::rgb(51, 51, 51));
    auto api = enviroCellLabel({ 15, 36, textWidth, 18 }, platform::Color::rgb(102, 102, 102));
    auto mqtt = enviroCellLabel({ 15, 57, textWidth, 18 }, platform::Color::rgb(102, 102, 102));
    auto toggle = std::make_shared<platform::Switch>();
    // The switch is placed by the constraints below; constraints derived from its autoresizing
    // mask would conflict with them.
    toggle->setTranslatesAutoresizingMaskIntoConstraints(false);
    for (const auto& view : std::vector<std::shared_ptr<platform::View>> { title, api, mqtt, toggle })
        content->addSubview(view);

    // Reads as content trailing = switch trailing + 20, so a larger constant moves the switch
    // further left.
    auto trailing = LayoutConstraint::create(content, LayoutAttribute::Trailing, LayoutRelation::Equal, toggle,
        LayoutAttribute::Trailing, 1, 20);
    content->addConstraints({ trailing,
        LayoutConstraint::create(toggle, LayoutAttribute::CenterY, LayoutRelation::Equal, content,
            LayoutAttribute::CenterY) });

    // The outlets must be set before awakeFromNib, which adjusts the trailing constraint through
    // them.
    cell->setOutlets(toggle, title, api, mqtt, trailing);
    cell->awakeFromNib();
    return cell;
}

} // namespace

void ChangEnviroTableViewCell::registerInterface()
{
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, buildEnviroCell);
}

// Starts with an empty object so that envDict() has something to return before the first
// setEnvDict.
ChangEnviroTableViewCell::ChangEnviroTableViewCell()
    : envDict_(std::make_unique<Json>(Json::object()))
{
}

// Defaulted here, where the JSON library is included, because destroying envDict_ needs the
// complete type.
ChangEnviroTableViewCell::~ChangEnviroTableViewCell() = default;

void ChangEnviroTableViewCell::setOutlets(const std::shared_ptr<platform::Switch>& environmentSwitch,
    const std::shared_ptr<platform::Label>& title, const std::shared_ptr<platform::Label>& api,
    const std::shared_ptr<platform::Label>& mqtt, const std::shared_ptr<platform::LayoutConstraint>& trailing)
{
    environmentSwitchbutton_ = environmentSwitch;
    labelOfEnvironmentTitle_ = title;
    LableOfEnvironmentAPI_ = api;
    lableOfEnvironmentMQTT_ = mqtt;
    layerTrailingSwichButton_ = trailing;
}

void ChangEnviroTableViewCell::awakeFromNib()
{
    // Without the constraint outlet nothing happens; the height must be exactly 480 for the
    // narrower margin.
    if (auto trailing = layerTrailingSwichButton())
        trailing->setConstant(DeviceUtility::screenHeight() == 480 ? 12 : 20);
}

const Json& ChangEnviroTableViewCell::envDict() const
{
    return *envDict_;
}

void ChangEnviroTableViewCell::setEnvDict(const Json& dict)
{
    *envDict_ = dict;
    setEnviromentTitle(jsonStringAtPath(dict, "Title"));
    // The prefix becomes part of the stored value, so enviromentAPI() returns "API:" plus the
    // address, not the bare address.
    setEnviromentAPI("API:" + jsonStringAtPath(dict, "setting_custom_api"));
    setEnviromentMQTT("MQTT:" + jsonStringAtPath(dict, "setting_custom_mqtt"));
    if (auto toggle = environmentSwitchbutton())
        toggle->setOn(jsonStringAtPath(dict, "isSelect") == "YES");
}

void ChangEnviroTableViewCell::setEnviromentTitle(const std::string& title)
{
    // An unchanged title returns before the label is touched, so the outlets have to be in place
    // before the first title is set.
    if (title == enviromentTitle_)
        return;
    enviromentTitle_ = title;
    if (auto label = labelOfEnvironmentTitle()) {
        label->setText(title);
        label->setFont(platform::Font::boldSystemFont(17));
    }
}

void ChangEnviroTableViewCell::setEnviromentAPI(const std::string& api)
{
    if (api == enviromentAPI_)
        return;
    enviromentAPI_ = api;
    if (auto label = LableOfEnvironmentAPI()) {
        label->setText(api);
        label->setFont(platform::Font::systemFont(14));
    }
}

void ChangEnviroTableViewCell::setEnviromentMQTT(const std::string& mqtt)
{
    if (mqtt == enviromentMQTT_)
        return;
    enviromentMQTT_ = mqtt;
    if (auto label = lableOfEnvironmentMQTT()) {
        label->setText(mqtt);
        label->setFont(platform::Font::systemFont(14));
    }
}
