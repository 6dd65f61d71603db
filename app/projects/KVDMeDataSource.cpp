#include "projects/KVDMeDataSource.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "projects/KVDGroupDetailViewController.h"
#include "projects/KVDKanbanViewController.h"
#include "tasks/KVDProjectTaskSubListViewController.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTeam.h"
#include "tasks/ProjectRules.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskCellStyle1.h"
#include "tasks/TaskScreenRequests.h"

namespace {

constexpr const char* kMeNameCell = "UITableViewCellStyleSubtitle";
constexpr const char* kMeLeads = "我管理的";

template <class T>
bool allValid(const std::vector<std::shared_ptr<T>>& list)
{
    for (const auto& item : list)
        if (!item || !item->isValid())
            return false;
    return true;
}

template <class T>
std::vector<std::shared_ptr<T>> validOrEmpty(const std::vector<std::shared_ptr<T>>& list)
{
    return allValid(list) ? list : std::vector<std::shared_ptr<T>> {};
}

} // namespace

// --- Shared ---

bool KVDMeDataSource::indexPathIsPlaceHolder(const platform::IndexPath& path) const
{
    return objectCount() == 0 && path.row == 0 && path.section == 0;
}

int KVDMeDataSource::numberOfRows(platform::TableView&, int section)
{
    if (objectCount() == 0)
        return section == 0 && currentPlaceHolderCell() ? 1 : 0;
    return rowsInSection(section);
}

std::shared_ptr<platform::TableViewCell> KVDMeDataSource::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (indexPathIsPlaceHolder(path)) {
        if (auto cell = currentPlaceHolderCell())
            return cell;
        return std::make_shared<platform::TableViewCell>();
    }
    return makeCell(table, path);
}

std::optional<double> KVDMeDataSource::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (indexPathIsPlaceHolder(path)) {
        auto cell = currentPlaceHolderCell();
        return cell ? cell->frame().height() : 0.1;
    }
    return heightForObject(path);
}

std::optional<double> KVDMeDataSource::heightForHeader(platform::TableView&, int section)
{
    if (objectCount() == 0)
        return 0.00001;
    return headerText(section) ? kHeaderHeight + 0.00001 : 0.00001;
}

std::shared_ptr<platform::View> KVDMeDataSource::viewForHeader(platform::TableView& table, int section)
{
    if (objectCount() == 0)
        return nullptr;
    const auto text = headerText(section);
    return text ? makeHeader(table, *text) : nullptr;
}

std::shared_ptr<platform::View> KVDMeDataSource::makeHeader(platform::TableView& table, const std::string& text)
{
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, table.bounds().width(), kHeaderHeight));
    header->setClipsToBounds(true);
    header->setBackgroundColor(table.backgroundColor());
    auto label = std::make_shared<platform::Label>(platform::Rect(14, 0, table.bounds().width() - 14, kHeaderHeight));
    label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    label->setFont(platform::Font::systemFont(12));
    label->setTextColor(platform::Color::rgb(0x66, 0x66, 0x66));
    label->setText(text);
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::TableViewCell> KVDMeDataSource::makeNameCell(platform::TableView& table, const std::string& name, bool leads)
{
    auto cell = table.dequeueReusableCell(kMeNameCell);
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, kMeNameCell);
        cell->textLabel()->setTextColor(platform::Color::rgb(0x33, 0x33, 0x33));
        cell->detailTextLabel()->setTextColor(platform::Color::rgb(0x99, 0x99, 0x99));
        cell->detailTextLabel()->setFont(platform::Font::systemFont(12));
    }
    cell->textLabel()->setText(name);
    cell->detailTextLabel()->setText(leads ? kMeLeads : "");
    return cell;
}

void KVDMeDataSource::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (indexPathIsPlaceHolder(path))
        return;
    auto page = detailPageFor(path);
    if (page && (!willPresentDetailPage || willPresentDetailPage(page)))
        openViewController(page);
}

void KVDMeDataSource::scrollViewDidScroll(platform::ScrollView& view)
{
    if (scrollViewDidScrollBlock)
        scrollViewDidScrollBlock(view);
}

// --- Tasks ---

void KVDMeUndoTaskDataSource::reloadDataThenDo(Done done)
{
    state_ = kLoading;
    std::weak_ptr<KVDMeUndoTaskDataSource> weak = shared_from_this();
    KVDProjectManager::sharedManager().queryUndoTasksForCurrentUserThenDo(
        [weak, done](const KVDProjectManager::Tasks& today, const KVDProjectManager::Tasks& overdue, const KVDProjectManager::Tasks& later,
                     const std::optional<std::string>& message, StatusKind kind) {
            auto self = weak.lock();
            if (!self)
                return;
            self->state_ = kLoaded;
            // A failed answer carries no groups: the ones shown stay (the
            // empty row shows when there were none yet).
            if (!message || self->dataList_.empty())
                self->dataList_ = { validOrEmpty(today), validOrEmpty(overdue), validOrEmpty(later) };
            if (done)
                done(message, kind);
        });
}

std::size_t KVDMeUndoTaskDataSource::objectCount() const
{
    std::size_t n = 0;
    for (const auto& group : dataList_)
        n += group.size();
    return n;
}

