/*
 * Shows a screen with two switch rows; turning on the second archives the signed-in user's local
 * databases and uploads them. The constructor registers a builder that makes the table and
 * switches and hands them to the screen, and viewDidLoad then connects their events and the
 * table's data. An upload collects paths on main, zips in the background and returns to main to
 * send the archive and a feedback record. The data switch's enabled state marks a running upload:
 * it is cleared at the start, restored at the end, and closing is refused in between. The access
 * password functions are static and need no screen.
 */
#include "shell/QRBDeveloperViewController.h"

#include <zip.h>

#include <array>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/categories/StringMD5.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"
#include "store/LocalCache.h"

namespace fs = std::filesystem;

namespace {

// Shared by the table and the spacer views, so the gaps between sections blend into the
// background.
constexpr platform::Color kDeveloperBackground = platform::Color { 0.933, 0.933, 0.957, 1 };
constexpr double kDeveloperRowHeight = 50;

// A missing or non-text entry gives an empty string, so the feedback text can be joined together
// without a type error from the Json value.
std::string developerInfoText(const char* key)
{
    const Json value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A row with a title and a switch on its right.
std::shared_ptr<platform::TableViewCell> developerSwitchCell(const std::string& title,
    std::shared_ptr<platform::Switch>& toggle)
{
    // The new switch goes back through the toggle reference. The screen later keeps only a weak
    // pointer to it, so the cell's accessory view is what keeps it alive.
    auto cell = std::make_shared<platform::TableViewCell>();
    cell->setFrame(platform::Rect(0, 0, 320, kDeveloperRowHeight));
    cell->textLabel()->setText(title);
    toggle = std::make_shared<platform::Switch>();
    toggle->sizeToFit();
    cell->setAccessoryView(toggle);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return cell;
}

// Adds one file to the archive under its name in the folder.
bool developerZipFile(zipFile zip, const fs::path& file, const std::string& entryName)
{
    // The source is opened before the archive entry is started, so an unreadable file fails here
    // without leaving an open entry behind.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    zip_fileinfo info {};
    // The final 1 asks for Zip64 fields, which lets a database larger than 4 GiB fit in an entry.
    if (zipOpenNewFileInZip64(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
            Z_DEFAULT_COMPRESSION, 1) != ZIP_OK)
        return false;
    std::array<char, 64 * 1024> buffer;
    bool ok = true;
    // The last read is usually short and sets the fail state, so gcount, not the stream state,
    // says how much to write. A file of 150,000 bytes gives chunks of 65,536, 65,536 and 18,928.
    // When the size is an exact multiple of the buffer, one more read returns 0 bytes and writes
    // nothing.
    while (ok && in) {
        in.read(buffer.data(), buffer.size());
        if (in.gcount() > 0)
            ok = zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(in.gcount())) == ZIP_OK;
    }
    // The close comes first in the expression so that the entry is closed even after a failed
    // write. Reaching the end of the file sets eof; a loop that stopped on a read error has
    // neither eof nor good and reports failure.
    return zipCloseFileInZip(zip) == ZIP_OK && ok && (in.eof() || in.good());
}

} // namespace

QRBDeveloperViewController::QRBDeveloperViewController()
    : QZViewController(kInterfaceName)
{
    registerInterface();
}

void QRBDeveloperViewController::registerInterface()
{
    // Every constructed screen comes through here, but the registry needs the builder once. The
    // lambda captures no screen and gets its owner as an argument, so the one builder serves all
    // later instances.
    if (platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        return;
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder* owner) {
        auto root = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 568));
        auto table = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Grouped);
        table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
        root->addSubview(table);
        // An owner of another type still gets the plain root and table, but no outlets are filled.
        // The table and switches are held weakly by the screen, so their lifetime rests on the
        // view tree and on the cells, which the screen holds strongly.
        if (auto* screen = dynamic_cast<QRBDeveloperViewController*>(owner)) {
            screen->tableView_ = table;
            std::shared_ptr<platform::Switch> timeSwitch;
            std::shared_ptr<platform::Switch> dataSwitch;
            screen->timeCell_ = developerSwitchCell("允许修改系统时间", timeSwitch);
            screen->dataCell_ = developerSwitchCell("上传本地数据", dataSwitch);
            screen->timeSwitch_ = timeSwitch;
            screen->dataSwitch_ = dataSwitch;
        }
        return root;
    });
}

void QRBDeveloperViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachCloseButton();
    setTitle("开发者模式");
    // The switch handlers capture a weak pointer because the screen owns the cells and the cells
    // hold the switches. A strong capture would close that ring and the screen would never be
    // freed.
    std::weak_ptr<QRBDeveloperViewController> weak
        = std::static_pointer_cast<QRBDeveloperViewController>(shared_from_this());
    if (auto toggle = timeSwitch())
        toggle->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onTimeSwitchChanged();
        });
    if (auto toggle = dataSwitch())
        toggle->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onDataSwitchChanged();
        });
    // Each inner list is one section, so the data cell is section 1, row 0. This must be filled
    // before reloadData below, which makes the table ask for its sections and rows.
    cells_ = { { timeCell_ }, { dataCell_ } };
    allowTimeEnabled_ = false;
    allowDataEnabled_ = false;
    if (auto table = tableView()) {
        table->setBackgroundColor(kDeveloperBackground);
        table->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(
            std::static_pointer_cast<QRBDeveloperViewController>(shared_from_this())));
        table->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(
            std::static_pointer_cast<QRBDeveloperViewController>(shared_from_this())));
        table->reloadData();
    }
}

