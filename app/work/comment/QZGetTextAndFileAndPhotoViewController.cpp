/*
 * Extends the plain text editor into a composer with pictures, files and mentions. The pickers and
 * the attachment grid change the picture, file and contact lists held here, and a delayed layout
 * then fits the field and grid to them. Sending checks the content, uploads the pictures to obtain
 * their ids, and only then hands over to the base editor's save. Callbacks hold the composer
 * weakly, so closing it drops pending work. The state is touched on the main thread; a layout
 * request from elsewhere is posted there.
 */
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/attachments/UIImagePost.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/WorkFile.h"
#include "media/OAAddImagesManager.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/ComposeFilePicker.h"

namespace {

// Blanks and line breaks at both ends go (ASCII ones: the check only has to
// tell an empty text and the hint from content).
std::string trimmed(const std::string& text)
{
    // A text of blanks alone has no first content character, so it is returned as empty before the
    // end is looked for.
    const auto begin = text.find_first_not_of(" \t\r\n\v\f");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(begin, end - begin + 1);
}

// The grid shows records, while the list may hold either kind. A record is passed on as it is, a
// bare file is wrapped in a new record on each call, and a null file gives null.
std::shared_ptr<OAFileCenterRecord> recordOf(const FileItem& item)
{
    if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item))
        return *record;
    const auto& file = std::get<std::shared_ptr<OAFileCenterFile>>(item);
    if (!file)
        return nullptr;
    auto record = std::make_shared<OAFileCenterRecord>();
    record->setFile(file);
    return record;
}

} // namespace

QZGetTextAndFileAndPhotoViewController::QZGetTextAndFileAndPhotoViewController()
    : QZGetTextViewController("QZGetTextAndFileAndPhotoViewController")
{
}

QZGetTextAndFileAndPhotoViewController::~QZGetTextAndFileAndPhotoViewController()
{
    // Both delayed layouts are cancelled by the same keys they were scheduled under, which is why
    // the key must not change during the composer's life.
    auto& loop = platform::RunLoop::main();
    loop.cancel(layoutKey(false));
    loop.cancel(layoutKey(true));
}

// Needs a composer already owned by a shared_ptr, so neither the constructor nor the destructor
// may call it.
std::shared_ptr<QZGetTextAndFileAndPhotoViewController> QZGetTextAndFileAndPhotoViewController::self()
{
    return std::static_pointer_cast<QZGetTextAndFileAndPhotoViewController>(sharedFromThis());
}

std::string QZGetTextAndFileAndPhotoViewController::layoutKey(bool scroll) const
{
    // Per composer: two open composers lay out independently.
    return "QZGetTextAndFileAndPhotoViewController.layout." + std::to_string(reinterpret_cast<std::uintptr_t>(this))
        + (scroll ? ".scroll" : "");
}

// If the joined names come out as "Li @Wu", the result is " @Li @Wu ". The outer blanks keep the
// mention apart from the text on both sides.
std::string QZGetTextAndFileAndPhotoViewController::atNameForContacts(const Contact::List& contacts)
{
    return " @" + Contact::contactsJoinedBy(contacts, " @") + " ";
}

// Gives one object per file in list order, for example [{"id": "7"}, {"id": "9"}], and an empty
// array without files.
Json QZGetTextAndFileAndPhotoViewController::fileIDList() const
{
    Json ids = Json::array();
    for (const auto& item : fileList_)
        ids.push_back({ { "id", fileIdOfFileItem(item) } });
    return ids;
}

// Users and groups are kept in one picked list; this and atGroups split it by contact type
// whenever asked, so there is no second list to keep in step.
Contact::List QZGetTextAndFileAndPhotoViewController::atUsers() const
{
    return Contact::filterContacts(atUsersAndGroups_, Contact::kTypeUser);
}

Contact::List QZGetTextAndFileAndPhotoViewController::atGroups() const
{
    return Contact::filterContacts(atUsersAndGroups_,
        std::vector<std::uint64_t> { Contact::kTypeDepartment, Contact::kTypeChatGroup, Contact::kTypeCompany });
}

