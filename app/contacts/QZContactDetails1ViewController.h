/*
 * Declares the page that shows one member of the directory under a collapsing header with two
 * tabs. The controller is data source and delegate for the table of personal rows and for the
 * table of recent work, so the table passed to a callback decides which data answers it. Personal
 * rows come from the user record held here; work rows come from a map keyed by work kind, in which
 * each kind keeps its own list, offset and flags. The current work type selects the entry in use.
 * The header's position is one number shared by the pan and scroll handling.
 */
#pragma once
#include "baseViewController/QZViewController.h"
#include "contacts/QZContactWorkItem.h"
#include "media/viewer/VWImageViewerViewControllerDelegate.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// These types and the platform views below are used here only through shared_ptr or references, so
// their names are enough. Code that creates them or calls their methods needs the full headers.
class ContactInfoItem;
class LoadMoreCell;
class PullRefreshTableView;
class QPAddressBookUser;

namespace platform {
class Button;
class ImageView;
class Label;
class PopoverActionSheet;
class ScrollView;
class View;
}

// A member's page: avatar, name, job title, status and a chat button above
// two tabs, the member's personal information (numbers with call and text
// buttons, e-mail, departments, dates, QQ, introduction) and his recent work
// (cached first page per kind, then pages of 20 from "activities"). The
// directory's record is re-read on every change notice. Opened only through
// openProfileForId. Main thread.
class QZContactDetails1ViewController : public QZViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate,
                                        public VWImageViewerViewControllerDelegate,
                                        public platform::GestureRecognizerDelegate {
public:
    static constexpr const char* kTitle = "个人信息";
    static constexpr int kPageSize = 20;
    static constexpr int kPersonalTabTag = 200;
    static constexpr int kWorkTabTag = 201;

    // Explicit, so that a user pointer handed to a function expecting a page does not silently
    // turn into one.
    explicit QZContactDetails1ViewController(std::shared_ptr<QPAddressBookUser> user);
    static std::shared_ptr<QZContactDetails1ViewController> initWithUser(std::shared_ptr<QPAddressBookUser> user);
    // The screen registry's factory and the interface files of the rows.
    static void registerScreen();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // This is a reference to the member, not a copy: it shows another record as soon as user_ is
    // assigned. Copy the pointer to keep one record across such a change.
    const std::shared_ptr<QPAddressBookUser>& user() const { return user_; }
    // Also a reference to the live member. Iterators and row references taken from it end when the
    // sections are rebuilt, so do not hold them across a rebuild.
    const std::vector<std::vector<std::shared_ptr<ContactInfoItem>>>& personalInfoData() const { return personalInfoData_; }

    // --- Header and actions ---
    void updateUI();
    void refreshStatus();
    void onUserRoleChanged();
    void onContactDataReady();
    void buildPersonalInfoDatas();
    void onSendMsg();
    void dialMobile();
    void sendSMS();
    void showDetailThumb();
    void rightButtonClick();
    void onEditProfile();
    // The administrator's sheet, at the touch (window coordinates).
    void showActionSheet(platform::Point touch);
    // Null until a sheet has been assigned, as with the filter sheet's accessor below; check
    // before use.
    const std::shared_ptr<platform::PopoverActionSheet>& roleActionSheet() const { return roleActionSheet_; }
    void onTapAdmin();
    void onTapBlockAccount();
    void onTapDeleteAccount();
    void deleteAccount();
    void back();

    // --- Tabs ---
    bool isWorkContentTabEnabled() const { return isWorkContentTabEnabled_; }
    void setIsWorkContentTabEnabled(bool enabled);
    void didTouchSwithButton(int tag);

    // --- Collapsing header: its position runs from minimumPanOffset (the
    // tab bar at the top of the page) to maximumPanOffset (fully shown) ---
    double headerViewVerticalConstraint() const { return headerViewVerticalConstraint_; }
    // Zero is also the initial value of headerViewVerticalConstraint_, so the page starts with its
    // header fully shown. Collapsing therefore runs downwards from 0: a header that can move by
    // 150 would have a minimum of -150.
    double maximumPanOffset() const { return 0; }
    double minimumPanOffset() const;
    void scrollHeaderViewToPosition(double position);
    bool canScrollTableViewDown() const;
    bool canScrollTableViewUp() const;
    const std::shared_ptr<platform::PanGestureRecognizer>& panGesture() const { return panGesture_; }

    // --- Recent work ---
    std::int64_t workType() const { return workType_; }
    void requestDataFromServer(std::int64_t offset, std::function<void(const Json&, const std::optional<std::string>&)> completion);
    void pullDownToRefresh();
    void pullUpToRefresh();
    void preloadCacheFromDB();
    // The work kinds' sheet, at the touch (window coordinates).
    void didTouchFilterBtn(platform::Point touch);
    const std::shared_ptr<platform::PopoverActionSheet>& workTypeFilterActionSheet() const { return workTypeFilterActionSheet_; }
    void chooseWorkType(std::int64_t type, const std::string& title);
    // Returns a copy, so the caller's list stays as it was when a later page changes the stored
    // one. Being const, this and the three queries below cannot go through kind(), which may add
    // an entry to the map.
    QZContactWorkItem::List workItemDataForType(std::int64_t type) const;
    // The kind is passed in rather than taken from workType_, so a list can be stored for a kind
    // other than the one on show.
    void setWorkItemData(const QZContactWorkItem::List& items, std::int64_t type);
    std::int64_t nextOffsetForType(std::int64_t type) const;
    bool hasMoreDataForType(std::int64_t type) const;
    bool isFirstTimeRunningForType(std::int64_t type) const;
    void openWorkItem(const QZContactWorkItem& item);

    // --- Views ---
    const std::shared_ptr<platform::ImageView>& thumbIcon() const { return thumbIcon_; }
    const std::shared_ptr<platform::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::Label>& jobTitleLabel() const { return jobTitleLabel_; }
    const std::shared_ptr<platform::ImageView>& statusView() const { return statusView_; }
    const std::shared_ptr<platform::Button>& sendMsgBtn() const { return sendMsgBtn_; }
    double sendMsgBtnBottomConstraint() const { return sendMsgBtnBottom_; }
    const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<platform::TableView>& personalInfoTableView() const { return personalInfoTableView_; }
    // Returned by value because the member has the derived type PullRefreshTableView: the
    // conversion makes a new shared_ptr, and a reference would be left pointing at a temporary.
    // The conversion also needs the complete derived type, which this header only declares.
    std::shared_ptr<platform::TableView> workItemsTableview() const;
    const std::shared_ptr<platform::Label>& workItemsTypeLabel() const { return workItemsTypeLabel_; }
    const std::shared_ptr<platform::Label>& workItemsCountLabel() const { return workItemsCountLabel_; }

    // --- Tables ---
    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    // The same height for both tables and for any section, since neither argument is looked at.
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<platform::IndexPath> willSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

    void imageViewerViewControllerWillDismissViewControllerAnimated(VWImageViewerViewController&, bool) override;

    bool gestureRecognizerShouldRecognizeSimultaneously(platform::GestureRecognizer& a, platform::GestureRecognizer& b) override;

private:
    // The paging state of one work kind. The defaults describe a kind not asked for yet: no rows,
    // offset 0, more to come and nothing loaded, so an empty list with loaded false differs from a
    // kind known to have no work.
    struct WorkKind {
        QZContactWorkItem::List data;
        std::int64_t offset = 0;
        bool hasMore = true;
        bool loaded = false;
        // Only the reply to the kind's latest request counts: an older one
        // arriving late would move the offset back.
        std::uint64_t latestRequest = 0;
    };
    void buildViews();
    void recognizerDidPan(platform::PanGestureRecognizer& pan);
    void addPanTargets();
    void setWorkItemCount(const std::string& total);
    void doneLoadingTableViewData();
    void setStatusOnServer(const std::string& status);
    // Never fails: a type seen for the first time gets an entry with the defaults above. The
    // reference stays valid while other kinds are added, because std::map does not move its
    // elements, but not after its own entry is erased or the map is cleared.
    WorkKind& kind(std::int64_t type) { return workItemsData_[type]; }
    bool isWork(const platform::TableView& table) const;

    // QZContactDoc's merge puts a new record object in place of the old one, so a pointer held
    // here goes on showing the earlier data until the user is looked up again by id. A local
    // rename through changeContactName is different: it edits the existing object, and every
    // holder of it sees the new name.
    std::shared_ptr<QPAddressBookUser> user_;
    std::vector<std::vector<std::shared_ptr<ContactInfoItem>>> personalInfoData_;
    bool isWorkContentTabEnabled_ = true;
    std::int64_t workType_ = 0;
    // Empty at first, even for workType_ 0; entries appear as kind() is called. Switching kinds
    // need not discard the rows and offsets of the others.
    std::map<std::int64_t, WorkKind> workItemsData_;
    std::shared_ptr<LoadMoreCell> loadMoreCell_;
    std::shared_ptr<platform::TableViewCell> emptyCell_;
    // One flag for the whole page, unlike the state in WorkKind: it does not tell which kind a
    // load was started for.
    bool loadingNextPage_ = false;

    std::shared_ptr<platform::PopoverActionSheet> roleActionSheet_;
    std::shared_ptr<platform::PopoverActionSheet> workTypeFilterActionSheet_;
    std::shared_ptr<platform::PanGestureRecognizer> panGesture_;
    // Kept between minimumPanOffset() and maximumPanOffset(); 0 is the upper end.
    double headerViewVerticalConstraint_ = 0;
    std::shared_ptr<platform::View> headerView_;
    std::shared_ptr<platform::ImageView> thumbIcon_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> jobTitleLabel_;
    std::shared_ptr<platform::ImageView> statusView_;
    std::shared_ptr<platform::Button> sendMsgBtn_;
    double sendMsgBtnBottom_ = 5;
    std::shared_ptr<platform::View> switchContainerView_;
    std::shared_ptr<platform::ScrollView> scrollView_;
    std::shared_ptr<platform::TableView> personalInfoTableView_;
    std::shared_ptr<platform::View> workItemsTableContainerView_;
    std::shared_ptr<PullRefreshTableView> workItemsTableview_;
    std::shared_ptr<platform::Label> workItemsTypeLabel_;
    std::shared_ptr<platform::Label> workItemsCountLabel_;
};
