/*
 * Connects the search bar, the filter panel and the project manager into one search flow. A change
 * in the tag field asks the owner's block for the current project, refreshes the panel's members,
 * turns tags and text into arrays and sends them off; the answer updates the board count and goes
 * on to the caller's block. Two counters, one for searches sent and one for the newest answer
 * accepted, decide whether an answer still matters. Narrowing a project on the device is a
 * separate static path that shares the key names but none of this state.
 */
#include "projects/KVDProjectFilterModel.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/ui/MainScreen.h"
#include "projects/KVDProjectFilterButtonView.h"
#include "projects/KVDProjectFilterSearchView.h"
#include "projects/UITextFieldEx.h"
#include "projects/ZTTagsControl.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectFilter.h"

// Two steps are needed because wire() calls weak_from_this(), which yields nothing until a
// shared_ptr owns the object. The constructor is private, which rules out std::make_shared here.
std::shared_ptr<KVDProjectFilterModel> KVDProjectFilterModel::create()
{
    std::shared_ptr<KVDProjectFilterModel> model(new KVDProjectFilterModel());
    model->wire();
    return model;
}

// The callbacks capture the model weakly: it owns the views that store them, so a strong capture
// would keep both alive for good. The search view has already run updateSearchUI once inside
// viewFromNib, before its block is set here, so building the model does not announce the end of a
// search.
void KVDProjectFilterModel::wire()
{
    filterButtonView_ = KVDProjectFilterButtonView::viewFromNib();
    filterSearchView_ = KVDProjectFilterSearchView::viewFromNib(
        platform::Rect(0, 0, platform::MainScreen::bounds().width(), KVDProjectFilterSearchView::kHeight));
    std::weak_ptr<KVDProjectFilterModel> weak = weak_from_this();
    filterSearchView_->setSearchBeginOrEndBlock([weak](bool on) {
        if (auto self = weak.lock())
            self->searchWillBeingOrEnd(on);
    });
    filterSearchView_->searchTC()->setBlock([weak] {
        if (auto self = weak.lock())
            self->searchChanged();
    });
    filterSearchView_->moreBtn()->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->moreButtonClicked();
    });
    if (auto field = filterSearchView_->searchTC()->tagInputField())
        field->setInputAccessoryView(filterButtonView_);
    filterButtonView_->setTagControl(filterSearchView_->searchTC());
    setSearching(false);
}

bool KVDProjectFilterModel::searching() const
{
    return filterSearchView_->isSearching();
}

void KVDProjectFilterModel::setSearching(bool searching)
{
    filterSearchView_->setSearching(searching);
}

// With "abc" typed, status tag 1 and member tag 0, the result is done [1], principalId [cid of
// members[0]], title ["abc"] and two empty arrays. Text tags follow the typed text under title.
Json KVDProjectFilterModel::filterItemArraysForCurrentDisplay() const
{
    // The five keys are present even when nothing is chosen; filterProjectInMemory reads an empty
    // array as no restriction.
    Json items { { "done", Json::array() }, { "priority", Json::array() }, { "principalId", Json::array() },
        { "dueDateType", Json::array() }, { "title", Json::array() } };
    const auto& control = *filterSearchView_->searchTC();
    if (!control.keyword().empty())
        items["title"].push_back(control.keyword());
    const auto& members = filterButtonView_->members();
    for (const auto& tag : control.tags()) {
        switch (tag.tagType) {
        case tagCustom::kTypeStatus: items["done"].push_back(tag.tagNumber); break;
        case tagCustom::kTypePriority: items["priority"].push_back(tag.tagNumber); break;
        case tagCustom::kTypeDueTime: items["dueDateType"].push_back(tag.tagNumber); break;
        case tagCustom::kTypePrincipal:
            // A member tag names a row of the panel's list; a list that has
            // since shrunk leaves it without a person, and it is left out.
            if (tag.tagNumber >= 0 && std::size_t(tag.tagNumber) < members.size() && members[std::size_t(tag.tagNumber)])
                items["principalId"].push_back(members[std::size_t(tag.tagNumber)]->cid());
            break;
        case tagCustom::kTypeText: items["title"].push_back(tag.tagTitle); break;
        default: break;
        }
    }
    return items;
}

