/*
 * Runs a search while the user types and shows the hits in a table whose header is the search bar.
 * Text changes, the search button and the return from a preview all lead to requestSearch, which
 * sends the bar's text through search_ and fills searchResults_. When picking files, cells and the
 * action bar change the same selectFiles map, report it through selectFilesChanged and redraw
 * through showSelection. The caller sets the public fields before the view loads, because
 * viewDidLoad reads them to decide on the action bar and the first search.
 */
#include "files/NetDiskSearchViewController.h"

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "files/FileDisplayViewController.h"
#include "files/FilesActionBarView.h"
#include "files/NetDiskVC.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecordCell.h"
#include "platform/graphics/Font.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr double kSearchMessageSeconds = 2;
constexpr double kSearchBarHeight = 44;
constexpr double kStatusBarHeight = 20;

} // namespace

NetDiskSearchViewController::~NetDiskSearchViewController()
{
    // The notification centre was given this as observer, so the tokens must go before the object
    // does. Without an action bar the list is empty.
    for (auto token : observers_)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// Works only while a shared_ptr owns the screen, so it must not be called from the constructor or
// destructor.
std::shared_ptr<NetDiskSearchViewController> NetDiskSearchViewController::self()
{
    return std::static_pointer_cast<NetDiskSearchViewController>(shared_from_this());
}

// Builds the table, the no-result view and, if asked for, the action bar. The initial text goes
// into the search bar at the end, because that starts a search and its handler uses blankView and
// searchText.
void NetDiskSearchViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    const auto bounds = root->bounds();
    searchBar = std::make_shared<platform::SearchBar>(platform::Rect { { 0, 0 }, { bounds.size.width, kSearchBarHeight } });
    searchBar->setShowsCancelButton(true);
    searchBar->setPlaceholder("搜索");
    searchBar->setBarTintColor(platform::Color::rgb(244, 246, 248));
    searchBar->setDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(self()));
    searchResultTable = std::make_shared<platform::TableView>(bounds);
    searchResultTable->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    searchResultTable->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    searchResultTable->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    searchResultTable->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self()));
    searchResultTable->setTableHeaderView(searchBar);
    // Without a navigation bar the status bar lies over the top.
    searchResultTable->setContentInset({ kStatusBarHeight, 0, 0, 0 });
    // The offset matches the inset, so the table opens with the search bar just below the status
    // bar instead of under it.
    searchResultTable->setContentOffset({ 0, -kStatusBarHeight });
    searchResultTable->setTableFooterView(std::make_shared<platform::View>());
    root->addSubview(searchResultTable);

    // Covers the table below the status bar and the search bar, starting at 20 + 44 = 64, so the
    // bar stays usable while the no-result text shows. It is added after the table to lie above
    // it.
    blankView = std::make_shared<platform::View>(
        platform::Rect { { 0, kStatusBarHeight + kSearchBarHeight },
            { bounds.size.width, bounds.size.height - kStatusBarHeight - kSearchBarHeight } });
    blankView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    searchText = std::make_shared<platform::Label>(platform::Rect { { 20, 120 }, { bounds.size.width - 40, 40 } });
    searchText->setFont(platform::Font::systemFont(15));
    searchText->setTextColor(platform::Color::rgb(153, 153, 153));
    searchText->setTextAlignment(platform::TextAlignment::Center);
    searchText->setNumberOfLines(0);
    blankView->addSubview(searchText);
    blankView->setHidden(true);
    root->addSubview(blankView);

    if (isFileActionBar) {
        auto frame = searchResultTable->frame();
        frame.size.height -= FilesActionBarView::kHeight;
        searchResultTable->setFrame(frame);
        fileActionBar = std::make_shared<FilesActionBarView>(
            platform::Rect { { 0, bounds.size.height - FilesActionBarView::kHeight }, { bounds.size.width, FilesActionBarView::kHeight } });
        fileActionBar->setLable();
        fileActionBar->setDoneText(doneBtnText);
        fileActionBar->setMaxSelectedCount(maxSelectedCount);
        fileActionBar->updateStatusBar(selectFiles);
        // The bar and the notification handlers hold the screen weakly; the screen owns the bar,
        // and a strong capture would keep both alive.
        std::weak_ptr<NetDiskSearchViewController> weak = self();
        fileActionBar->selectDoneBlock = [weak] {
            auto screen = weak.lock();
            if (!screen)
                return;
            // The block is taken out first and run after the pop, so the caller's code starts when
            // this screen has already been told to leave.
            auto done = screen->doneBlock;
            popOrDismissTop(false);
            if (done)
                done();
        };
        // A toggle in the bar's list is this screen's toggle.
        fileActionBar->selectFilesChanged = [weak](const FilesActionBarView::Selection& files) {
            auto screen = weak.lock();
            if (!screen)
                return;
            screen->selectFiles = files;
            if (screen->selectFilesChanged)
                screen->selectFilesChanged(screen->selectFiles);
            screen->showSelection();
        };
        root->addSubview(fileActionBar);
        auto& center = platform::NotificationCenter::defaultCenter();
        // Moves the action bar with the keyboard. The height loses its fraction in the cast, and 0
        // puts the bar back at the bottom. fileActionBar needs no test here, as the handlers are
        // registered after it is made.
        auto follow = [weak](double height) {
            if (auto screen = weak.lock()) {
                screen->fileActionBar->setKeyboardHeight(static_cast<std::int32_t>(height));
                screen->placeActionBar();
            }
        };
        observers_.push_back(center.addObserver(this, platform::kKeyboardWillShowNotification,
            [follow](const platform::Notification& n) { follow(platform::Keyboard::endFrame(n).height()); }));
        observers_.push_back(center.addObserver(this, platform::kKeyboardWillHideNotification,
            [follow](const platform::Notification&) { follow(0); }));
    }

    // Setting the text searches, as typing does.
    if (!searchWords.empty())
        searchBar->setText(searchWords);
    if (needShowKeyBoard)
        searchBar->becomeFirstResponder();
}