// Built on first use and then kept, so the field gets the same strip each time. It is separate
// from the bar at the bottom of the screen, because a view can sit in only one place.
std::shared_ptr<CustomInputAccessoryView> QZGetTextAndFileAndPhotoViewController::customInputAccessoryView()
{
    if (!customInputAccessoryView_) {
        customInputAccessoryView_ = CustomInputAccessoryView::customInputAccessoryViewWithMode(customIAVmodes_,
            std::static_pointer_cast<CustomInputAccessoryViewDelegate>(self()));
        customInputAccessoryView_->setFrame({ 0, 0, view()->bounds().size.width, kToolbarHeight });
    }
    return customInputAccessoryView_;
}

void QZGetTextAndFileAndPhotoViewController::viewDidLoad()
{
    QZGetTextViewController::viewDidLoad();
    auto root = view();
    const platform::Rect bounds = root->bounds();
    auto scroll = std::make_shared<platform::ScrollView>(bounds);
    scroll->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    scroll->setContentSize(bounds.size);
    // The bottom inset lets the last line or attachment scroll clear of the toolbar that lies over
    // the scroll view.
    scroll->setContentInset({ 0, 0, kToolbarHeight, 0 });
    root->addSubview(scroll);
    scrollView_ = scroll;
    // The editor's field moves into the scroll view, the grid under it.
    if (auto field = myTextView()) {
        field->removeFromSuperview();
        field->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        // The same 15 points over the minimum text height that the layout uses, so a short text
        // does not make the field jump.
        field->setFrame({ 0, 0, bounds.size.width, kMinTextHeight + 15 });
        // The field grows with its text and the outer scroll view does the scrolling; with both
        // scrolling, the grid would not move along with the text.
        field->setScrollEnabled(false);
        field->setInputAccessoryView(customInputAccessoryView());
        scroll->addSubview(field);
    }
    // Starts 12 points under the field (27 is 15 + 12) with no height; the layout sets the real
    // height once the grid has loaded.
    auto grid = FileAndPhotoListView::create({ 0, kMinTextHeight + 27, bounds.size.width, 0 });
    grid->setDataSource(std::static_pointer_cast<FileAndPhotoListViewDataSource>(self()));
    grid->setDelegate(std::static_pointer_cast<FileAndPhotoListViewDelegate>(self()));
    scroll->addSubview(grid);
    fileAndPhotoListView_ = grid;

    inputAccessoryView_ = CustomInputAccessoryView::customInputAccessoryViewWithMode(customIAVmodes_,
        std::static_pointer_cast<CustomInputAccessoryViewDelegate>(self()));
    root->addSubview(inputAccessoryView_);
    root->bringSubviewToFront(inputAccessoryView_.get());
    // Called directly instead of through the delayed variant, so the first layout is done before
    // this method returns.
    _changeInputHeightIsNeedChangeOffset(false);
}

void QZGetTextAndFileAndPhotoViewController::keyboardWillShow(const platform::Notification& notice)
{
    // The base handles the notice first, and the keyboard height is read after that for the inset.
    QZGetTextViewController::keyboardWillShow(notice);
    if (auto scroll = scrollView())
        scroll->setContentInset({ 0, 0, currentkeyboardHeight(), 0 });
    showBottomToolbar(false);
}

void QZGetTextAndFileAndPhotoViewController::keyboardWillHide(const platform::Notification& notice)
{
    QZGetTextViewController::keyboardWillHide(notice);
    // With the keyboard gone, only the toolbar covers the bottom, so the inset returns to the
    // toolbar's height.
    if (auto scroll = scrollView())
        scroll->setContentInset({ 0, 0, kToolbarHeight, 0 });
    showBottomToolbar(true);
}

