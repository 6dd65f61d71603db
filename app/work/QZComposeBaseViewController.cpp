/*
 * Drives the writing page of a composer from its controls through to the request that sends it or
 * stores it as a draft. Choices of pictures, files, customers, votes and contacts land in member
 * lists, and a delayed layout pass sizes the page from those lists and the text. Sending and
 * saving follow one path: upload the pictures, build the JSON from the same members, post it, then
 * report through onSendFinish. Callbacks hold the screen weakly and give up if it has gone. The
 * views are built in viewDidLoad, so methods that may run earlier test them for null.
 */
#include "work/QZComposeBaseViewController.h"

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/attachments/VoteModel.h"
#include "baseViewController/ContactPickerRequest.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "crm/customers/CrmCustomer.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"
#include "media/OAAddImagesManager.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "media/QRBMetaImage.h"
#include "media/QRBMetaImageConvenience.h"
#include "media/QRBMetaImageUpload.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf16.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/LocalCache.h"
#include "work/ComposeBody.h"
#include "work/ComposeFilePicker.h"
#include "work/WorkScreenRequests.h"
#include "work/WorkWebLinks.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"

namespace {

// The margin insets the fields left and right. Title and body heights also fix the starting stack:
// the body begins at 44 and the attachment grid at 44 + 80 + 12 = 136.
constexpr double kComposeMargin = 14;
constexpr double kTitleHeight = 44;
constexpr double kBodyMinHeight = 80;

// Null entries are skipped, and the separator depends on the text so far rather than on the
// position. A list of null, A, B therefore gives "A、B" with no leading mark.
std::string namesOfContacts(const std::vector<std::shared_ptr<Contact>>& contacts)
{
    std::string names;
    for (const auto& contact : contacts) {
        if (!contact)
            continue;
        if (!names.empty())
            names += "、";
        names += contact->displayName();
    }
    return names;
}

// Held in a function static, so the time of the last send tap is shared by the composers of the
// process, not kept per screen. The start value lies so far back that the first tap passes the
// interval test in tapSend.
double& lastComposeSendTap()
{
    static double last = -1e18;
    return last;
}

} // namespace

QZComposeBaseViewController::QZComposeBaseViewController()
    : QZViewController("QZComposeBaseViewController")
{
}

// Tells whether the saved app layout includes the vote app. A missing layout reads as "default",
// which counts as including it. Another layout must list the id in one of its two component lists.
bool QZComposeBaseViewController::switchOpenVote()
{
    constexpr std::int64_t kVoteAppId = 10;
    const std::string layout = LocalCache::instance().getValueForKey("AppsView", std::string("default")).value_or("default");
    if (layout == "default")
        return true;
    const Json apps = platform::parseJson(layout);
    for (const char* list : { "mainComponentIdList", "moreComponentIdList" }) {
        // The id may have been stored as an integer or as a floating number, so both 10 and 10.0
        // match. An id stored as text does not.
        const Json ids = jsonArrayAtPath(apps, list);
        for (const auto& id : ids)
            if ((id.is_number_integer() && id.get<std::int64_t>() == kVoteAppId)
                || (id.is_number_float() && id.get<double>() == double(kVoteAppId)))
                return true;
    }
    return false;
}

// The cover hangs in the key window, outside this screen's own view tree, so it would stay on
// display if the screen died during a save or a delete.
QZComposeBaseViewController::~QZComposeBaseViewController()
{
    if (windowCover_)
        windowCover_->removeFromSuperview();
}

// Needs a shared_ptr that already owns the screen, so it cannot serve in the constructor. That is
// why delegates and handlers are wired in viewDidLoad or later.
std::shared_ptr<QZComposeBaseViewController> QZComposeBaseViewController::self()
{
    return std::static_pointer_cast<QZComposeBaseViewController>(sharedFromThis());
}

// Puts the shared tap time back to its start value, so that a send in one test does not swallow
// the first tap of the next.
void QZComposeBaseViewController::resetSendTapForTesting()
{
    lastComposeSendTap() = -1e18;
}

// --- The screen ---

void QZComposeBaseViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // The bar button and gesture handlers are stored by objects this screen owns. A strong pointer
    // in them would form a cycle and keep the screen alive.
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    // As the root of its navigation stack the screen has no previous page to go back to, so it
    // gets a cancel button. It leads to backButtonPressed and thus to the draft prompt.
    if (auto nav = navigationController(); nav && nav->viewControllers().size() <= 1) {
        navigationItem().setLeftBarButtonItem(barButtonWithTitle("取消", [weak](platform::BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->backButtonPressed();
        }));
    }
    const auto bounds = view()->bounds();
    view()->setBackgroundColor(platform::Color::hex(0xf4f6f8));
    scrollView_ = std::make_shared<platform::ScrollView>(bounds);
    view()->addSubview(scrollView_);
    contentView_ = std::make_shared<platform::View>(platform::Rect(0, 10, bounds.size.width, 240));
    contentView_->setBackgroundColor(platform::Color::whiteColor());
    scrollView_->addSubview(contentView_);
    // The starting 240 becomes the floor for the white block: the layout pass lets it grow with
    // text and attachments but does not shrink it below this.
    defaultContentHeight_ = contentView_->frame().size.height;

    titleTextLabel_ = std::make_shared<platform::TextField>(platform::Rect(kComposeMargin, 0, bounds.size.width - 2 * kComposeMargin, kTitleHeight));
    titleTextLabel_->setPlaceholder("标题");
    titleTextLabel_->setAccessibilityIdentifier("QZCompose.title");
    // The delegate casts pick the interface each control expects from the one screen object. Title
    // edits, body edits and grid queries all come back to this class through them.
    titleTextLabel_->setDelegate(std::static_pointer_cast<platform::TextFieldDelegate>(self()));
    composeTextView_ = std::make_shared<platform::TextView>(platform::Rect(kComposeMargin, kTitleHeight, bounds.size.width - 2 * kComposeMargin, kBodyMinHeight));
    composeTextView_->setAccessibilityIdentifier("QZCompose.body");
    composeTextView_->setFont(platform::Font::systemFont(16));
    composeTextView_->setDelegate(std::static_pointer_cast<platform::TextViewDelegate>(self()));
    fileAndPhotoListView_ = FileAndPhotoListView::create(platform::Rect(kComposeMargin, kTitleHeight + kBodyMinHeight + 12, bounds.size.width - 2 * kComposeMargin, 0));
    fileAndPhotoListView_->setDataSource(std::static_pointer_cast<FileAndPhotoListViewDataSource>(self()));
    fileAndPhotoListView_->setDelegate(std::static_pointer_cast<FileAndPhotoListViewDelegate>(self()));
    contentView_->addSubview(titleTextLabel_);
    contentView_->addSubview(composeTextView_);
    contentView_->addSubview(fileAndPhotoListView_);

    // Both recipient rows start at y 0. Their real position depends on the height of the content
    // block, which the layout pass works out.
    addReviewsLabel_ = std::make_shared<platform::Label>(platform::Rect(kComposeMargin, 0, bounds.size.width - 2 * kComposeMargin, 40));
    addViewerLabel_ = std::make_shared<platform::Label>(platform::Rect(kComposeMargin, 0, bounds.size.width - 2 * kComposeMargin, 40));
    addViewerLabel_->setAccessibilityIdentifier("QZCompose.viewers");
    addViewerLabel_->setBackgroundColor(platform::Color::whiteColor());
    addReviewsLabel_->setBackgroundColor(platform::Color::whiteColor());
    scrollView_->addSubview(addReviewsLabel_);
    scrollView_->addSubview(addViewerLabel_);
    addReviewsLabel_->setAccessibilityIdentifier("QZCompose.reportTo");
    addReviewsLabel_->setUserInteractionEnabled(true);
    // The tap does nothing while the report title is empty, since the same title names the picker
    // that would open. The viewer row below has no such condition.
    addReviewsLabel_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock(); screen && !screen->reportToTitle_.empty())
            screen->addReviewerWithTitle(screen->reportToTitle_);
    }));
    addViewerLabel_->setUserInteractionEnabled(true);
    addViewerLabel_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->addViewer();
    }));

    // The mode is read here once. A mode set before the view loads is kept in inputMode_ until
    // this point, and a later one goes straight to the toolbar through setInputMode.
    customInputAccessoryView_ = CustomInputAccessoryView::customInputAccessoryViewWithMode(inputMode_,
        std::static_pointer_cast<CustomInputAccessoryViewDelegate>(self()));
    view()->addSubview(customInputAccessoryView_);
    // Only a composer without a draft gets the starting type; one opened on a draft keeps the
    // value it already holds.
    if (draft_.is_null())
        selectedType_ = "0";
    // The toolbar floats over the bottom of the scroll view, so the page needs that much extra
    // room for its last row to scroll clear of it.
    auto insets = scrollView_->contentInset();
    insets.bottom = kToolbarHeight;
    scrollView_->setContentInset(insets);
}

void QZComposeBaseViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    placeToolbar();
}

// The one place that computes the toolbar's frame. The keyboard handlers set toolbarLift_ first
// and then call this, so a later layout pass arrives at the same position.
void QZComposeBaseViewController::placeToolbar()
{
    if (!customInputAccessoryView_)
        return;
    // A layout pass while the keyboard is up keeps the toolbar on top of
    // it: at the bottom it would sit behind the keyboard, out of reach.
    const auto bounds = view()->bounds();
    const double lift = toolbarLift_;
    const platform::Rect bar { 0, bounds.size.height - kToolbarHeight - lift, bounds.size.width, kToolbarHeight };
    // This runs inside layout passes, so an unchanged frame is left alone instead of being
    // assigned again.
    if (customInputAccessoryView_->frame() != bar)
        customInputAccessoryView_->setFrame(bar);
}

void QZComposeBaseViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing first keeps a repeated appearance from registering the handlers twice, which would
    // run each keyboard notice through them twice.
    stopObservingKeyboard();
    center.addObserver(this, platform::kKeyboardWillShowNotification, [weak](const platform::Notification& notice) {
        if (auto screen = weak.lock())
            screen->keyboardWillShow(notice);
    });
    center.addObserver(this, platform::kKeyboardWillHideNotification, [weak](const platform::Notification& notice) {
        if (auto screen = weak.lock())
            screen->keyboardWillHide(notice);
    });
    // The page before may have hidden the bar, and the cancel and send buttons live in it.
    if (auto nav = navigationController(); nav && nav->isNavigationBarHidden())
        nav->setNavigationBarHidden(false, animated);
}

void QZComposeBaseViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // The fields give up focus while the observers are still registered, so a hide notice posted
    // during that call still brings the toolbar down.
    hideKeybord();
    stopObservingKeyboard();
}

void QZComposeBaseViewController::viewDidDisappear(bool animated)
{
    QZViewController::viewDidDisappear(animated);
    stopObservingKeyboard();
}

// Removes the two keyboard observers by name, leaving other notifications this object may observe
// untouched.
void QZComposeBaseViewController::stopObservingKeyboard()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, platform::kKeyboardWillShowNotification);
    center.removeObserver(this, platform::kKeyboardWillHideNotification);
}

// Stores the height from the notice in keyboardHeight_, which both handlers and the scroll
// calculations read. On a tablet a frame 352 wide and 1024 high gives 352, and one 768 wide and
// 264 high gives 264.
void QZComposeBaseViewController::getKeyboardHeight(const platform::Notification& notice)
{
    const platform::Rect end = platform::Keyboard::endFrame(notice);
    // A tablet on its side reports its keyboard across the frame's other
    // side; a frame of neither full height nor full width keeps the height
    // found before.
    if (!isPadDevice())
        keyboardHeight_ = end.size.height;
    else if (end.size.height == 1024)
        keyboardHeight_ = end.size.width;
    else if (end.size.width == 768)
        keyboardHeight_ = end.size.height;
}

