#pragma once
#include "platform/ui/TableView.h"

#include <memory>

class PullRefreshTableView;

// The controller of a pull-to-refresh table: it watches the drag, starts a
// reload when the user lets go having pulled 65 points or more, keeps the
// header uncovered (a 60-point inset) while loading, and closes it when told
// that loading has ended. Subclasses give the rows and do the loading.
//
//   auto source = MyListSource::create<MyListSource>(table);
//   ... reloadTableViewDataSource() starts a request; its reply calls
//   doneLoadingTableViewData().
class PullRefreshTableViewDataSource : public platform::TableViewDataSource,
                                       public platform::TableViewDelegate,
                                       public std::enable_shared_from_this<PullRefreshTableViewDataSource> {
public:
    static constexpr double kPullThreshold = 65;
    static constexpr double kLoadingInset = 60;
    static constexpr double kOpenSeconds = 0.2;
    static constexpr double kCloseSeconds = 0.3;

    // Made and tied to the table: it becomes the table's delegate and data
    // source, with separators off.
    template<class T = PullRefreshTableViewDataSource, class... Args>
    static std::shared_ptr<T> create(std::shared_ptr<PullRefreshTableView> tableView, Args&&... args)
    {
        auto source = std::make_shared<T>(std::forward<Args>(args)...);
        source->initWithTableView(std::move(tableView));
        return source;
    }

    PullRefreshTableViewDataSource();
    ~PullRefreshTableViewDataSource() override;

    std::shared_ptr<PullRefreshTableView> tableView() const { return tableView_; }
    // A different table is taken over and reloaded.
    void setTableView(std::shared_ptr<PullRefreshTableView> tableView);
    bool isReloading() const { return reloading_; }
    void setReloading(bool reloading) { reloading_ = reloading; }

    // Subclasses start loading here.
    virtual void reloadTableViewDataSource() { }
    // Subclasses call this when their loading has ended.
    void doneLoadingTableViewData();
    void dataSourceDidFinishLoadingNewData();

    // --- Drag tracking ---
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // --- Rows: none until a subclass gives them ---
    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView&, int) override { return 0; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override
    {
        return nullptr;
    }

protected:
    void initWithTableView(std::shared_ptr<PullRefreshTableView> tableView);

private:
    void attach();

    std::shared_ptr<PullRefreshTableView> tableView_;
    bool reloading_ = false;
};