void QZGetTextAndFileAndPhotoViewController::showBottomToolbar(bool shown)
{
    // While the keyboard is up its own strip carries the same buttons right
    // above it; the bar at the bottom would show them a second time.
    if (inputAccessoryView_)
        inputAccessoryView_->setHidden(!shown);
}

void QZGetTextAndFileAndPhotoViewController::viewDidLayoutSubviews()
{
    QZGetTextViewController::viewDidLayoutSubviews();
    if (inputAccessoryView_) {
        const platform::Rect bounds = view()->bounds();
        inputAccessoryView_->setFrame({ 0, bounds.size.height - kToolbarHeight, bounds.size.width, kToolbarHeight });
        // The keyboard may have come or gone while another screen was on
        // top and this one heard nothing of it.
        if (auto* window = view()->window())
            showBottomToolbar(!window->isKeyboardShown());
    }
}

// --- Content ---

bool QZGetTextAndFileAndPhotoViewController::checkContent()
{
    // The field's current text is copied into the stored text first, so the check and the later
    // send work on what is on screen.
    if (auto field = myTextView())
        setMyText(field->text());
    // The hint stands in the field as ordinary text, so a text equal to it, blanks at the ends
    // aside, counts as empty. Only this local copy is cleared; the stored text keeps its value.
    std::string text = trimmed(myText());
    if (text == trimmed(hintText()))
        text.clear();
    // One kind of content is enough: a picture or a file can go out without text, and canBeBlank
    // lets even an empty comment pass.
    if (!text.empty() || !imageList_.empty() || !fileList_.empty() || canBeBlank())
        return true;
    AlertBox::showMessage(kBlankMessage, 1);
    return false;
}

void QZGetTextAndFileAndPhotoViewController::removeHintTextIfNeeded()
{
    // Compares exactly, unlike checkContent: a hint with one added blank is taken as the user's
    // text and stays.
    if (auto field = myTextView(); field && field->text() == hintText())
        field->setText("");
}

void QZGetTextAndFileAndPhotoViewController::save()
{
    if (!checkContent())
        return;
    showHudInView(view());
    // Disabled before the delay and the upload, so the button cannot start a second send while the
    // first is under way.
    if (auto send = sendButton())
        send->setEnabled(false);
    std::weak_ptr<QZGetTextAndFileAndPhotoViewController> weak = self();
    platform::RunLoop::main().schedule(kLayoutDelay, [weak] {
        auto composer = weak.lock();
        if (!composer)
            return;
        // The upload comes before the base save, so the picture ids are complete by the time the
        // comment goes out. On failure the base save is not reached, and the text and attachments
        // stay in the composer for another try.
        composer->postImagesDataWithSuccessBlock([weak](bool success) {
            auto composer = weak.lock();
            if (!composer)
                return;
            hideHudInView(composer->view());
            if (!success) {
                platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
                AlertBox::showMessage(kSendFailed, 2);
                return;
            }
            // The base version must be named here: a plain save() would land in this override
            // again and start another upload.
            composer->QZGetTextViewController::save();
        });
    });
}

void QZGetTextAndFileAndPhotoViewController::postImagesDataWithSuccessBlock(std::function<void(bool success)> completion)
{
    // Cleared for each attempt, since a failure halfway through the results leaves the ids
    // gathered so far; a retry would otherwise add to them.
    imageIDList_.clear();
    imageUrlList_.clear();
    // Without pictures the completion runs at once, inside this call; otherwise it runs from the
    // upload's callback.
    if (imageList_.empty()) {
        completion(true);
        return;
    }
    // The shared upload scales a picture whose sides both pass 1500 so that
    // its longer side is 1500.
    std::vector<PostImageItem> items(imageList_.begin(), imageList_.end());
    std::weak_ptr<QZGetTextAndFileAndPhotoViewController> weak = self();
    postImagesData(items, [weak, completion](const Json&, const std::optional<std::string>&,
                              const std::optional<std::string>& status, const Json& results,
                              const std::vector<std::shared_ptr<platform::Image>>&) {
        auto composer = weak.lock();
        if (!composer)
            return;
        // The status is optional, and a missing one also differs from "0", so no status counts as
        // a failure.
        if (status != "0") {
            completion(false);
            return;
        }
        // Ids and addresses are added in pairs, so the same index in both lists means the same
        // picture. A missing id fails the whole upload, while a missing address is kept as an
        // empty text.
        for (const auto& entry : results) {
            const std::string id = jsonStringAtPath(entry, "id");
            if (id.empty()) {
                completion(false);
                return;
            }
            composer->imageIDList_.push_back(id);
            composer->imageUrlList_.push_back(jsonStringAtPath(entry, "imageUrl"));
        }
        completion(true);
    });
}

