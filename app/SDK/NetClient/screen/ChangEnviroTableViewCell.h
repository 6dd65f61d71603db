#pragma once
#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace platform {
class Label;
class LayoutConstraint;
class Switch;
}

// One server preset on the environment switch screen: its title, API and
// MQTT addresses, and a switch that is on for the active preset. Laid out by
// the interface "ChangEnviroTableViewCell".
class ChangEnviroTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "ChangEnviroTableViewCell";

    // Registers the interface under its name (once).
    static void registerInterface();

    ChangEnviroTableViewCell();
    ~ChangEnviroTableViewCell() override;

    // The switch keeps 12 points from the trailing edge on a 480-point-high
    // screen, 20 elsewhere.
    void awakeFromNib();

    const Json& envDict() const;
    // Shows the preset's "Title", "API:" with its "setting_custom_api",
    // "MQTT:" with its "setting_custom_mqtt"; the switch is on when its
    // "isSelect" is "YES".
    void setEnvDict(const Json& dict);

    const std::string& enviromentTitle() const { return enviromentTitle_; }
    void setEnviromentTitle(const std::string& title);
    const std::string& enviromentAPI() const { return enviromentAPI_; }
    void setEnviromentAPI(const std::string& api);
    const std::string& enviromentMQTT() const { return enviromentMQTT_; }
    void setEnviromentMQTT(const std::string& mqtt);

    // --- Outlets ---
    std::shared_ptr<platform::Switch> environmentSwitchbutton() const { return environmentSwitchbutton_.lock(); }
    std::shared_ptr<platform::Label> labelOfEnvironmentTitle() const { return labelOfEnvironmentTitle_.lock(); }
    std::shared_ptr<platform::Label> LableOfEnvironmentAPI() const { return LableOfEnvironmentAPI_.lock(); }
    std::shared_ptr<platform::Label> lableOfEnvironmentMQTT() const { return lableOfEnvironmentMQTT_.lock(); }
    std::shared_ptr<platform::LayoutConstraint> layerTrailingSwichButton() const { return layerTrailingSwichButton_.lock(); }
    void setOutlets(const std::shared_ptr<platform::Switch>& environmentSwitch,
        const std::shared_ptr<platform::Label>& title, const std::shared_ptr<platform::Label>& api,
        const std::shared_ptr<platform::Label>& mqtt, const std::shared_ptr<platform::LayoutConstraint>& trailing);

private:
    std::unique_ptr<Json> envDict_;
    std::weak_ptr<platform::Switch> environmentSwitchbutton_;
    std::string enviromentTitle_;
    std::string enviromentAPI_;
    std::string enviromentMQTT_;
    std::weak_ptr<platform::Label> labelOfEnvironmentTitle_;
    std::weak_ptr<platform::Label> LableOfEnvironmentAPI_;
    std::weak_ptr<platform::Label> lableOfEnvironmentMQTT_;
    std::weak_ptr<platform::LayoutConstraint> layerTrailingSwichButton_;
};