// Makes room for the keyboard: the toolbar rises by its height and the scroll view's bottom inset
// becomes that height. A frame of 150 or less returns before anything moves, and afterKeyBoardShow
// is not called then.
void QZComposeBaseViewController::keyboardWillShow(const platform::Notification& notice)
{
    hiddenKeyboard_ = false;
    getKeyboardHeight(notice);
    // Smaller frames are the suggestion bar alone, which covers nothing
    // the page must move for.
    if (keyboardHeight_ <= 150 || !scrollView_)
        return;
    keyboardDuration_ = platform::Keyboard::animationDuration(notice);
    // The lift must be set before placeToolbar, which reads it.
    toolbarLift_ = keyboardHeight_;
    placeToolbar();
    auto insets = scrollView_->contentInset();
    insets.bottom = keyboardHeight_;
    scrollView_->setContentInset(insets);
    auto size = scrollView_->contentSize();
    // One point more than the visible height keeps the page scrollable even when its content is
    // short. The layout pass applies the same minimum, so the two agree.
    size.height = std::max(size.height, scrollView_->frame().size.height + 1);
    scrollView_->setContentSize(size);
    // The hook comes last, so a subclass that changes its layout here finds the toolbar and insets
    // already in place.
    afterKeyBoardShow();
}

// Undoes the lift and returns the bottom inset to the toolbar's height, the value viewDidLoad set.
// The toolbar comes down even if there is no scroll view.
void QZComposeBaseViewController::keyboardWillHide(const platform::Notification& notice)
{
    hiddenKeyboard_ = true;
    getKeyboardHeight(notice);
    keyboardDuration_ = platform::Keyboard::animationDuration(notice);
    toolbarLift_ = 0;
    placeToolbar();
    if (!scrollView_)
        return;
    auto insets = scrollView_->contentInset();
    insets.bottom = kToolbarHeight;
    scrollView_->setContentInset(insets);
}

// Must run before the picker is pushed, because the push makes viewWillDisappear take the focus
// from both fields. With neither field focused, the remembered focus stays as it was.
void QZComposeBaseViewController::rememberFocus()
{
    // The picker takes the keyboard; coming back, the composer gives it to
    // the field that had it.
    if (titleTextLabel_ && titleTextLabel_->isFirstResponder())
        setFocus(titleTextLabel_);
    else if (composeTextView_ && composeTextView_->isFirstResponder())
        setFocus(composeTextView_);
}

// Both fields are asked to resign, since either may hold the focus.
void QZComposeBaseViewController::hideKeybord()
{
    if (composeTextView_)
        composeTextView_->resignFirstResponder();
    if (titleTextLabel_)
        titleTextLabel_->resignFirstResponder();
}

// Not called by viewDidLoad here: a screen gets its send button by calling this itself.
void QZComposeBaseViewController::addSendButton()
{
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    navigationItem().setRightBarButtonItem(barButtonWithTitle("发送", [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->tapSend();
    }));
}

void QZComposeBaseViewController::setInputMode(std::int64_t mode)
{
    inputMode_ = mode;
    if (customInputAccessoryView_)
        customInputAccessoryView_->setCustomIAVMode(mode);
}

// Replaces the whole picture list, so callers pass the full selection and not just the additions.
void QZComposeBaseViewController::setMetaImages(std::vector<std::shared_ptr<QRBMetaImage>> images)
{
    metaImages_ = std::move(images);
    layoutUI();
}

// --- Layout ---

void QZComposeBaseViewController::layoutUI()
{
    layoutReviewer();
    layoutViewer();
    changeInputHeightIsNeedChangeOffset(false);
}

// Schedules the pass that stacks body, grid, content block, reviewer row and viewer row from top
// to bottom. Each position derives from the frame above it, so the order inside matters. With
// scroll set it also moves the page to keep the text's end in view.
void QZComposeBaseViewController::changeInputHeightIsNeedChangeOffset(bool scroll)
{
    // Bursts of changes cost one layout.
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    // The object's address keeps two composers from sharing a key. The suffix separates scrolling
    // from plain passes, so a plain request does not take the place of a scrolling one.
    platform::RunLoop::main().schedule("QZComposeBase.layout." + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + (scroll ? ".1" : ".0"),
        kLayoutDelay, [weak, scroll] {
            auto screen = weak.lock();
            if (!screen || !screen->contentView_)
                return;
            auto body = screen->composeTextView_->frame();
            // Text needing 60 gets the minimum: 80 + 15 = 95. With the body at y 44 it ends at
            // 139, and the grid starts at 151.
            body.size.height = std::max(kBodyMinHeight, screen->composeTextView_->sizeThatFits({ body.size.width, 1e9 }).height) + 15;
            screen->composeTextView_->setFrame(body);
            // The grid asks this screen for its rows again before its height is read; otherwise
            // the height would belong to the old lists.
            screen->fileAndPhotoListView_->reloadData();
            auto grid = screen->fileAndPhotoListView_->frame();
            grid.origin.y = body.maxY() + 12;
            grid.size.height = screen->fileAndPhotoListView_->contentHeight();
            screen->fileAndPhotoListView_->setFrame(grid);
            auto content = screen->contentView_->frame();
            // An empty grid adds nothing, not even its gap of 12. In the example above the body
            // ends at 139, so the floor of 240 holds.
            content.size.height = std::max(screen->defaultContentHeight_, grid.size.height > 0 ? grid.maxY() : body.maxY());
            screen->contentView_->setFrame(content);
            // An empty recipient row takes no room.
            auto reviewers = screen->addReviewsLabel_->frame();
            reviewers.origin.y = content.maxY() + 10;
            reviewers.size.height = screen->addReviewsLabel_->text().empty() ? 0 : 40;
            screen->addReviewsLabel_->setFrame(reviewers);
            auto viewers = screen->addViewerLabel_->frame();
            // The row's extra point leaves a hairline between the two rows. A block ending at 250
            // puts reviewers at 260 to 300 and viewers at 301; with no reviewer text the viewers
            // take 260.
            viewers.origin.y = reviewers.maxY() + (reviewers.size.height > 0 ? 1 : 0);
            viewers.size.height = screen->statusTitle_.empty() && screen->addViewerLabel_->text().empty() ? 0 : 40;
            screen->addViewerLabel_->setFrame(viewers);
            screen->scrollView_->setContentSize({ content.size.width, std::max(viewers.maxY(), screen->scrollView_->frame().size.height + 1) });
            if (scroll) {
                const double fitted = screen->composeTextView_->sizeThatFits({ body.size.width, 1e9 }).height;
                const double visible = platform::MainScreen::bounds().size.height - screen->keyboardHeight_ - 30;
                // On a screen 800 high with a keyboard of 300, 470 is visible. Text 600 high in a
                // block at y 10 scrolls to 600 + 10 - 470 = 140, while short text scrolls to the
                // block's top at 10.
                const double offset = std::max(content.origin.y, fitted + content.origin.y - visible);
                screen->scrollView_->setContentOffset({ 0, offset });
            }
        });
}

