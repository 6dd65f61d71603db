/*
 * Builds and lays out a title bar that switches between showing a project's name and taking search
 * input. One flag, searching_, decides which half is visible; changing it alone alters nothing on
 * screen until updateSearchUI applies it, moves the keyboard focus and tells the listener. The
 * search button goes through switchSearch, which does both, while outside code may set the flag
 * and apply it separately. Fonts and frames are worked out afresh at layout from the current texts
 * and width.
 */
#include "projects/KVDProjectFilterSearchView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/OASeparatorView.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "projects/UITextFieldEx.h"
#include "projects/ZTTagsControl.h"

namespace {

constexpr double kButtonWidth = 44;
constexpr double kIconSize = 20;

} // namespace

// Set-up is kept out of the constructor because awakeFromNib needs weak_from_this(), which works
// once a shared_ptr owns the view.
std::shared_ptr<KVDProjectFilterSearchView> KVDProjectFilterSearchView::viewFromNib(platform::Rect frame)
{
    auto view = std::make_shared<KVDProjectFilterSearchView>(frame);
    view->awakeFromNib();
    return view;
}

KVDProjectFilterSearchView::KVDProjectFilterSearchView(platform::Rect frame) : platform::View(frame) { }

void KVDProjectFilterSearchView::awakeFromNib()
{
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // The weak pointer is of the base class, hence the cast; casting an expired one gives null,
    // which the handlers test for.
    auto self = [weak] { return std::static_pointer_cast<KVDProjectFilterSearchView>(weak.lock()); };
    backBtn_ = std::make_shared<platform::Button>();
    backBtn_->setImage(bundleImage(kBackImage));
    backBtn_->setAccessibilityIdentifier("KVDProjectFilterSearchViewBack");
    // An icon alone: its name is read out, and the console's "back" finds it.
    backBtn_->setAccessibilityLabel("返回");
    backBtn_->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) {
        if (auto view = self())
            view->backBtnClick();
    });
    addSubview(backBtn_);
    projectTitle_ = std::make_shared<platform::View>();
    addSubview(projectTitle_);
    projectName_ = std::make_shared<platform::Label>();
    projectName_->setTextColor(platform::Color::whiteColor());
    projectName_->setTextAlignment(platform::TextAlignment::Center);
    projectTitle_->addSubview(projectName_);
    teamName_ = std::make_shared<platform::Label>();
    teamName_->setTextColor(platform::Color::whiteColor().withAlpha(0.8));
    teamName_->setTextAlignment(platform::TextAlignment::Center);
    projectTitle_->addSubview(teamName_);
    searchImageView_ = std::make_shared<platform::ImageView>(bundleImage(kSearchImage));
    addSubview(searchImageView_);
    searchTC_ = ZTTagsControl::create();
    addSubview(searchTC_);
    closeBtn_ = std::make_shared<platform::Button>();
    closeBtn_->setTitleColor(platform::Color::whiteColor());
    closeBtn_->setAccessibilityIdentifier("KVDProjectFilterSearchViewSearch");
    closeBtn_->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) {
        if (auto view = self())
            view->switchSearch();
    });
    addSubview(closeBtn_);
    moreBtn_ = std::make_shared<platform::Button>();
    moreBtn_->setImage(bundleImage(kMoreImage));
    moreBtn_->setAccessibilityIdentifier("KVDProjectFilterSearchViewMore");
    addSubview(moreBtn_);
    baseLine_ = std::make_shared<OASeparatorView>();
    // Drawn on the green bar, under the typed text.
    baseLine_->setSeperatorColor(platform::Color::whiteColor());
    addSubview(baseLine_);

    searchTC_->setTagPlaceholder(kPlaceholder);
    auto field = std::make_shared<UITextFieldEx>(bounds());
    field->setBackgroundColor(platform::Color::clear());
    field->setFont(platform::Font::named("HelveticaNeue", 12));
    field->setTextColor(platform::Color::whiteColor());
    field->setDelegate(searchTC_);
    std::weak_ptr<ZTTagsControl> tags = searchTC_;
    // The field is handed to the control below, so a strong capture here could make the two keep
    // each other alive.
    field->setBackSpaceBlock([tags] {
        if (auto control = tags.lock())
            control->removeLastTag();
    });
    // Handed over fully configured; from here on updateSearchUI and the model reach the field
    // through the control.
    searchTC_->setTagInputField(field);
    searching_ = false;
    // No listener can be set yet, so this first call settles the look without reporting anything.
    updateSearchUI();
}

