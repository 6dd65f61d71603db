#pragma once
#include <memory>

#include "platform/ui/ViewController.h"

namespace platform {
class TableView;
enum class TableViewStyle;
enum class TableViewCellSeparatorStyle;
}

// The base of the project module's screens: each paints the shared bar green
// as it comes on screen and blue as it leaves, so that a screen of the rest
// of the app shown next finds its own colour.
class KVDViewController : public platform::ViewController {
public:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The grey ground the module's tables and lists lie on.
    static platform::Color groundColor();
    // The screen's table on that ground, added to its view: `frame` growing
    // and shrinking with the view, the screen its data source and delegate
    // where it is one. Static, for the module's screens on other bases too.
    static std::shared_ptr<platform::TableView> addGroundTable(platform::ViewController& screen, platform::Rect frame,
        platform::TableViewStyle style, platform::TableViewCellSeparatorStyle separators);

protected:
    virtual void changeColorOnPresent();
    virtual void changeColorOnDismiss();
};