// Scrolls at once so that the end of the given text shows above the keyboard. Callers pass the
// text up to the cursor to follow the cursor, or the whole text to follow its end. It measures the
// string itself and does not wait for the delayed layout.
void QZComposeBaseViewController::changeInputHeightWithText(const std::string& text)
{
    if (!composeTextView_ || !contentView_ || !scrollView_)
        return;
    const auto font = composeTextView_->font();
    const double height = std::max(kBodyMinHeight, qrb_heightWithWidth(text, composeTextView_->frame().size.width, font));
    const double visible = platform::MainScreen::bounds().size.height - keyboardHeight_ - 99;
    // With a screen of 800 and a keyboard of 300, 401 is visible. Text 400 high in a block at 10
    // and a body at 44 gives 400 + 10 + 44 - 401 = 53. A negative result becomes 0, the top of the
    // page.
    const double offset = std::max(0.0, height + contentView_->frame().origin.y + composeTextView_->frame().origin.y - visible);
    scrollView_->setContentOffset({ 0, offset }, true);
}

// Sets text and no frame. An empty text tells the layout pass to collapse the row, so the title
// prompt below is what keeps an unfilled row on the page.
void QZComposeBaseViewController::layoutReviewer()
{
    const std::string names = namesOfContacts(reportToContacts_);
    if (addReviewsLabel_)
        addReviewsLabel_->setText(reportToContacts_.empty() ? "" : "汇报对象 " + names);
    // Without a recipient the row still offers the choice, under its title.
    if (addReviewsLabel_ && reportToContacts_.empty() && !reportToTitle_.empty())
        addReviewsLabel_->setText(reportToTitle_ + " >");
}

// The row names departments first, then groups, then users, whatever order they were chosen in.
void QZComposeBaseViewController::layoutViewer()
{
    ContactList shown = departmentListContacts_;
    shown.insert(shown.end(), groupScopeContacts_.begin(), groupScopeContacts_.end());
    shown.insert(shown.end(), userScopeContacts_.begin(), userScopeContacts_.end());
    if (addViewerLabel_)
        addViewerLabel_->setText(shown.empty() ? "" : statusTitle_ + " " + namesOfContacts(shown));
    // Without a scope the row still offers the choice, under its title.
    if (addViewerLabel_ && shown.empty() && !statusTitle_.empty())
        addViewerLabel_->setText(statusTitle_ + " >");
}

// --- Text ---

bool QZComposeBaseViewController::textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                                                  const std::string& replacement)
{
    if (!limitsTitle_)
        return true;
    const std::size_t length = platform::utf16Length(field.text()) + platform::utf16Length(replacement) - range.length;
    return length <= kTitleLimit;
}

bool QZComposeBaseViewController::textViewShouldChangeText(platform::TextView&, platform::TextRange,
                                                           const std::string& replacement)
{
    // "@" opens the mention picker instead of standing in the text.
    if (isNeedAT_ && replacement == "@") {
        atMember();
        return false;
    }
    return true;
}

void QZComposeBaseViewController::textViewDidChange(platform::TextView& textView)
{
    changeInputHeightIsNeedChangeOffset(false);
    const auto cursor = textView.selectedRange();
    // Cutting at the end of the selection makes the page follow the cursor. Measuring the whole
    // text would jump to the end when the user edits in the middle.
    changeInputHeightWithText(platform::utf16Substr(textView.text(), 0, cursor.location + cursor.length));
}

void QZComposeBaseViewController::textViewDidBeginEditing(platform::TextView& textView)
{
    if (composeTextView_)
        setFocus(composeTextView_);
    // The whole text is measured here, so the page moves to the end of the text when editing
    // starts.
    changeInputHeightWithText(textView.text());
}

void QZComposeBaseViewController::textViewDidChangeSelection(platform::TextView& textView)
{
    changeInputHeightIsNeedChangeOffset(false);
    const auto cursor = textView.selectedRange();
    changeInputHeightWithText(platform::utf16Substr(textView.text(), 0, cursor.location + cursor.length));
}

void QZComposeBaseViewController::textFieldDidBeginEditing(platform::TextField&)
{
    if (titleTextLabel_)
        setFocus(titleTextLabel_);
}