void QRBDeveloperViewController::attachCloseButton()
{
    std::weak_ptr<QRBDeveloperViewController> weak
        = std::static_pointer_cast<QRBDeveloperViewController>(shared_from_this());
    navigationItem().setRightBarButtonItem(barButtonWithTitle("关闭", [weak](platform::BarButtonItem&) {
        if (auto self = weak.lock())
            self->closeIfAllowed();
    }));
}

void QRBDeveloperViewController::closeIfAllowed()
{
    // While an upload runs the data switch is disabled: the screen stays.
    auto time = timeSwitch();
    auto data = dataSwitch();
    // A switch that no longer exists also blocks closing. The data switch is the one that gets
    // disabled, in onDataSwitchChanged, and its finish step must enable it again or the close
    // button stays without effect.
    if (time && data && time->isEnabled() && data->isEnabled())
        popOrDismissTop(true);
}

void QRBDeveloperViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    if (auto table = tableView())
        table->reloadData();
}

void QRBDeveloperViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    auto table = tableView();
    // The stored width starts at -1, which no real table has, so the first layout pass reloads.
    // After that only a change does: 320 to 320 is skipped, 320 to 568 reloads. The new width is
    // saved before the reload, so a layout pass caused by it finds nothing changed.
    if (table && table->bounds().size.width != laidOutTableWidth_) {
        laidOutTableWidth_ = table->bounds().size.width;
        table->reloadData();
    }
}

const std::vector<std::vector<std::shared_ptr<platform::TableViewCell>>>& QRBDeveloperViewController::cells()
{
    // Covers a caller that asks before viewDidLoad has filled the list; viewDidLoad assigns it
    // again with the cells of the built interface.
    if (cells_.empty())
        cells_ = { { timeCell_ }, { dataCell_ } };
    return cells_;
}

int QRBDeveloperViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(cells().size());
}

int QRBDeveloperViewController::numberOfRows(platform::TableView&, int section)
{
    const auto& all = cells();
    // An unknown section has 0 rows, whereas cellForRow uses at() and throws for an index outside
    // the lists.
    return section >= 0 && section < static_cast<int>(all.size()) ? static_cast<int>(all[section].size()) : 0;
}

std::shared_ptr<platform::TableViewCell> QRBDeveloperViewController::cellForRow(platform::TableView&,
    const platform::IndexPath& indexPath)
{
    return cells().at(indexPath.section).at(indexPath.row);
}

std::optional<double> QRBDeveloperViewController::heightForRow(platform::TableView& table,
    const platform::IndexPath& indexPath)
{
    // The height comes from the cell's own frame, 50 as developerSwitchCell sets it, so a cell
    // with another frame height needs no change here.
    return cellForRow(table, indexPath)->frame().size.height;
}

std::optional<double> QRBDeveloperViewController::heightForHeader(platform::TableView&, int)
{
    return kSectionSpacing;
}

std::optional<double> QRBDeveloperViewController::heightForFooter(platform::TableView&, int)
{
    return kSectionSpacing;
}

std::shared_ptr<platform::View> QRBDeveloperViewController::viewForHeader(platform::TableView&, int)
{
    // Used for headers and footers alike. The footer of the first section and the header of the
    // second together put 20 between the two rows.
    auto spacer = std::make_shared<platform::View>(platform::Rect(0, 0, 320, kSectionSpacing));
    spacer->setBackgroundColor(kDeveloperBackground);
    return spacer;
}

std::shared_ptr<platform::View> QRBDeveloperViewController::viewForFooter(platform::TableView& table, int section)
{
    return viewForHeader(table, section);
}

void QRBDeveloperViewController::onTimeSwitchChanged() { }

std::string QRBDeveloperViewController::zipPath()
{
    // The path is the same for every upload, so zipLocalStore has to remove an earlier archive
    // before it writes.
    return fileCacheDirectory() + "/db.zip";
}

std::vector<std::string> QRBDeveloperViewController::filesToUpload()
{
    // Only the signed-in user's databases of this organisation and server
    // environment (with the journal and log files SQLite keeps beside
    // them): the folder holds every user's who signed in on this device.
    auto& store = LocalCache::instance();
    std::vector<std::string> files;
    if (!QZUser::isLogin())
        return files;
    // Four databases with four suffixes make at most 16 paths; the empty suffix is the database
    // itself. A path ending in "x.db" is also tried as "x.db-journal", "x.db-wal" and "x.db-shm".
    // Files that don't exist are left out, and the error code overload keeps a failed lookup from
    // throwing.
    for (const std::string& database :
        { store.getCommonDBPath(), store.getContactDbPath(), store.getNotifyCenterDbPath(), store.getIMDbPath() })
        for (const char* side : { "", "-journal", "-wal", "-shm" }) {
            std::error_code error;
            if (fs::is_regular_file(database + side, error))
                files.push_back(database + side);
        }
    return files;
}