void KVDProjectFilterSearchView::switchSearch()
{
    searching_ = !searching_;
    updateSearchUI();
}

// Applies the flag whether or not it changed, so calling this twice informs the listener twice.
void KVDProjectFilterSearchView::updateSearchUI()
{
    projectTitle_->setHidden(searching_);
    searchTC_->setHidden(!searching_);
    searchImageView_->setHidden(!searching_);
    baseLine_->setHidden(!searching_);
    // The one button serves both ways: a close title while searching, the search icon otherwise,
    // with the other part cleared so they do not show together.
    closeBtn_->setTitle(searching_ ? kCloseTitle : std::string());
    closeBtn_->setImage(searching_ ? nullptr : bundleImage(kSearchImage));
    if (auto field = searchTC_->tagInputField()) {
        if (searching_)
            field->becomeFirstResponder();
        else
            field->resignFirstResponder();
    }
    setNeedsLayout();
    // Comes last, so the listener finds the new look and focus in place. The block is copied
    // because it may replace itself while running.
    if (searchBeginOrEndBlock_) {
        auto block = searchBeginOrEndBlock_;
        block(searching_);
    }
}

void KVDProjectFilterSearchView::backBtnClick()
{
    popOrDismissTop(true);
}

// Runs from layoutSubviews because the labels are handed out and their texts are set from outside
// without notice here; after changing a text, ask for a new layout or the old sizes stay.
void KVDProjectFilterSearchView::updateTitleFonts()
{
    const bool noName = projectName_->text().empty();
    const bool noTeam = teamName_->text().empty();
    projectName_->setFont(platform::Font::systemFont(noTeam ? 17 : 14));
    teamName_->setFont(platform::Font::systemFont(noName ? 17 : 12));
}

void KVDProjectFilterSearchView::layoutSubviews()
{
    platform::View::layoutSubviews();
    updateTitleFonts();
    const double w = bounds().width();
    const double h = bounds().height();
    backBtn_->setFrame({ 0, 0, kButtonWidth, h });
    moreBtn_->setFrame({ w - kButtonWidth, 0, kButtonWidth, h });
    closeBtn_->setFrame({ w - 2 * kButtonWidth, 0, kButtonWidth, h });
    // Room for the title between back on the left and search and more on the right: at width 320
    // that is 320 - 132 = 188. Narrower bars stop at 0 instead of going negative.
    const double middle = std::max(0.0, w - 3 * kButtonWidth);
    projectTitle_->setFrame({ kButtonWidth, 0, middle, h });
    const bool both = !projectName_->text().empty() && !teamName_->text().empty();
    // With both texts the name covers 4 to 26 and the team 26 to 42, which fits the usual height
    // of 44. A single text gets the full height and the empty label shrinks to 0.
    projectName_->setFrame({ 0, both ? 4.0 : 0.0, middle, both ? 22.0 : (teamName_->text().empty() ? h : 0) });
    teamName_->setFrame({ 0, both ? 26.0 : 0.0, middle, both ? 16.0 : (projectName_->text().empty() ? h : 0) });
    searchImageView_->setFrame({ kButtonWidth, (h - kIconSize) / 2, kIconSize, kIconSize });
    // Back button, icon and a gap of 4 put the tags at 68; at width 320 the tag field is then 320
    // - 88 - 68 = 164 wide.
    const double tagsX = kButtonWidth + kIconSize + 4;
    searchTC_->setFrame({ tagsX, 8, std::max(0.0, w - 2 * kButtonWidth - tagsX), h - 16 });
    // Position and width along the row are kept as they are; the height alone follows the bar.
    if (auto field = searchTC_->tagInputField())
        field->setFrame({ field->frame().x(), 0, field->frame().width(), h - 16 });
    // Has to follow the new frames, so that the tags are arranged for the current size.
    searchTC_->reloadTagSubviews();
    // h - 8 is the lower edge of the tag field, which starts at 8 and is h - 16 high: 36 in a bar
    // of 44.
    baseLine_->setFrame({ tagsX, h - 8, std::max(0.0, w - 2 * kButtonWidth - tagsX), 1 });
}