// The return key closes the title's keyboard; the focus does not move on to the body.
bool QZComposeBaseViewController::textFieldShouldReturn(platform::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

// Puts a mention at the cursor, replacing any selected text. The text before the cursor goes to
// composeMentionInsertion, so what is inserted can depend on what it follows.
void QZComposeBaseViewController::componentComposeTextByFullname(const std::string& fullname)
{
    if (!composeTextView_)
        return;
    const auto cursor = composeTextView_->selectedRange();
    const std::string text = composeTextView_->text();
    const std::string before = platform::utf16Substr(text, 0, cursor.location);
    const std::string insertion = composeMentionInsertion(before, fullname);
    const std::string after = platform::utf16Substr(text, cursor.location + cursor.length);
    composeTextView_->setText(before + insertion + after);
    // Setting the text may move the cursor, so it is put right behind the insertion. A cursor at 2
    // and an insertion of 4 units give 6, which lets several mentions follow each other in order.
    composeTextView_->setSelectedRange({ cursor.location + platform::utf16Length(insertion), 0 });
}

// --- Choices ---

void QZComposeBaseViewController::setSelectedFileRecords(std::vector<FileItem> files)
{
    fileList_ = std::move(files);
    layoutUI();
}

// Replaces the list with this one vote, so a composer holds at most one vote chosen this way.
void QZComposeBaseViewController::setVoteModel(const VoteModel& vote)
{
    voteList_ = { vote };
    layoutUI();
}

void QZComposeBaseViewController::chooseCustomerEnding(std::vector<std::shared_ptr<CrmCustomer>> customers)
{
    customers_ = std::move(customers);
    layoutUI();
}

// Replaces the whole visible scope. The joined list of departments and groups is rebuilt with it,
// because addViewer preselects from that list and would otherwise offer the old choice.
void QZComposeBaseViewController::setScope(ContactList users, ContactList departments, ContactList groups)
{
    userScopeContacts_ = std::move(users);
    departmentListContacts_ = std::move(departments);
    groupScopeContacts_ = std::move(groups);
    groupAndDepartListContacts_ = departmentListContacts_;
    groupAndDepartListContacts_.insert(groupAndDepartListContacts_.end(), groupScopeContacts_.begin(), groupScopeContacts_.end());
    layoutUI();
}

// Adds to the people and groups already mentioned, placing the new ones in front. Departments and
// groups share one list. Null contacts stay in the lists but write no name into the text.
void QZComposeBaseViewController::addAtMembers(const ContactList& users, const ContactList& departments,
                                               const ContactList& groups)
{
    ContactList atUsers = users;
    atUsers.insert(atUsers.end(), atContacts_.begin(), atContacts_.end());
    atContacts_ = std::move(atUsers);
    ContactList atGroups = departments;
    atGroups.insert(atGroups.end(), groups.begin(), groups.end());
    atGroups.insert(atGroups.end(), atGroupContacts_.begin(), atGroupContacts_.end());
    atGroupContacts_ = std::move(atGroups);
    // This may come before the names are written, because the pass runs later and measures the
    // text as it stands then.
    changeInputHeightIsNeedChangeOffset(false);
    for (const auto* list : { &users, &departments, &groups })
        for (const auto& contact : *list)
            if (contact)
                componentComposeTextByFullname(contact->fullname());
}

// --- Toolbar ---

void QZComposeBaseViewController::addImage()
{
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    // The manager is kept in a member so that it outlives this call. The picker starts from the
    // current pictures and its answer replaces them through setMetaImages.
    addImageManager_ = OAAddImagesManager::showInViewControllerWithMetaImagesList(self(), metaImages_, accessToAlbum_,
        [weak](const std::vector<QRBMetaImagePtr>& images) {
            if (auto screen = weak.lock())
                screen->setMetaImages(images);
        },
        nullptr, nullptr);
}

void QZComposeBaseViewController::SelectFile()
{
    // At the limit the picker does not open. Below it, the picker gets both the current files and
    // the limit, and what it returns becomes the new list.
    if (fileList_.size() >= kMaxFiles) {
        AlertBox::showMessage("最多只能添加" + std::to_string(kMaxFiles) + "个文档", 1.5);
        return;
    }
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    // Done and cancel both come back to the composer, wherever the picker
    // went inside itself.
    auto back = [weak] {
        if (auto screen = weak.lock())
            if (auto nav = screen->navigationController())
                nav->popToViewController(screen.get(), true);
    };
    auto request = composeFilePickerRequest(fileList_, unsigned(kMaxFiles),
        [weak](std::vector<FileItem> files) {
            if (auto screen = weak.lock())
                screen->setSelectedFileRecords(std::move(files));
        },
        back);
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(
        QZGetTextAndFileAndPhotoViewController::kNetDiskFilePicker, request, "选择文件"));
}

// Opens the contact picker without a preselection, because its result is added to earlier mentions
// instead of replacing them.
void QZComposeBaseViewController::atMember()
{
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    ContactPickerRequest request;
    request.title = "@范围";
    rememberFocus();
    request.needFavorite = true;
    request.completion = [weak](const std::vector<std::string>& users, const std::vector<std::string>& departments,
                             const std::vector<std::string>& groups) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // The composer returns to the front before the names go into its text.
        if (auto nav = screen->navigationController())
            nav->popToViewController(screen.get(), true);
        screen->addAtMembers(ContactBook::fromIds(users), ContactBook::fromIds(departments), ContactBook::fromIds(groups));
    };
    auto picker = QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kContactBookViewController, request, "@范围");
    if (auto nav = navigationController())
        nav->pushViewController(picker, true);
}

void QZComposeBaseViewController::addViewer()
{
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    ContactPickerRequest request;
    request.title = statusTitle_;
    rememberFocus();
    request.needFavorite = true;
    // The earlier scope goes in as the selection because setScope replaces everything: a picker
    // that started empty would make the user choose the earlier contacts again.
    ContactList selected = userScopeContacts_;
    selected.insert(selected.end(), groupAndDepartListContacts_.begin(), groupAndDepartListContacts_.end());
    request.selectedContacts = selected;
    request.completion = [weak](const std::vector<std::string>& users, const std::vector<std::string>& departments,
                             const std::vector<std::string>& groups) {
        auto screen = weak.lock();
        if (!screen)
            return;
        if (auto nav = screen->navigationController())
            nav->popToViewController(screen.get(), true);
        screen->setScope(ContactBook::fromIds(users), ContactBook::fromIds(departments), ContactBook::fromIds(groups));
    };
    auto picker = QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kContactBookViewController, request, statusTitle_);
    if (auto nav = navigationController())
        nav->pushViewController(picker, true);
}

void QZComposeBaseViewController::addReviewer()
{
    addReviewerWithTitle("汇报对象");
}

// Works like addViewer, but takes contact objects from the picker instead of ids, so no lookup in
// the contact book is needed. The current recipients are preselected because setReportTo replaces
// them.
void QZComposeBaseViewController::addReviewerWithTitle(const std::string& title)
{
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    ContactPickerRequest request;
    request.title = title;
    request.needFavorite = true;
    request.selectedContacts = reportToContacts_;
    request.selectContactMetaBlock = [weak](const Contact::List& users, const Contact::List& departments,
                                         const Contact::List& groups) {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->setReportTo(users, departments, groups);
        if (auto nav = screen->navigationController())
            nav->popToViewController(screen.get(), true);
    };
    rememberFocus();
    auto picker = QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kContactBookViewController, request, title);
    if (auto nav = navigationController())
        nav->pushViewController(picker, true);
}