bool QRBDeveloperViewController::zipLocalStore(const std::string& path, const std::vector<std::string>& files)
{
    LocalCache::localCacheDirectory();
    std::error_code error;
    platform::Sandbox::createPrivateDirectories(fs::path(path).parent_path().string());
    // The error is ignored because there may be no earlier archive to remove.
    fs::remove(path, error);
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    // The folder itself, so an archive of no files still shows it.
    zip_fileinfo info {};
    bool ok = zipOpenNewFileInZip64(zip, "localCache/", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK
        && zipCloseFileInZip(zip) == ZIP_OK;
    // Once ok is false the remaining files are skipped. Only the file name goes into the entry, so
    // the device's folder paths don't appear in the archive.
    for (const auto& file : files)
        ok = ok && developerZipFile(zip, file, "localCache/" + fs::path(file).filename().string());
    // zipClose stands on the left of the && so that it runs, and releases the handle, even when an
    // earlier step failed.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    // A partly written archive is deleted, so a file left at this path after a failure can't be
    // taken for a complete one.
    if (!ok)
        fs::remove(path, error);
    return ok;
}

void QRBDeveloperViewController::onDataSwitchChanged()
{
    auto data = dataSwitch();
    // Only a change to on starts an upload; turning the switch off does nothing.
    if (!data || !data->isOn())
        return;
    // Disabled before any work starts, which keeps the user from starting a second upload to the
    // same archive path and makes closeIfAllowed refuse.
    data->setEnabled(false);
    showHudInView(view());
    std::weak_ptr<QRBDeveloperViewController> weak
        = std::static_pointer_cast<QRBDeveloperViewController>(shared_from_this());
    // The files are read on a thread of their own; the upload starts on main.
    const std::string archive = zipPath();
    // The capture list calls filesToUpload here, on main, before the block is handed over, because
    // it reads the login state and the store's paths. The background thread gets plain strings and
    // a weak pointer, not the screen.
    performBlockOnBackground([weak, archive, files = filesToUpload()] {
        const bool zipped = zipLocalStore(archive, files);
        performBlockOnMainThreadWaitUntilDone([weak, archive, zipped] {
            // Each outcome ends through this step. It holds the screen weakly, so if the screen is
            // gone the upload still runs its course and only the interface updates are skipped.
            auto finish = [weak](bool uploaded) {
                auto self = weak.lock();
                if (!self)
                    return;
                hideHudInView(self->view());
                auto toggle = self->dataSwitch();
                if (!toggle)
                    return;
                // A failed upload leaves the switch off and usable again, so
                // the screen can be closed or the upload tried once more.
                if (!uploaded)
                    toggle->setOn(false);
                // After a success the switch is usable but still on, so another upload means
                // turning it off and on again.
                toggle->setEnabled(true);
            };
            if (!zipped) {
                platform::Log::warning("Developer", "the local store could not be zipped");
                finish(false);
                return;
            }
            uploadLocalFile(archive, kUploadContentType,
                [finish](const Json& reply, const std::optional<std::string>&, const std::optional<std::string>&) {
                    // The upload counts as done when there is a reply and it isn't a JSON null.
                    const bool uploaded = !isAbsent(reply) && !reply.is_null();
                    if (uploaded) {
                        auto& skin = QRBSkinManager::shareInstance();
                        auto& user = QZUser::currentUser();
                        // The record is sent only after the upload because it carries the address
                        // from the reply, which ties the archive to the user, organisation and
                        // version. The outcome of the feedback request isn't looked at, so the
                        // switch reports the upload alone.
                        const std::string content = "AppName:" + skin.appName() + " | Channel:" + skin.channelVersion()
                            + " | Version:" + developerInfoText("CFBundleShortVersionString") + " | Build:"
                            + developerInfoText("CFBundleVersion") + " | User:" + user.userId() + "(" + user.fullname()
                            + ") | Company:" + user.organizationId().value_or("") + "(" + user.organizationName()
                            + ") | Account:" + user.loginAccount() + " | Url:" + jsonStringAtPath(reply, "url") + "\r\n";
                        QZClient::instance().requestWithAPI("feedback", ApiRequestMethod::POST,
                            Json { { "content", content }, { "type", "0" } }, nullptr);
                    }
                    finish(uploaded);
                },
                nullptr);
        }, false);
    });
}

std::string QRBDeveloperViewController::accessPasswordDigest()
{
    const std::string configured
        = jsonStringAtPath(QRBSkinManager::shareInstance().defaultConfig(), kAccessPasswordSetting);
    return configured.empty() ? kDefaultAccessPasswordDigest : configured;
}

bool QRBDeveloperViewController::isAccessPassword(const std::string& text)
{
    auto digest = stringFromMD5(text);
    // No match when the digest can't be computed. The comparison is exact and case-sensitive, so a
    // configured digest has to be written just as stringFromMD5 writes it.
    return digest && *digest == accessPasswordDigest();
}
