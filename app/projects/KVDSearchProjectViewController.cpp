/*
 * Adapts the general search screen to projects and lays a centred hint over it. The constructor
 * fixes the search type, viewDidLoad() builds and places the hint, and the first text change hides
 * it. The base class is called first in each override, and the hint exists only once the view has
 * loaded.
 */
#include "projects/KVDSearchProjectViewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/KVDUI.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kSearchHintWidth = 240;
constexpr double kSearchHintHeight = 110;
constexpr double kSearchHintImageSide = 64;

// A magnifier over one line of text.
std::shared_ptr<platform::View> makeProjectBlankSearchView()
{
    // The parts fit the fixed box: the picture starts at (240 - 64) / 2 = 88 and ends at 64, and
    // the label runs from 80 to 102, inside the height of 110.
    auto hint = std::make_shared<platform::View>(platform::Rect(0, 0, kSearchHintWidth, kSearchHintHeight));
    auto image = std::make_shared<platform::ImageView>(
        platform::Rect((kSearchHintWidth - kSearchHintImageSide) / 2, 0, kSearchHintImageSide, kSearchHintImageSide));
    image->setImage(bundleImage("search_project_blank"));
    hint->addSubview(image);
    auto label = std::make_shared<platform::Label>(platform::Rect(0, kSearchHintImageSide + 16, kSearchHintWidth, 22));
    label->setText(KVDSearchProjectViewController::kHintText);
    label->setFont(platform::Font::systemFont(14));
    label->setTextColor(platform::Color::white(0.6));
    label->setTextAlignment(platform::TextAlignment::Center);
    hint->addSubview(label);
    return hint;
}

} // namespace

KVDSearchProjectViewController::KVDSearchProjectViewController()
{
    setType(kProjectType);
}

void KVDSearchProjectViewController::viewDidLoad()
{
    SubSearchViewController::viewDidLoad();
    initialView_ = makeProjectBlankSearchView();
    const platform::Rect bounds = view()->bounds();
    // Centres the hint across the width only; a view 375 wide puts it at 67.5. The vertical place
    // is the fixed kHintTop.
    initialView_->setFrame(platform::Rect((bounds.width() - kSearchHintWidth) / 2, kHintTop, kSearchHintWidth, kSearchHintHeight));
    // Both side margins flex, so the hint stays centred when the view's width changes later.
    initialView_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleRightMargin);
    view()->addSubview(initialView_);
    view()->setTintColor(KVDGreen());
}

void KVDSearchProjectViewController::viewWillAppear(bool animated)
{
    SubSearchViewController::viewWillAppear(animated);
    // Still inside the project module: its green bar.
    KVDUI::greenIt(*this);
}

void KVDSearchProjectViewController::searchBarTextDidChange(platform::SearchBar& bar, const std::string& text)
{
    SubSearchViewController::searchBarTextDidChange(bar, text);
    // Nothing in this class shows the hint again. It needs the view to be loaded, as initialView_
    // is null before that.
    initialView_->setHidden(true);
}