// Joins users, departments and groups into one list in that order, which is also the order of
// names in the row.
void QZComposeBaseViewController::setReportTo(const ContactList& users, const ContactList& departments,
                                              const ContactList& groups)
{
    ContactList chosen = users;
    chosen.insert(chosen.end(), departments.begin(), departments.end());
    chosen.insert(chosen.end(), groups.begin(), groups.end());
    reportToContacts_ = std::move(chosen);
    layoutUI();
}

// The customers chosen before are handed over, with the first as the current one or null when
// there is none. The answer replaces the list. A tap on a customer in the grid comes here too.
void QZComposeBaseViewController::ConnectCRMCustom()
{
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    CrmChooseCustomerRequest request;
    request.title = "关联客户";
    request.searchMode = 1;
    request.selectedCustomers = customers_;
    request.selected = customers_.empty() ? nullptr : customers_.front();
    request.chosen = [weak](const std::vector<std::shared_ptr<CrmCustomer>>& chosen) {
        if (auto screen = weak.lock())
            screen->chooseCustomerEnding(chosen);
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(std::string("CrmChooseCustomerController"), request, "关联客户"));
}

void QZComposeBaseViewController::didTapCustomAtIndex(FileAndPhotoListView&, std::int64_t)
{
    ConnectCRMCustom();
}

// Without a page address nothing opens. The vote is attached before the web page is popped, and
// the pop happens even when editUrl turns the vote down.
void QZComposeBaseViewController::addVote()
{
    const auto url = votingListPageUrl();
    if (!url)
        return;
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    WebVoteRequest request;
    request.url = *url;
    request.title = "投票";
    request.linkBlock = [weak](const VoteModel& vote) {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->editUrl(vote);
        if (auto nav = screen->navigationController())
            nav->popToViewController(screen.get(), true);
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kWebVoteViewController, request, "投票"));
}

bool QZComposeBaseViewController::editUrl(const VoteModel& vote)
{
    // A page that hands back no vote attaches nothing.
    if (vote.voteId().empty())
        return false;
    setVoteModel(vote);
    return true;
}

// Keeps the choice and announces it with this screen as sender, which lets an observer tell one
// composer's change from another's.
void QZComposeBaseViewController::receiptButtonClick(bool receipt)
{
    isReceiptRequired_ = receipt;
    platform::NotificationCenter::defaultCenter().post(kReceiptChangeKey, this, Json { { "isNeed", receipt } });
}

// --- Grid ---

std::int64_t QZComposeBaseViewController::numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type)
{
    switch (type) {
    case kAttachmentSectionPhoto:
        return std::int64_t(metaImages_.size());
    case kAttachmentSectionFile:
        return std::int64_t(fileList_.size());
    case kAttachmentSectionCustomer:
        return std::int64_t(customers_.size());
    case kAttachmentSectionVote:
        return std::int64_t(voteList_.size());
    default:
        return 0;
    }
}

std::string QZComposeBaseViewController::imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    // The negative test must come first: cast to an unsigned type, -1 would become a huge number.
    // The other index methods use the same guard.
    if (index < 0 || std::size_t(index) >= metaImages_.size())
        return "";
    return metaImages_[std::size_t(index)]->imageUrl().value_or("");
}

std::shared_ptr<platform::Image> QZComposeBaseViewController::defaultImageAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= metaImages_.size())
        return nullptr;
    return metaImages_[std::size_t(index)]->image();
}

// The list holds more than one kind of file entry. The visit wraps whichever kind is present, and
// an index out of range gives an empty item.
AttachmentFileItem QZComposeBaseViewController::fileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= fileList_.size())
        return {};
    return std::visit([](const auto& entry) { return AttachmentFileItem(entry); }, fileList_[std::size_t(index)]);
}

std::shared_ptr<CrmCustomer> QZComposeBaseViewController::customerAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= customers_.size())
        return nullptr;
    return customers_[std::size_t(index)];
}

std::shared_ptr<VoteModel> QZComposeBaseViewController::voteAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= voteList_.size())
        return nullptr;
    // The grid receives a copy, so changes made to it do not reach voteList_.
    return std::make_shared<VoteModel>(voteList_[std::size_t(index)]);
}

// Returns true when an entry was removed. The row texts do not depend on attachments, so a layout
// pass is enough here and layoutUI is not needed; the customer and vote deletions do the same.
bool QZComposeBaseViewController::didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= fileList_.size())
        return false;
    fileList_.erase(fileList_.begin() + index);
    changeInputHeightIsNeedChangeOffset(false);
    return true;
}

bool QZComposeBaseViewController::didDeleteCustomAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= customers_.size())
        return false;
    customers_.erase(customers_.begin() + index);
    changeInputHeightIsNeedChangeOffset(false);
    return true;
}

bool QZComposeBaseViewController::didDeleteVoteAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= voteList_.size())
        return false;
    voteList_.erase(voteList_.begin() + index);
    changeInputHeightIsNeedChangeOffset(false);
    return true;
}

void QZComposeBaseViewController::didTapVoteAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= voteList_.size())
        return;
    // The address is built from the vote's id; if none can be built, the tap has no effect.
    const auto url = votingDetailPageUrl(voteList_[std::size_t(index)].voteId());
    if (!url)
        return;
    const Json arguments { { "url", *url }, { "title", "投票详情" }, { "isHideRightButton", true }, { "isPost", true },
        { "isReport", true } };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kWebVoteViewController, arguments, "投票详情"));
}

void QZComposeBaseViewController::didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= metaImages_.size())
        return;
    hideKeybord();
    std::vector<OAPreviewImagesManager::Entry> list(metaImages_.begin(), metaImages_.end());
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    // The preview works on its own list of entries and reports a deletion by position. That
    // position is then applied to metaImages_.
    previewImageManager_ = OAPreviewImagesManager::editInViewController(self(), list, index,
        [weak](std::uint64_t position) {
            if (auto screen = weak.lock())
                screen->succseeBlockShowPhoto(std::size_t(position));
        },
        nullptr);
}

