/*
 * Ties the navigation bar's colour to a screen's appearance: the two view callbacks call a pair of
 * virtual hooks, which a subclass can override to paint other colours or none. It also builds the
 * table that the screens share, wired to whichever table roles the screen implements.
 */
#include "SDK/customViews/KVDViewController.h"

#include "SDK/customViews/KVDUI.h"
#include "platform/ui/TableView.h"

void KVDViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    changeColorOnPresent();
}

void KVDViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    changeColorOnDismiss();
}

void KVDViewController::changeColorOnPresent()
{
    KVDUI::greenIt(*this);
}

void KVDViewController::changeColorOnDismiss()
{
    KVDUI::blueIt(*this);
}

platform::Color KVDViewController::groundColor()
{
    return { 0.957, 0.965, 0.973, 1 };
}

std::shared_ptr<platform::TableView> KVDViewController::addGroundTable(platform::ViewController& screen, platform::Rect frame,
    platform::TableViewStyle style, platform::TableViewCellSeparatorStyle separators)
{
    auto table = std::make_shared<platform::TableView>(frame, style);
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    table->setSeparatorStyle(separators);
    table->setBackgroundColor(groundColor());
    // The screen must already be held by a shared pointer here, so this cannot be called from its
    // constructor.
    const auto self = screen.sharedFromThis();
    // The cast gives null for a screen that is no data source, and the table's source is then left
    // unset; the delegate works alike.
    if (auto source = std::dynamic_pointer_cast<platform::TableViewDataSource>(self))
        table->setDataSource(source);
    if (auto delegate = std::dynamic_pointer_cast<platform::TableViewDelegate>(self))
        table->setDelegate(delegate);
    screen.view()->addSubview(table);
    return table;
}