int KVDMeUndoTaskDataSource::numberOfRows(platform::TableView& table, int section)
{
    return KVDMeDataSource::numberOfRows(table, section);
}

int KVDMeUndoTaskDataSource::rowsInSection(int section) const
{
    return section >= 0 && std::size_t(section) < dataList_.size() ? int(dataList_[std::size_t(section)].size()) : 0;
}

std::shared_ptr<QRBTask> KVDMeUndoTaskDataSource::dataObjectAtIndexPath(const platform::IndexPath& path) const
{
    if (path.section < 0 || std::size_t(path.section) >= dataList_.size())
        return nullptr;
    const auto& group = dataList_[std::size_t(path.section)];
    return path.row >= 0 && std::size_t(path.row) < group.size() ? group[std::size_t(path.row)] : nullptr;
}

std::shared_ptr<platform::TableViewCell> KVDMeUndoTaskDataSource::makeCell(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<QRBTaskCellStyle1>(table.dequeueReusableCell(QRBTaskCellStyle1::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<QRBTaskCellStyle1>();
    cell->setTask(dataObjectAtIndexPath(path));
    return cell;
}

double KVDMeUndoTaskDataSource::heightForObject(const platform::IndexPath&) const
{
    return QRBTaskCellStyle1::heightForTask();
}

std::optional<std::string> KVDMeUndoTaskDataSource::headerText(int section) const
{
    if (rowsInSection(section) == 0 || section > 2)
        return std::nullopt;
    return std::string(kGroupTitles[section]);
}

std::shared_ptr<platform::ViewController> KVDMeUndoTaskDataSource::detailPageFor(const platform::IndexPath& path)
{
    auto task = dataObjectAtIndexPath(path);
    if (!task || !task->isValid())
        return nullptr;
    TaskDetailRequest request;
    request.task = task;
    request.pageId = task->objectId();
    return QZPlaceholderViewController::screenOrPlaceholder(KVDProjectTaskSubListViewController::kTaskDetail, request, task->taskName());
}

// --- Projects ---

void KVDMeProjectDataSource::reloadDataThenDo(Done done)
{
    state_ = kLoading;
    std::weak_ptr<KVDMeProjectDataSource> weak = shared_from_this();
    KVDProjectManager::sharedManager().queryProjectsForCurrentUserThenDo(
        [weak, done](const KVDProjectManager::Projects& projects, const std::optional<std::string>& message, StatusKind kind) {
            auto self = weak.lock();
            if (!self)
                return;
            self->state_ = kLoaded;
            if (!message)
                self->dataList_ = projects;
            if (done)
                done(message, kind);
        });
}

std::shared_ptr<platform::TableViewCell> KVDMeProjectDataSource::makeCell(platform::TableView& table, const platform::IndexPath& path)
{
    const auto& project = std::size_t(path.row) < dataList_.size() ? dataList_[std::size_t(path.row)] : nullptr;
    return makeNameCell(table, project ? project->projectName() : std::string(),
        project && currentUserIsProjectLeader(*project, QZUser::currentUser().userId()));
}

std::optional<std::string> KVDMeProjectDataSource::headerText(int) const
{
    return dataList_.empty() ? std::string(kHeader) : std::string(kHeader) + " " + std::to_string(dataList_.size());
}

std::shared_ptr<platform::ViewController> KVDMeProjectDataSource::detailPageFor(const platform::IndexPath& path)
{
    if (std::size_t(path.row) >= dataList_.size())
        return nullptr;
    return KVDKanbanViewController::instanceWithModel(dataList_[std::size_t(path.row)]);
}

// --- Teams ---

void KVDMeTeamDataSource::reloadDataThenDo(Done done)
{
    state_ = kLoading;
    std::weak_ptr<KVDMeTeamDataSource> weak = shared_from_this();
    KVDProjectManager::sharedManager().queryAllTeamsThendo(
        [weak, done](const KVDProjectManager::Teams& teams, const std::optional<std::string>& message, StatusKind kind) {
            auto self = weak.lock();
            if (!self)
                return;
            self->state_ = kLoaded;
            if (!message)
                self->dataList_ = teams;
            if (done)
                done(message, kind);
        });
}

std::shared_ptr<platform::TableViewCell> KVDMeTeamDataSource::makeCell(platform::TableView& table, const platform::IndexPath& path)
{
    const auto& team = std::size_t(path.row) < dataList_.size() ? dataList_[std::size_t(path.row)] : nullptr;
    return makeNameCell(table, team ? team->teamName() : std::string(),
        team && currentUserIsTeamLeader(*team, QZUser::currentUser().userId()));
}

std::optional<std::string> KVDMeTeamDataSource::headerText(int) const
{
    return dataList_.empty() ? std::string(kHeader) : std::string(kHeader) + " " + std::to_string(dataList_.size());
}

std::shared_ptr<platform::ViewController> KVDMeTeamDataSource::detailPageFor(const platform::IndexPath& path)
{
    if (std::size_t(path.row) >= dataList_.size() || !dataList_[std::size_t(path.row)] || !dataList_[std::size_t(path.row)]->isValid())
        return nullptr;
    auto detail = std::make_shared<KVDGroupDetailViewController>();
    detail->setTheTeam(dataList_[std::size_t(path.row)]);
    return detail;
}