// The index comes from the preview, so it is checked against the present list before the erase.
// The grid is reloaded at once in addition to the delayed pass, so the removed picture does not
// linger.
void QZComposeBaseViewController::succseeBlockShowPhoto(std::size_t index)
{
    if (index >= metaImages_.size())
        return;
    metaImages_.erase(metaImages_.begin() + std::ptrdiff_t(index));
    layoutUI();
    if (fileAndPhotoListView_)
        fileAndPhotoListView_->reloadData();
}

void QZComposeBaseViewController::didTapFileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || std::size_t(index) >= fileList_.size())
        return;
    // An entry may yield no file, or a file with no work file behind it; in both cases nothing
    // opens.
    auto file = fileOfFileItem(fileList_[std::size_t(index)]);
    auto workFile = file ? file->getWorkFile() : nullptr;
    if (!workFile)
        return;
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(
        QZGetTextAndFileAndPhotoViewController::kFileDisplayViewController, workFile, workFile->name()));
}

// --- Sending ---

Json QZComposeBaseViewController::buildJsonToSend(int composeMode)
{
    Json body = Json::object();
    body["title"] = titleTextLabel_ ? titleTextLabel_->text() : std::string();
    body["content"] = composeTextView_ ? composeTextView_->text() : std::string();
    if (!metaImages_.empty()) {
        // Mode 1 is the draft form: pictures go out as full dictionaries, which restoreDraft reads
        // back. Mode 0, used by sending, carries just their ids.
        if (composeMode == 1)
            body["attachments"] = toImageDicts(metaImages_);
        else
            body["attachments"] = toImageIds(metaImages_);
    }
    if (Json files = composeFileList(fileList_, ComposeMode::send); !isAbsent(files))
        body["newAttachments"] = files;
    // Reads the content back from the body, so it must come after that key is set.
    setComposeAtMembers(body, atContacts_, atGroupContacts_, body["content"].get<std::string>());
    setComposeCustomer(body, customers_);
    if (Json elements = composeVoteElements(voteList_); !isAbsent(elements))
        body["elementsObject"] = elements;
    return body;
}

// Hands the pictures to the uploader and passes its outcome to the callback. The extra data for
// each picture comes from a method of the screen; if the screen has gone, an empty value is used.
void QZComposeBaseViewController::uploadImagesThenDo(std::function<void(bool succeeded)> done)
{
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    uploadMetaImages(metaImages_,
        [weak](const QRBMetaImage& image, std::size_t) -> Json {
            auto screen = weak.lock();
            return screen ? screen->extraFileMetaForMetaImage(image) : Json();
        },
        shouldStoreUploadImageToCache_, std::move(done));
}

// Sends the page unless the tap comes too soon, a send has succeeded already, one is under way, or
// checkContent returns a message. The busy flag goes up before the upload, so it covers the upload
// and the request.
void QZComposeBaseViewController::tapSend()
{
    const double now = platform::RunLoop::main().now();
    if (now - lastComposeSendTap() < kSendTapInterval)
        return;
    // The time is recorded before the content check. A tap that fails the check therefore also
    // starts the interval, and another within it is ignored.
    lastComposeSendTap() = now;
    if (submited() || isSending_)
        return;
    // Both no value and an empty string mean that the content may be sent.
    if (const auto problem = checkContent(); problem && !problem->empty()) {
        AlertBox::showMessage(*problem, 2);
        return;
    }
    showHudInView(view());
    isSending_ = true;
    sendSuccess_ = false;
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    uploadImagesThenDo([weak](bool uploaded) {
        auto screen = weak.lock();
        if (!screen)
            return;
        if (!uploaded) {
            screen->onSendFinish(std::string("图片上传失败"));
            return;
        }
        Json body = screen->buildJsonToSend(0);
        // Runs after the common part, so a subclass can add keys or overwrite common ones.
        screen->buildSpecificJson(body);
        const auto path = screen->getPostApi();
        if (!path || path->empty()) {
            screen->onSendFinish(std::string(kNoPathMessage));
            return;
        }
        apiRequest(*path, ApiRequestMethod::POST, body,
            [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
                auto sent = weak.lock();
                if (!sent)
                    return;
                // onSendFinish can be overridden, so the flag is cleared here without relying on
                // the override to do it.
                sent->isSending_ = false;
                sent->onSendFinish(message);
                if (message)
                    return;
                AlertBox::showMessage("发送成功", 1);
                // A sent draft is of no more use, so it is deleted without a confirmation message.
                // This call also closes the screen, including when there was no draft.
                sent->deleteDraftWithAler(false);
            });
    });
}

// The common end of sending and saving. No message means success: the screen counts as submitted,
// which blocks further sends, and OnRefresh runs if set. With a message it stays open to another
// try. The progress display is removed in both cases.
void QZComposeBaseViewController::onSendFinish(const std::optional<std::string>& message)
{
    isSending_ = false;
    setSubmited(!message);
    sendSuccess_ = !message;
    if (message)
        AlertBox::showMessage(*message, 1.5);
    else if (OnRefresh)
        OnRefresh();
    hideHudInView(view());
}

void QZComposeBaseViewController::closeScreen()
{
    dismissOrPopTop(true);
}

// --- Drafts ---

std::vector<std::string> QZComposeBaseViewController::leavePromptTitles() const
{
    if (!draft_.is_null())
        return { "删除草稿", "保存修改", "放弃修改", "取消" };
    return { "保存到草稿箱", "不保存", "取消" };
}

// Editing ends before checkNeedSaveDraft looks at the page. With nothing to save the screen closes
// at once, otherwise the user is asked.
void QZComposeBaseViewController::backButtonPressed()
{
    if (titleTextLabel_)
        titleTextLabel_->resignFirstResponder();
    if (composeTextView_)
        composeTextView_->resignFirstResponder();
    if (!checkNeedSaveDraft()) {
        closeScreen();
        return;
    }
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    for (const auto& title : leavePromptTitles()) {
        const auto style = title == "取消" ? platform::AlertActionStyle::Cancel
            : title == "删除草稿"           ? platform::AlertActionStyle::Destructive
                                            : platform::AlertActionStyle::Default;
        // The title is captured by value, since the loop variable is gone by the time the user
        // taps.
        sheet->addAction(platform::AlertAction::create(title, style, [weak, title](platform::AlertAction&) {
            if (auto screen = weak.lock())
                screen->leavePromptChose(title);
        }));
    }
    presentViewController(sheet, true);
}