// --- Toolbar ---

void QZGetTextAndFileAndPhotoViewController::addImage()
{
    std::weak_ptr<QZGetTextAndFileAndPhotoViewController> weak = self();
    // The manager is held in a member while the picker is up, and each of the three callbacks lets
    // it go. The current pictures are handed in, and the list that comes back replaces them
    // instead of being appended.
    addImageManager_ = OAAddImagesManager::showInViewControllerWithImagesList(self(), imageList_,
        [weak](const std::vector<std::shared_ptr<platform::Image>>& images) {
            auto composer = weak.lock();
            if (!composer)
                return;
            // The pictures are taken over before the manager is released. The local strong pointer
            // keeps the composer usable for the layout even if the release destroys this callback.
            composer->imageList_ = images;
            composer->addImageManager_.reset();
            composer->layoutUI();
        },
        [weak] {
            if (auto composer = weak.lock())
                composer->addImageManager_.reset();
        },
        [weak] {
            if (auto composer = weak.lock())
                composer->addImageManager_.reset();
        });
}

void QZGetTextAndFileAndPhotoViewController::SelectFile()
{
    if (auto field = myTextView())
        field->resignFirstResponder();
    // Checked before the picker opens, so a full list shows the message and goes no further.
    if (fileList_.size() >= kMaxFiles) {
        AlertBox::showMessage("最多只能添加" + std::to_string(kMaxFiles) + "个文档", 1.5);
        return;
    }
    std::weak_ptr<QZGetTextAndFileAndPhotoViewController> weak = self();
    auto back = [weak] {
        auto composer = weak.lock();
        if (!composer)
            return;
        if (auto stack = composer->navigationController())
            stack->popToViewController(composer.get(), true);
    };
    // The picker starts from the files already chosen and returns the complete new choice, which
    // replaces the list; adding it to the old one would double the files.
    auto request = composeFilePickerRequest(fileList_, unsigned(kMaxFiles),
        [weak](std::vector<FileItem> files) {
            if (auto composer = weak.lock()) {
                composer->fileList_ = std::move(files);
                composer->layoutUI();
            }
        },
        back);
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kNetDiskFilePicker, request, "选择文件"));
}

