#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"

class KVDGetTextAndFileAndPhotoViewController;
class OAPreviewImagesManager;
class KVDProjectActivity;
class KVDProjectActivityFram;

// The project's activity feed: loads its pages, keeps one layout per
// activity, chooses the header above it, and posts, likes and comments.
// The project information screen owns it and tells it the project's rules.
// Main thread.
class KVDActivityTableViewDelegator : public platform::TableViewDataSource,
                                      public platform::TableViewDelegate,
                                      public std::enable_shared_from_this<KVDActivityTableViewDelegator> {
public:
    using Activity = std::shared_ptr<KVDProjectActivity>;
    using ActivityRule = std::function<bool(const Activity&)>;

    static constexpr double kReloadCoalescing = 0.01;
    static constexpr double kLoadMoreRowHeight = 5;
    static constexpr const char* kSyncing = "正在同步 请稍等";
    static constexpr const char* kLiked = "已赞";
    static constexpr const char* kUnliked = "已取消赞";
    static constexpr const char* kEmptyPost = "没有填写内容";
    static constexpr const char* kPostTitle = "发布动态";
    static constexpr const char* kPostHint = "请输入动态内容";
    static constexpr const char* kActivityObjectType = "105";
    static constexpr const char* kComposerEnabledNotification = "kSetQZGetTextViewControllerEnabledNotification";

    KVDActivityTableViewDelegator();

    void setTableView(std::shared_ptr<platform::TableView> table);
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    void setProjectId(std::string id) { projectId_ = std::move(id); }
    const std::string& projectId() const { return projectId_; }
    // The four headers: may post with activities, may post without, only
    // looks with, only looks without.
    void setHeaders(std::shared_ptr<platform::View> viewAndWrite, std::shared_ptr<platform::View> write,
                    std::shared_ptr<platform::View> view, std::shared_ptr<platform::View> empty);

    std::function<bool()> canPostNewActivity;
    ActivityRule canCommentToActivity;
    ActivityRule canPraiseToActivity;
    ActivityRule canPresentDetailPageForActivity;
    std::function<void(const Activity&)> userTapBlock;

    // The first page again; calls within 0.01 s make one request.
    void setNeedReloadData();
    // The next page after the activities held, asked once per offset.
    void loadMoreData();
    bool hasMoreData() const { return hasMoreData_; }
    void setActivities(std::vector<Activity> activities);
    const std::vector<Activity>& activities() const { return activities_; }
    std::shared_ptr<KVDProjectActivityFram> frameFor(const std::string& activityId) const;
    // How many layouts were worked out so far (each costs text measuring).
    std::size_t framesComputed() const { return framesComputed_; }
    void refreshUI();
    // The liked or unliked activity as the server now has it: it replaces
    // the held copy, only its layout is worked out again, the row redrawn.
    void takeLikedActivity(const Activity& fresh);

    // The post button of the headers.
    void postNewActivity();
    // Opens the post composer; a send posts the text, the uploaded pictures
    // and the chosen files to the project and closes it.
    static std::shared_ptr<KVDGetTextAndFileAndPhotoViewController> postNewActivityForProjectOfId(const std::string& projectId);
    void commentActivity(const Activity& activity);
    void togglePraiseForActivity(const Activity& activity);
    // A tapped picture: the activity's pictures in the image viewer from it.
    void previewPictures(const Activity& activity, int index);

    // --- Table ---
    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 20; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    void reloadNow();
    void takeAnswer(const std::vector<Activity>& activities, std::size_t held, bool fromServer);
    void reloadActivity(const std::string& activityId);
    std::shared_ptr<platform::View> chosenHeader() const;
    std::size_t frameCount() const;
    Activity activityAtRow(int row) const;

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> viewAndWriteHeader_, writeHeader_, viewHeader_, emptyHeader_;
    std::shared_ptr<platform::TableViewCell> loadMoreCell_;
    // The viewer holds its manager weakly.
    std::shared_ptr<OAPreviewImagesManager> previewManager_;
    std::string projectId_;
    std::vector<Activity> activities_;
    std::map<std::string, std::shared_ptr<KVDProjectActivityFram>> activitiyFrames_;
    std::optional<std::size_t> loadingOffset_;
    std::size_t framesComputed_ = 0;
    bool hasMoreData_ = false;
    std::string reloadKey_;
};
