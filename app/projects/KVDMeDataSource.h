#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"

class KVDProject;
class KVDProjectTeam;
class QRBTask;

namespace platform {
class ViewController;
}

// One list of the project me page: it loads its rows (cached, then the
// server's) and serves the table while its tab is chosen. An empty list
// shows its loading row while loading, else its empty row. A failed load
// keeps the rows shown and reports the message.
class KVDMeDataSource : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    enum State : std::uint64_t { kIdle = 0, kLoading = 1, kLoaded = 2 };
    using Done = std::function<void(const std::optional<std::string>& message, std::uint64_t kind)>;
    using PresentCheck = std::function<bool(const std::shared_ptr<platform::ViewController>& page)>;

    static constexpr double kRowHeight = 44;
    static constexpr double kHeaderHeight = 20;

    virtual ~KVDMeDataSource() = default;

    virtual void reloadDataThenDo(Done done) = 0;
    std::uint64_t state() const { return state_; }
    void setEmptyCell(std::shared_ptr<platform::TableViewCell> cell) { emptyCell_ = std::move(cell); }
    void setLoadingCell(std::shared_ptr<platform::TableViewCell> cell) { loadingCell_ = std::move(cell); }
    std::shared_ptr<platform::TableViewCell> currentPlaceHolderCell() const { return state_ == kLoading ? loadingCell_ : emptyCell_; }
    // Asked before a detail opens; yes unless set.
    PresentCheck willPresentDetailPage;
    std::function<void(platform::ScrollView&)> scrollViewDidScrollBlock;
    // The rows, all sections together.
    virtual std::size_t objectCount() const = 0;
    bool indexPathIsPlaceHolder(const platform::IndexPath& path) const;

    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    std::optional<double> heightForHeader(platform::TableView& table, int section) override;
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.00001; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    void scrollViewDidScroll(platform::ScrollView& view) override;

protected:
    // The list's own rows, never the placeholder.
    virtual int rowsInSection(int section) const = 0;
    virtual std::shared_ptr<platform::TableViewCell> makeCell(platform::TableView& table, const platform::IndexPath& path) = 0;
    virtual double heightForObject(const platform::IndexPath&) const { return kRowHeight; }
    // The header's text; none for an empty section.
    virtual std::optional<std::string> headerText(int section) const = 0;
    virtual std::shared_ptr<platform::ViewController> detailPageFor(const platform::IndexPath& path) = 0;
    static std::shared_ptr<platform::View> makeHeader(platform::TableView& table, const std::string& text);
    // A subtitle row: the name, and "我管理的" for the user's own.
    static std::shared_ptr<platform::TableViewCell> makeNameCell(platform::TableView& table, const std::string& name, bool leads);

    std::uint64_t state_ = kIdle;
    std::shared_ptr<platform::TableViewCell> emptyCell_;
    std::shared_ptr<platform::TableViewCell> loadingCell_;
};

// "今天", "已逾期", "以后的任务": the user's open tasks as the server groups them.
class KVDMeUndoTaskDataSource : public KVDMeDataSource, public std::enable_shared_from_this<KVDMeUndoTaskDataSource> {
public:
    static constexpr const char* kGroupTitles[3] = { "今天", "已逾期", "以后的任务" };
    using Groups = std::vector<std::vector<std::shared_ptr<QRBTask>>>;

    void reloadDataThenDo(Done done) override;
    const Groups& dataList() const { return dataList_; }
    std::size_t objectCount() const override;
    std::shared_ptr<QRBTask> dataObjectAtIndexPath(const platform::IndexPath& path) const;

    int numberOfSections(platform::TableView&) override { return int(dataList_.size()); }
    int numberOfRows(platform::TableView& table, int section) override;

protected:
    int rowsInSection(int section) const override;
    std::shared_ptr<platform::TableViewCell> makeCell(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForObject(const platform::IndexPath&) const override;
    std::optional<std::string> headerText(int section) const override;
    std::shared_ptr<platform::ViewController> detailPageFor(const platform::IndexPath& path) override;

private:
    Groups dataList_;
};

// "我参与的项目".
class KVDMeProjectDataSource : public KVDMeDataSource, public std::enable_shared_from_this<KVDMeProjectDataSource> {
public:
    static constexpr const char* kHeader = "我参与的项目";
    static constexpr double kRowHeightProject = 66;

    void reloadDataThenDo(Done done) override;
    const std::vector<std::shared_ptr<KVDProject>>& dataList() const { return dataList_; }
    std::size_t objectCount() const override { return dataList_.size(); }

protected:
    int rowsInSection(int) const override { return int(dataList_.size()); }
    std::shared_ptr<platform::TableViewCell> makeCell(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForObject(const platform::IndexPath&) const override { return kRowHeightProject; }
    std::optional<std::string> headerText(int section) const override;
    std::shared_ptr<platform::ViewController> detailPageFor(const platform::IndexPath& path) override;

private:
    std::vector<std::shared_ptr<KVDProject>> dataList_;
};

// "我参与的团队".
class KVDMeTeamDataSource : public KVDMeDataSource, public std::enable_shared_from_this<KVDMeTeamDataSource> {
public:
    static constexpr const char* kHeader = "我参与的团队";
    static constexpr double kRowHeightTeam = 66;

    void reloadDataThenDo(Done done) override;
    const std::vector<std::shared_ptr<KVDProjectTeam>>& dataList() const { return dataList_; }
    std::size_t objectCount() const override { return dataList_.size(); }

protected:
    int rowsInSection(int) const override { return int(dataList_.size()); }
    std::shared_ptr<platform::TableViewCell> makeCell(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForObject(const platform::IndexPath&) const override { return kRowHeightTeam; }
    std::optional<std::string> headerText(int section) const override;
    std::shared_ptr<platform::ViewController> detailPageFor(const platform::IndexPath& path) override;

private:
    std::vector<std::shared_ptr<KVDProjectTeam>> dataList_;
};