void QZGetTextAndFileAndPhotoViewController::atMember()
{
    std::weak_ptr<QZGetTextAndFileAndPhotoViewController> weak = self();
    ContactPickerRequest request;
    request.title = kAtPickerTitle;
    request.needFavorite = true;
    request.selectContactMetaBlock = [weak](const Contact::List& users, const Contact::List& departments,
                                         const Contact::List& groups) {
        auto composer = weak.lock();
        if (!composer)
            return;
        // Done before the text and selection are read, or the mention would be inserted into the
        // hint and the hint sent along as content.
        composer->removeHintTextIfNeeded();
        // This pick's contacts replace the last pick's; names already
        // written stay in the text, and the send keeps only those still there.
        Contact::List picked = users;
        // Users come first, then departments, then groups; the names in the inserted mention
        // follow this order.
        picked.insert(picked.end(), departments.begin(), departments.end());
        picked.insert(picked.end(), groups.begin(), groups.end());
        composer->atUsersAndGroups_ = picked;
        if (auto field = composer->myTextView(); field && !picked.empty()) {
            const std::string mention = atNameForContacts(picked);
            const platform::TextRange selection = field->selectedRange();
            const std::string text = field->text();
            // Positions count UTF-16 units, as the field's selection does. The mention goes in
            // after the selection, so selected text is not replaced, and the limit guards against
            // a selection beyond the end of the text. With "ab", "a" selected and " @Li " to
            // insert, the position is 1, the text becomes "a @Li b" and the caret lands at 6,
            // before the "b".
            const std::size_t at = std::min(selection.location + selection.length, platform::utf16Length(text));
            field->setText(platform::utf16Substr(text, 0, at) + mention + platform::utf16Substr(text, at));
            field->setSelectedRange({ at + platform::utf16Length(mention), 0 });
            composer->setMyText(field->text());
        }
        // An empty pick also comes through here: it clears the contact list, leaves the text alone
        // and returns to the composer.
        composer->layoutUI();
        if (auto stack = composer->navigationController())
            stack->popToViewController(composer.get(), true);
    };
    auto picker = ScreenFactoryRegistry::make(kContactPicker, request);
    // The registry may have no picker to give; a placeholder screen with the same title then takes
    // its place.
    if (!picker)
        picker = std::make_shared<QZPlaceholderViewController>(kAtPickerTitle, kContactPicker);
    if (auto stack = navigationController())
        stack->pushViewController(picker, true);
    else
        openViewController(picker);
}

// --- Attachment grid ---

std::int64_t QZGetTextAndFileAndPhotoViewController::numberOfRowsInSection(FileAndPhotoListView&,
                                                                          AttachmentSectionType section)
{
    if (section == kAttachmentSectionPhoto)
        return static_cast<std::int64_t>(imageList_.size());
    if (section == kAttachmentSectionFile)
        return static_cast<std::int64_t>(fileList_.size());
    return 0;
}

std::shared_ptr<platform::Image> QZGetTextAndFileAndPhotoViewController::defaultImageAtIndex(FileAndPhotoListView&,
                                                                                            std::int64_t index)
{
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    // Outside the list the answer is null.
    return index >= 0 && static_cast<std::size_t>(index) < imageList_.size() ? imageList_[std::size_t(index)] : nullptr;
}

AttachmentFileItem QZGetTextAndFileAndPhotoViewController::fileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= fileList_.size())
        return nullptr;
    return recordOf(fileList_[std::size_t(index)]);
}

void QZGetTextAndFileAndPhotoViewController::didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (auto field = myTextView())
        field->resignFirstResponder();
    std::vector<OAPreviewImagesManager::Entry> entries(imageList_.begin(), imageList_.end());
    std::weak_ptr<QZGetTextAndFileAndPhotoViewController> weak = self();
    // The preview gets its own copy of the entries and reports deletions by position. Each
    // position is applied to the list as it stands after earlier deletions: of three pictures,
    // position 0 reported twice removes the first two. The manager is held until the closing
    // callback.
    previewImageManager_ = OAPreviewImagesManager::editInViewController(self(), entries, index,
        [weak](std::uint64_t position) {
            auto composer = weak.lock();
            if (!composer || position >= composer->imageList_.size())
                return;
            composer->imageList_.erase(composer->imageList_.begin() + static_cast<std::ptrdiff_t>(position));
            composer->layoutUI();
        },
        [weak] {
            if (auto composer = weak.lock())
                composer->previewImageManager_.reset();
        });
}

void QZGetTextAndFileAndPhotoViewController::didTapFileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= fileList_.size())
        return;
    auto file = fileOfFileItem(fileList_[std::size_t(index)]);
    auto workFile = file ? file->getWorkFile() : nullptr;
    // An item without a file, or a file without a work file, opens nothing.
    if (!workFile)
        return;
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kFileDisplayViewController, workFile, workFile->name()));
}