// The cancel title matches no branch, so the user stays on the page with everything kept.
void QZComposeBaseViewController::leavePromptChose(const std::string& title)
{
    if (title == "不保存" || title == "放弃修改")
        closeScreen();
    else if (title == "保存到草稿箱" || title == "保存修改")
        saveOrModifyDraftToServer();
    else if (title == "删除草稿")
        deleteDraftWithAler(true);
}

// Adds at most one cover: a second call while one is up returns early, as does a call without a
// key window.
void QZComposeBaseViewController::addWindowCover()
{
    auto window = platform::Window::keyWindow();
    if (!window || windowCover_)
        return;
    windowCover_ = std::make_shared<platform::View>(window->bounds());
    windowCover_->setBackgroundColor(platform::Color::rgb(0, 0, 0, 0.1));
    window->addSubview(windowCover_);
}

// May be called when there is no cover. Clearing the pointer lets a later addWindowCover put up a
// new one.
void QZComposeBaseViewController::removeWindowCover()
{
    if (windowCover_)
        windowCover_->removeFromSuperview();
    windowCover_ = nullptr;
}

// Follows the course of tapSend without the content check, so an unfinished page can be saved. An
// existing draft is updated with PUT under its id, a new one is created with POST. Each early exit
// takes the cover down before reporting.
void QZComposeBaseViewController::saveOrModifyDraftToServer()
{
    addWindowCover();
    showHudInView(view(), "正在保存...");
    isSending_ = true;
    sendSuccess_ = false;
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    uploadImagesThenDo([weak](bool uploaded) {
        auto screen = weak.lock();
        if (!screen)
            return;
        if (!uploaded) {
            screen->removeWindowCover();
            screen->onSendFinish(std::string("图片上传失败"));
            return;
        }
        const bool update = !screen->draft_.is_null();
        Json body = Json::object();
        if (update)
            body["id"] = jsonStringAtPath(screen->draft_, "id");
        // The work type goes in before the common part; update overwrites keys that both contain
        // and keeps the others, such as the id.
        screen->buildWorkType(body);
        body.update(screen->buildJsonToSend(1));
        screen->buildSpecificJson(body);
        // The common part has written the files in their send form. This replaces them with the
        // draft form, so it must come after it.
        if (Json files = composeFileList(screen->fileList_, ComposeMode::draft); !isAbsent(files))
            body["newAttachments"] = files;
        const std::string path = update ? screen->getUpDateDraftApi() : screen->getDraftApi();
        if (path.empty()) {
            screen->removeWindowCover();
            screen->onSendFinish(std::string(kNoPathMessage));
            return;
        }
        apiRequest(path, update ? ApiRequestMethod::PUT : ApiRequestMethod::POST, body,
            [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
                auto saved = weak.lock();
                if (!saved)
                    return;
                saved->isSending_ = false;
                if (message) {
                    // A failed save keeps the screen and what was written on
                    // it: the user tries again or leaves by choice.
                    saved->removeWindowCover();
                    saved->onSendFinish(message);
                    return;
                }
                platform::NotificationCenter::defaultCenter().post(kUpdateDraftListNotification);
                saved->onSendFinish(std::nullopt);
                AlertBox::showMessage("保存成功", 1.5);
                // The cover stays up for another 0.6 seconds after a successful save, and then the
                // screen closes. The wait holds the screen weakly, so one closed sooner is not
                // touched.
                platform::RunLoop::main().schedule(0.6, [weak] {
                    if (auto closing = weak.lock()) {
                        closing->removeWindowCover();
                        closing->closeScreen();
                    }
                });
            });
    });
}

// Deletes the draft on the server and closes the screen. The flag controls the success message
// alone, not a question beforehand. Without a draft or an id no request is made and the screen
// closes directly.
void QZComposeBaseViewController::deleteDraftWithAler(bool confirm)
{
    addWindowCover();
    const std::string id = jsonStringAtPath(draft_, "id");
    if (draft_.is_null() || id.empty()) {
        removeWindowCover();
        closeScreen();
        return;
    }
    std::weak_ptr<QZComposeBaseViewController> weak = self();
    // The id becomes part of the path, so it is encoded: a slash in it would otherwise start a new
    // path segment.
    apiRequest("draftBox/delete/" + platform::percentEncode(id), ApiRequestMethod::DELETE, Json::object(),
        [weak, confirm](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            if (message) {
                screen->onSendFinish(message);
                // The notice captures nothing of the screen, which has been closed by the time it
                // appears two seconds later.
                platform::RunLoop::main().schedule(2, [] { AlertBox::showMessage("删除失败", 1.5); });
            } else {
                if (confirm)
                    AlertBox::showMessage("删除成功", 1.5);
                if (screen->onDelete)
                    screen->onDelete(screen->draft_);
            }
            screen->removeWindowCover();
            screen->closeScreen();
        });
}

// Fills the attachment lists from the draft, replacing what they held; title and text are not set
// at this level. Without a draft it changes nothing.
void QZComposeBaseViewController::restoreDraft()
{
    if (draft_.is_null())
        return;
    metaImages_ = fromImageDicts(jsonArrayAtPath(draft_, "attachments"));
    fileList_ = composeFilesFromDraft(draft_);
    // The lookup may find no customer, so the list is emptied first. The others are assigned whole
    // and need no clearing.
    customers_.clear();
    if (auto customer = composeCustomerFromDraft(draft_))
        customers_.push_back(customer);
    voteList_ = composeVotesFromDraft(draft_);
    if (composeReceiptFromDraft(draft_)) {
        isReceiptRequired_ = true;
        // The toolbar shows the receipt state itself, so it has to be told when it exists already.
        // The flag is set either way.
        if (customInputAccessoryView_)
            customInputAccessoryView_->setReceipt(true);
    }
    // The lists were assigned directly instead of through their setters, so this one call brings
    // rows and grid up to date.
    layoutUI();
}
