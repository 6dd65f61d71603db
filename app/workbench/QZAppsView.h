#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "workbench/AppLayout.h"
#include "workbench/QZWorkConsoleCell_AppsCell.h"

namespace platform {
class DisplayLink;
class HttpOperation;
class Image;
class ImageView;
}

// The rectangle, in the image view's superview, that its image really
// covers: the frame for scale-to-fill, the image scaled by the smaller
// (aspect fit) or larger (aspect fill) of the two ratios and centred on the
// frame. Other content modes and a view without image give the frame.
platform::Rect qzappImageContentFrame(const platform::ImageView& view);

// The curve an icon flies along to the other list: one quadratic curve that
// first rises when the target lies lower, and bends towards the target's end
// otherwise.
struct AppFlightPath {
    platform::Point from;
    platform::Point control;
    platform::Point to;
    // The point at t (0 at `from`, 1 at `to`).
    platform::Point pointAt(double t) const;
};

// An app grid: the entries of one list as tiles, a fixed number a row, with
// thin grid lines. The main grid (in the workbench's apps card) ends with
// the More tile and its marks delete; the More grid (the More screen) marks
// add. A long press lifts a tile (edit mode), dragging reorders, the mark
// moves the app to the other list with a flight; every change is stored and
// sent. A tap opens the app by its launcher's name. Main thread.
class QZAppsView : public platform::View {
public:
    static constexpr const char* kMainCellName = "WorkConsoleAppsViewCell";
    static constexpr const char* kMoreCellName = "LoadAppsMoreCell";
    static constexpr double kCellSizeRatio = 0.8;
    static constexpr double kLaunchDelay = 0.1;
    static constexpr double kHighlightClearDelay = 0.5;
    static constexpr double kFlightSeconds = 0.5;
    static constexpr double kLiftSeconds = 0.3;
    static constexpr const char* kMovedToMore = "已移至[更多]";
    static constexpr const char* kAddedKeepMoving = "已添加至[工作台],可长按继续移动";
    static constexpr const char* kAdded = "已添加至[工作台]";
    static constexpr const char* kMainFull = "首页应用已满，请移除某个首页应用后添加";
    static constexpr int kMailAppCode = 9;
    static constexpr double kMailUnreadTimeout = 10;

    static std::shared_ptr<QZAppsView> create(int numInRow, const std::string& cellName);
    QZAppsView(int numInRow, std::string cellName);
    ~QZAppsView() override;

    bool isMoreGrid() const { return cellName_ == kMoreCellName; }

    // The lists of the stored layout; set before reloadData.
    Json apps = Json::array();
    Json anotherApps = Json::array();
    Json hideApps = Json::array();
    std::set<int> appsNew;
    std::map<int, std::string> appTitles = AppLayout::defaultTitles();

    std::function<void()> NoticeCellHeightChange;
    std::function<void(bool)> showEmptyBlock;

    // Rebuilds the entries and tiles from `apps`.
    void reloadData(bool force);
    // The height the grid needs: rows · tile height + 0.5 (0 without tiles).
    double cellHeight();
    const std::vector<std::shared_ptr<CustomApps>>& visibleApps() const { return visibleApps_; }
    std::shared_ptr<CustomApps> visibleAppForType(int code) const;
    std::shared_ptr<QZWorkConsoleCell_AppsCell> cellForAppType(int code) const;
    const std::vector<std::shared_ptr<QZWorkConsoleCell_AppsCell>>& tiles() const { return tiles_; }
    std::shared_ptr<QZWorkConsoleCell_AppsCell> editCell() const { return editCell_.lock(); }
    std::shared_ptr<platform::ImageView> mockCell() const { return mockCell_; }

    // Tile geometry for a width: tile width of each column and the height.
    double tileWidth(int column) const;
    double tileHeight() const;
    int rows() const;

    // The layout after a change (stored), with an entry that leaves or none.
    AppLayout::Layout GetAppsListAfterChange(const CustomApps* leaving);
    // PUT "workbench/update" of the layout stored last.
    void sendLayout(const AppLayout::Layout& layout);

    // The grid's handling of one tile's event.
    void handleTileEvent(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile, AppTileEvent event, double x, double y);
    // The flight of a mark's tap: the icon from where its image shows to the
    // More tile's icon (the grid's top-left corner in the More grid), in the
    // coordinates of the window, shrinking to half its size on the way.
    static AppFlightPath pathFromPoint(platform::Point from, platform::Point to);
    // The flying icon while it flies (on the window), else nothing.
    std::shared_ptr<platform::ImageView> flyingImage() const { return flyer_; }

    // Leaves edit mode from outside ("workconsoleappsviewlosestate").
    void loseState();

    // Asks the mail service whether the user has unread mail, cancelling a
    // request still in flight; the mail tile's feature mark follows the
    // reply. Nothing without a signed-in user or a usable mail address.
    void requestForUnreadMail();
    void stopRequestingMailUnreadCount();
    bool isRequestingMailUnreadCount() const { return mailConnection_ != nullptr; }
    // The mail entry's feature mark: shown when count > 0.
    void updateMailBadge(long long count);

    // The launchers by name; false when the name is unknown.
    static bool hasLauncher(const std::string& name);
    // The usage code each launcher records.
    static std::string usageCodeOfLauncher(const std::string& name);

    void layoutSubviews() override;

private:
    void layoutTiles();
    void placeSeparators();
    std::size_t indexOfTile(const QZWorkConsoleCell_AppsCell& tile) const;
    void removeMock();
    void endEditing();
    void tapTile(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile);
    void pressBegan(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile);
    void pressMoved(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile, double x, double y);
    void pressEnded(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile);
    void markTapped(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile);
    void finishMove(const std::shared_ptr<CustomApps>& entry);
    void animateDeletionForCell(const QZWorkConsoleCell_AppsCell& tile, std::function<void()> completion);
    void animatedMoveImage(const std::shared_ptr<platform::Image>& image, platform::Rect from, platform::Point to,
        const std::shared_ptr<platform::View>& host, double duration, std::function<void()> completion);
    void launch(const std::string& launcher);
    void mailUnreadArrived(const std::string& body);

    int numInPerRow_ = 3;
    std::string cellName_;
    std::vector<std::shared_ptr<CustomApps>> visibleApps_;
    std::vector<std::shared_ptr<QZWorkConsoleCell_AppsCell>> tiles_;
    std::vector<std::shared_ptr<platform::View>> linesH_;
    std::vector<std::shared_ptr<platform::View>> linesV_;
    std::weak_ptr<QZWorkConsoleCell_AppsCell> editCell_;
    std::size_t editIndex_ = 0;
    std::size_t indexBegin_ = 0;
    std::shared_ptr<platform::ImageView> mockCell_;
    std::shared_ptr<platform::ImageView> flyer_;
    std::shared_ptr<platform::DisplayLink> flightLink_;
    double lastHeight_ = -1;
    std::string timerKey_;
    std::shared_ptr<platform::HttpOperation> mailConnection_;
    // Which request a completion belongs to: only the newest one's counts.
    std::uint64_t mailGeneration_ = 0;
};