// Gives back the navigation bar that viewWillAppear hid, so that a folder or preview opened from
// here, or the screen returned to, has its bar.
void NetDiskSearchViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    if (searchBar)
        searchBar->resignFirstResponder();
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void NetDiskSearchViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // The search bar with its cancel button is the screen's head.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    // Back from a preview: the file may have changed meanwhile.
    if (openFile_) {
        // Cleared before the search, so one preview leads to one refresh. Coming back from a
        // folder does not set the flag and keeps the results as they are.
        openFile_ = false;
        requestSearch();
    }
}

void NetDiskSearchViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    placeActionBar();
}

// Puts the bar above the keyboard and ends the table at the bar's top edge. In a view 568 high
// with a keyboard of 216, the bar's lower edge lies at 352. Called on layout and on keyboard
// changes, and does nothing without an action bar.
void NetDiskSearchViewController::placeActionBar()
{
    if (!fileActionBar)
        return;
    const auto size = view()->bounds().size;
    fileActionBar->setFrame({ { 0, size.height - FilesActionBarView::kHeight - fileActionBar->keyboardHeight() },
        { size.width, FilesActionBarView::kHeight } });
    // The results end where the bar begins.
    searchResultTable->setFrame({ { 0, 0 }, { size.width, fileActionBar->frame().origin.y } });
}

void NetDiskSearchViewController::scrollViewWillBeginDragging(platform::ScrollView&)
{
    if (searchBar)
        searchBar->resignFirstResponder();
}

// Prepares the no-result sentence and starts a search for the new text. The sentence is set before
// the reply is known; blankView stays as it was until requestSearch gets an answer. An emptied bar
// just hides blankView, without the empty-keyword message that the search button would bring.
void NetDiskSearchViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text)
{
    if (text.empty()) {
        blankView->setHidden(true);
        return;
    }
    // The keyword stands out in the sentence.
    platform::TextAttributes plain;
    plain.font = platform::Font::systemFont(15);
    plain.color = platform::Color::rgb(153, 153, 153);
    plain.alignment = platform::TextAlignment::Center;
    // Copied from plain after font and alignment are set, so that just the colour differs.
    platform::TextAttributes keyword = plain;
    keyword.color = platform::Color::rgb(40, 136, 229);
    platform::AttributedString sentence("没有找到与", plain);
    sentence.append(text, keyword);
    sentence.append("相关的文件", plain);
    searchText->setAttributedText(sentence);
    requestSearch();
}

// Searches again even if the text is unchanged, which gives the user a way to retry after a
// failure.
void NetDiskSearchViewController::searchBarSearchButtonClicked(platform::SearchBar&)
{
    requestSearch();
}

void NetDiskSearchViewController::searchBarCancelButtonClicked(platform::SearchBar&)
{
    popOrDismissTop(true);
}

// Sends the current keyword within parentFolderId. Before the view is loaded there is no bar and
// searchWords is used. In select mode the search asks for files only, so folders do not appear
// among the hits.
void NetDiskSearchViewController::requestSearch()
{
    const std::string keyword = searchBar ? searchBar->text() : searchWords;
    std::weak_ptr<NetDiskSearchViewController> weak = self();
    // The reply may arrive after the screen has gone, hence the weak pointer. Replies to older
    // keywords are dropped inside search_, so the progress display is taken down by the newest
    // one.
    const bool started = search_.search(keyword, parentFolderId, selectMode,
        [weak](std::optional<std::vector<File>> results, const std::string& message) {
            auto screen = weak.lock();
            if (!screen)
                return;
            hideHudInView(screen->view());
            // A failure shows its message and leaves the previous results in the table.
            if (!results) {
                AlertBox::showMessage(message, kSearchMessageSeconds);
                return;
            }
            // Stored before the reload, because the cells are built from searchResults_.
            screen->searchResults_ = std::move(*results);
            screen->searchResultTable->reloadData();
            screen->blankView->setHidden(!screen->searchResults_.empty());
        });
    if (!started) {
        AlertBox::showMessage(NetDiskSearch::kEmptyKeyword, kSearchMessageSeconds);
        return;
    }
    // Shown only when a request went out; an empty keyword has no reply that could hide it again.
    showHudInView(view());
}

