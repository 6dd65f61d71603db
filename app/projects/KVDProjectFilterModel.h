#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "SDK/NetClient/QRBStatusCode.h"
#include "platform/foundation/Json.h"
#include "tasks/KVDProjectManager.h"

class KVDProject;
class KVDProjectFilterButtonView;
class KVDProjectFilterSearchView;

// The task search of a board: the search bar in the title, the filter panel
// above the keyboard and the request for the matching tasks. Every change of
// tags or text sends a search; answers come back numbered, and one older than
// the last shown (or from a search that has since ended) is dropped, so a slow
// answer never replaces what a later keystroke asked for.
class KVDProjectFilterModel : public std::enable_shared_from_this<KVDProjectFilterModel> {
public:
    using ProjectBlock = std::function<std::shared_ptr<KVDProject>()>;
    using SearchBlock = KVDProjectManager::ResultCompletion<std::shared_ptr<KVDProject>>;

    static constexpr const char* kPlaceholder = " 搜索任务";

    static std::shared_ptr<KVDProjectFilterModel> create();
    KVDProjectFilterModel(const KVDProjectFilterModel&) = delete;
    KVDProjectFilterModel& operator=(const KVDProjectFilterModel&) = delete;

    const std::shared_ptr<KVDProjectFilterSearchView>& filterSearchView() const { return filterSearchView_; }
    const std::shared_ptr<KVDProjectFilterButtonView>& filterButtonView() const { return filterButtonView_; }

    void setGetMeAProjectToSearch(ProjectBlock block) { getMeAProjectToSearch_ = std::move(block); }
    void setSearchDidSuccess(SearchBlock block) { searchDidSuccess_ = std::move(block); }
    void setSearchWillBegin(std::function<void()> block) { searchWillBegin_ = std::move(block); }
    const std::function<void()>& gagagag() const { return searchWillBegin_; }
    void setSearchWillEnd(std::function<void()> block) { searchWillEnd_ = std::move(block); }
    const std::function<void()>& kakkaa() const { return searchWillEnd_; }
    void setMoreButtonClickedBlock(std::function<void()> block) { moreButtonClickedBlock_ = std::move(block); }

    // The search bar's own flag; setting it does not change the bar's look.
    bool searching() const;
    void setSearching(bool searching);

    // One search for the current tags and text; the block hears the answer
    // unless a later search was answered first or the search has ended.
    void filterProject(const std::shared_ptr<KVDProject>& project, SearchBlock block);
    // {"done", "priority", "principalId", "dueDateType", "title"} of the
    // current tags, the typed text first among the titles.
    Json filterItemArraysForCurrentDisplay() const;
    void searchWillBeingOrEnd(bool begin);
    void searchChanged();
    void moreButtonClicked();
    // Answers that came back too late to be shown.
    std::uint64_t droppedAnswers() const { return droppedAnswers_; }

    // The project narrowed on the device: keyword, status, person in charge,
    // priority, due time; an empty or absent key changes nothing.
    static std::shared_ptr<KVDProject> filterProjectInMemory(const std::shared_ptr<KVDProject>& project, const Json& items);

private:
    KVDProjectFilterModel() = default;
    void wire();
    void searchWillBegin();
    void serachWillEnd();

    std::shared_ptr<KVDProjectFilterSearchView> filterSearchView_;
    std::shared_ptr<KVDProjectFilterButtonView> filterButtonView_;
    ProjectBlock getMeAProjectToSearch_;
    SearchBlock searchDidSuccess_;
    std::function<void()> searchWillBegin_;
    std::function<void()> searchWillEnd_;
    std::function<void()> moreButtonClickedBlock_;
    std::uint64_t sentSearches_ = 0;
    // Answers numbered up to here are stale.
    std::uint64_t lastApplied_ = 0;
    std::uint64_t droppedAnswers_ = 0;
};