bool QZGetTextAndFileAndPhotoViewController::didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= fileList_.size())
        return false;
    // The entry is gone before true is returned, so the grid's next count is already right. The
    // layout reloads the grid and therefore waits, instead of running inside the grid's own
    // callback.
    fileList_.erase(fileList_.begin() + index);
    std::weak_ptr<QZGetTextAndFileAndPhotoViewController> weak = self();
    platform::RunLoop::main().schedule(kDeleteLayoutDelay, [weak] {
        if (auto composer = weak.lock())
            composer->layoutUI();
    });
    return true;
}

// --- Layout ---

void QZGetTextAndFileAndPhotoViewController::textViewDidChange(platform::TextView& textView)
{
    // Only schedules the layout, so the field is measured after the base has handled the change as
    // well.
    changeInputHeightIsNeedChangeOffset(false);
    QZGetTextViewController::textViewDidChange(textView);
}

void QZGetTextAndFileAndPhotoViewController::layoutUI()
{
    if (platform::RunLoop::isMainThread()) {
        changeInputHeightIsNeedChangeOffset(false);
        return;
    }
    // Posted, never waited for: a caller holding a lock the main thread
    // wants would otherwise never get its answer.
    std::weak_ptr<QZGetTextAndFileAndPhotoViewController> weak = self();
    platform::RunLoop::main().post([weak] {
        if (auto composer = weak.lock())
            composer->changeInputHeightIsNeedChangeOffset(false);
    });
}

void QZGetTextAndFileAndPhotoViewController::changeInputHeightIsNeedChangeOffset(bool scroll)
{
    std::weak_ptr<QZGetTextAndFileAndPhotoViewController> weak = self();
    // Plain and scrolling layouts have separate keys, so they are scheduled apart from each other
    // and the destructor can cancel both.
    platform::RunLoop::main().schedule(layoutKey(scroll), kLayoutDelay, [weak, scroll] {
        if (auto composer = weak.lock())
            composer->_changeInputHeightIsNeedChangeOffset(scroll);
    });
}

void QZGetTextAndFileAndPhotoViewController::_changeInputHeightIsNeedChangeOffset(bool scroll)
{
    auto field = myTextView();
    auto grid = fileAndPhotoListView();
    auto scrollView = this->scrollView();
    if (!field || !grid || !scrollView)
        return;
    const double width = field->frame().size.width;
    // The field is measured at its present width with practically unlimited height, rounded down
    // and held to the minimum. If 120.6 is measured and the minimum is smaller, the text height is
    // 120, the field 135 high, and the grid starts at 147 when the field's top is 0.
    const double textHeight = std::max(kMinTextHeight, std::floor(field->sizeThatFits({ width, 1e6 }).height));
    platform::Rect frame = field->frame();
    frame.size.height = textHeight + 15;
    field->setFrame(frame);
    // Reloaded before its height is asked for, so that the height belongs to the current pictures
    // and files.
    grid->reloadData();
    const double gridHeight = grid->contentHeight();
    grid->setFrame({ 0, frame.origin.y + frame.size.height + 12, scrollView->bounds().size.width, gridHeight });
    const double textBottom = frame.origin.y + frame.size.height;
    const double gridBottom = grid->frame().origin.y + gridHeight;
    // An empty grid adds nothing, not even the 12 point gap: with the text ending at 135 the
    // content is 135 high. A grid 80 high starts at 147 and makes it 227.
    scrollView->setContentSize({ scrollView->bounds().size.width, gridHeight < 0.0001 ? textBottom : std::max(textBottom, gridBottom) });
    if (scroll) {
        // The text height beyond what the screen leaves free is scrolled away. With a screen of
        // 800 and a keyboard of 300, 401 is left: a text of 450 scrolls by 49, and one of 300
        // gives a negative number, which becomes 0.
        const double offset = textHeight - (platform::Screen::main().height() - currentkeyboardHeight() - 99);
        scrollView->setContentOffset({ 0, std::max(0.0, offset) });
    }
}