// Toggles a file in the selection. erase returns 1 for a file that was picked, so unpicking works
// at the maximum too. It returns 0 for a new one, which must pass the limit: with a maximum of 3
// and 3 picked, a fourth is refused and nobody is notified. After one is unpicked, 2 remain and
// the next fits.
void NetDiskSearchViewController::changeSelectFile(const File& file)
{
    if (!file)
        return;
    // The id and not the pointer is the key, since a repeated search can deliver the same file as
    // a new object.
    const std::string key = recordIdOfFileItem(file);
    if (selectFiles.erase(key) == 0) {
        // The picker's own maximum, whatever page or search the picks came
        // from.
        if (static_cast<std::int64_t>(selectFiles.size()) >= maxSelectedCount) {
            AlertBox::showMessage("最多添加" + std::to_string(maxSelectedCount) + "个文档!", kSearchMessageSeconds);
            return;
        }
        selectFiles[key] = file;
    }
    if (selectFilesChanged)
        selectFilesChanged(selectFiles);
    showSelection();
}

// Redraws both places that show the picks. Either may be missing, the bar when isFileActionBar is
// off and both before the view loads.
void NetDiskSearchViewController::showSelection()
{
    if (fileActionBar)
        fileActionBar->updateStatusBar(selectFiles);
    if (searchResultTable)
        searchResultTable->reloadData();
}

std::shared_ptr<platform::TableViewCell> NetDiskSearchViewController::cellForRow(platform::TableView& table,
    const platform::IndexPath& indexPath)
{
    return configureDocCellForIndex(indexPath.row, table);
}

// Fills a reused or new cell for one hit. The row must lie within searchResults_, as at() throws
// otherwise. Mode and select block are set on every call, because a reused cell still carries
// those of its former row.
std::shared_ptr<platform::TableViewCell> NetDiskSearchViewController::configureDocCellForIndex(int row, platform::TableView& table)
{
    const platform::IndexPath indexPath { 0, row };
    auto cell = std::dynamic_pointer_cast<OAFileCenterRecordCell>(table.dequeueReusableCell(OAFileCenterRecordCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<OAFileCenterRecordCell>();
    const File& item = searchResults_.at(static_cast<std::size_t>(indexPath.row));
    cell->setRecord(item);
    // The last row gets no separator: with 3 results, rows 0 and 1 have one and row 2 does not.
    cell->setShowSeperator(indexPath.row + 1 < static_cast<int>(searchResults_.size()));
    // Tick boxes are for files in file-picking mode; a folder, or a screen that picks folders,
    // shows none.
    const bool picking = selectMode && !bSelectFolderMode && !item->isFolder();
    cell->setMode(picking, false);
    if (picking)
        cell->setIsRecordSelected(selectFiles.count(recordIdOfFileItem(item)) > 0);
    std::weak_ptr<NetDiskSearchViewController> weak = self();
    // The lambda copies the shared pointer behind item, so a tap still means the file shown even
    // if searchResults_ has been replaced since.
    cell->setSelectBlock([weak, item](const OAFileCenterRecordCell::Item&) {
        if (auto screen = weak.lock())
            screen->changeSelectFile(item);
    });
    return cell;
}

// Opens a folder in a new NetDiskVC and a file in the preview. A row beyond the current results is
// ignored.
void NetDiskSearchViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    if (static_cast<std::size_t>(indexPath.row) >= searchResults_.size())
        return;
    // Copied and not referenced, so the file stays alive if the results change while it is being
    // opened.
    const File item = searchResults_[static_cast<std::size_t>(indexPath.row)];
    if (item->isFolder()) {
        auto browser = std::make_shared<NetDiskVC>();
        browser->parentFolderId = item->fileID();
        browser->parentFolderName = item->fileName();
        // The browser carries on in the same mode and with the same maximum as this search.
        browser->selectMode = selectMode;
        browser->bSelectFolderMode = bSelectFolderMode;
        browser->maxSelectedCount = maxSelectedCount;
        openViewController(browser);
        return;
    }
    // Makes viewWillAppear repeat the search when the user returns from the preview.
    openFile_ = true;
    FileDisplayViewController::presentViewForNetDiskFile(item->getWorkFile());
}