void KVDProjectFilterModel::filterProject(const std::shared_ptr<KVDProject>& project, SearchBlock block)
{
    const Json items = filterItemArraysForCurrentDisplay();
    std::shared_ptr<KVDProject> idOnly;
    // The request carries a bare project with just the id; without a project a null pointer is
    // passed on.
    if (project)
        idOnly = QRBModel::objectWithDictionary<KVDProject>({ { "id", project->objectId() } });
    // Numbers start at 1, above the initial lastApplied_ of 0, so the first answer can pass the
    // test below.
    const std::uint64_t number = ++sentSearches_;
    std::weak_ptr<KVDProjectFilterModel> weak = weak_from_this();
    KVDProjectManager::sharedManager().filterInProject(idOnly, items,
        [weak, number, block = std::move(block)](const std::shared_ptr<KVDProject>& filtered,
                                                 const KVDProjectManager::Message& message, StatusKind kind) {
            auto self = weak.lock();
            if (!self)
                return;
            // If searches 1 and 2 are out and 2 answers first, lastApplied_ becomes 2 and the
            // later answer 1 is dropped. Equality counts as stale too, so a second answer to the
            // same search is not shown.
            if (number <= self->lastApplied_) {
                ++self->droppedAnswers_;
                return;
            }
            // Set before success is checked: a failed newer search also shuts out older answers.
            self->lastApplied_ = number;
            // A message or an unusable project counts as zero boards, yet the block still runs so
            // that the caller can report the failure.
            const bool valid = filtered && filtered->isValid() && !message;
            self->filterButtonView_->setBoardsCount(valid ? filtered->taskBoards().size() : 0);
            if (block)
                block(filtered, message, kind);
        });
}

void KVDProjectFilterModel::searchWillBeingOrEnd(bool begin)
{
    if (begin)
        searchWillBegin();
    else
        serachWillEnd();
}

void KVDProjectFilterModel::searchWillBegin()
{
    setSearching(true);
    // Without a valid project the flag stays on but the panel is not filled and the owner's begin
    // block is not called.
    auto project = getMeAProjectToSearch_ ? getMeAProjectToSearch_() : nullptr;
    if (!project || !project->isValid())
        return;
    filterButtonView_->setMembers(project->allMembersInfo());
    filterButtonView_->setBoardsCount(project->taskBoards().size());
    if (searchWillBegin_) {
        // The copy keeps the function alive while it runs, even if it installs a different block;
        // the other handlers here do the same.
        auto block = searchWillBegin_;
        block();
    }
}

void KVDProjectFilterModel::serachWillEnd()
{
    setSearching(false);
    // The board goes back to the full project: answers still on their way
    // belong to a search nobody looks at any more.
    lastApplied_ = sentSearches_;
    // Unlike the begin block, this one does not depend on having a project, so the owner can
    // restore its board regardless.
    if (searchWillEnd_) {
        auto block = searchWillEnd_;
        block();
    }
}

void KVDProjectFilterModel::searchChanged()
{
    auto project = getMeAProjectToSearch_ ? getMeAProjectToSearch_() : nullptr;
    if (!project || !project->isValid())
        return;
    auto& control = *filterSearchView_->searchTC();
    control.setTagPlaceholder(control.tags().empty() ? kPlaceholder : "");
    // Has to precede filterProject, which turns member tags into ids through this list.
    filterButtonView_->setMembers(project->allMembersInfo());
    filterProject(project, searchDidSuccess_);
}

// The owner's block runs first and the flag is read afterwards, so a block that closes the search
// itself does not cause a second closing. updateSearchUI then calls back into serachWillEnd, which
// runs the end block.
void KVDProjectFilterModel::moreButtonClicked()
{
    if (moreButtonClickedBlock_) {
        auto block = moreButtonClickedBlock_;
        block();
    }
    if (searching()) {
        setSearching(false);
        filterSearchView_->updateSearchUI();
    }
}

std::shared_ptr<KVDProject> KVDProjectFilterModel::filterProjectInMemory(const std::shared_ptr<KVDProject>& project,
                                                                         const Json& items)
{
    if (!project)
        return nullptr;
    struct Step {
        const char* key;
        KVDProjectFilter::Kind kind;
    };
    static constexpr Step steps[] = { { "title", KVDProjectFilter::Kind::Keyword }, { "done", KVDProjectFilter::Kind::Status },
        { "principalId", KVDProjectFilter::Kind::Scop }, { "priority", KVDProjectFilter::Kind::Level },
        { "dueDateType", KVDProjectFilter::Kind::DueTime } };
    // Each step works on the previous result, so the keys combine as "and": title ["a"] with done
    // [1] keeps what passes both filters. If no step applies, the caller gets the very pointer it
    // passed in.
    auto result = project;
    for (const auto& step : steps) {
        if (!items.is_object())
            break;
        const auto found = items.find(step.key);
        if (found == items.end() || !found->is_array() || found->empty())
            continue;
        result = KVDProjectFilter::filterProject(step.kind, result, *found);
    }
    return result;
}
