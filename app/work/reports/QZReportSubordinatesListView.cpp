/*
 * Lays out two sections of avatars, those who have not submitted above those who have, or a hint
 * when both lists are empty. configServeDate and setreportedCount only store values;
 * setReportedSubordinates turns them into headings and rows, so the counts must be set before it
 * is called. Headings and rows are created when first needed and then reused, leaving the view
 * while their list is empty. layoutSubviews and contentHeight both take row heights from the row's
 * delegator and must add up to the same total.
 */
#include "work/reports/QZReportSubordinatesListView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/QRBProfileIconCollectionView.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "contacts/Contact.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "work/reports/QRBMoreProfileTableViewController.h"

using namespace platform;

namespace {

constexpr Color kHeadingColor = Color::rgb(139, 144, 151);

// A height of exactly 568 still counts as small and gets the tighter spacing and smaller avatars.
bool isSmallScreen()
{
    return Screen::main().height() <= 568;
}

std::shared_ptr<Label> makeHeading()
{
    auto label = std::make_shared<Label>();
    label->setTextAlignment(TextAlignment::Left);
    label->setTextColor(kHeadingColor);
    label->setFont(Font::systemFont(15));
    return label;
}

} // namespace

QZReportSubordinatesListView::QZReportSubordinatesListView(Rect frame)
    : View(frame)
{
    setBackgroundColor(Color::whiteColor());
}

QZReportSubordinatesListView::~QZReportSubordinatesListView() = default;

// The values are read only when a more list is opened, so a change here affects the next tap and
// nothing on screen.
void QZReportSubordinatesListView::configServeDate(std::int64_t serverType, std::int64_t reportDate)
{
    serverType_ = serverType;
    requestDate_ = reportDate;
}

// Headings already shown keep their old numbers until setReportedSubordinates runs again.
void QZReportSubordinatesListView::setreportedCount(std::uint64_t reported, std::uint64_t unreported,
                                                    std::uint64_t delayed)
{
    reportedCount_ = reported;
    unreportedCount_ = unreported;
    delayedCount_ = delayed;
}

std::shared_ptr<QRBProfileIconCollectionView> QZReportSubordinatesListView::makeRow(bool submitted)
{
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->minimumLineSpacing = isSmallScreen() ? 15 : 20;
    layout->minimumInteritemSpacing = isSmallScreen() ? 17 : (submitted ? 20 : 22);
    auto row = std::make_shared<QRBProfileIconCollectionView>(bounds(), layout);
    row->setAccessibilityIdentifier(submitted ? "QZReportSubordinatesListView.reported" : "QZReportSubordinatesListView.unreported");
    auto delegator = row->delegator();
    delegator->setStyle(submitted ? QRBUserIconCollectionViewDelegator::kStyleHeadNameCornerBadge
                                  : QRBUserIconCollectionViewDelegator::kStyleHeadAndName);
    delegator->setAddIconImage(bundleImage("moreContact.png"));
    // This view owns the row and the row's delegator gets the action, so a strong pointer here
    // would keep the view alive in a circle.
    std::weak_ptr<QZReportSubordinatesListView> weak = std::static_pointer_cast<QZReportSubordinatesListView>(sharedFromThis());
    delegator->setAddMemberAction([weak, submitted] {
        if (auto list = weak.lock())
            list->openMoreList(submitted);
    });
    return row;
}

// Decides by the server's total, not by the number of users received, whether the more icon is
// needed. The row must already have its width, and item size and insets are set before the count
// per row is asked for.
void QZReportSubordinatesListView::configureRow(QRBProfileIconCollectionView& row, std::uint64_t total,
                                                const Contacts& users)
{
    auto delegator = row.delegator();
    delegator->setItemSize(isSmallScreen() ? Size { 40, 59 } : Size { 48, 69 });
    row.setContentInset(EdgeInsets { 10, 10, 5, 10 });
    const int perRow = delegator->countOfItemPerRow();
    // With five per row, a total of 10 fits without the icon, while 11 shows nine avatars and the
    // icon. A count of zero per row passes all users on uncut.
    if (perRow > 0 && total > std::uint64_t(2 * perRow)) {
        // The more icon takes the last place of the second row.
        delegator->setAddIconMode(QRBUserIconCollectionViewDelegator::kAddIconAfter);
        Contacts shown(users.begin(), users.end());
        const std::size_t room = std::size_t(2 * perRow - 1);
        // Only ever shortens: resizing a shorter list up to the room would append null contacts.
        if (shown.size() > room)
            shown.resize(room);
        delegator->setUsers(std::move(shown));
    } else {
        delegator->setAddIconMode(QRBUserIconCollectionViewDelegator::kAddIconNone);
        delegator->setUsers(users);
    }
}

void QZReportSubordinatesListView::setReportedSubordinates(Contacts reported, Contacts unreported,
                                                           const Contacts& delayed)
{
    reported_ = std::move(reported);
    unreported_ = std::move(unreported);
    delayed_ = delayed;

    if (!unreported_.empty()) {
        if (!unreportHeading_)
            unreportHeading_ = makeHeading();
        if (!unreportProfilesView_)
            unreportProfilesView_ = makeRow(false);
        unreportHeading_->setText("未提交  " + std::to_string(unreportedCount_));
        addSubview(unreportHeading_);
        addSubview(unreportProfilesView_);
        // The width must be in place before configureRow works out how many avatars fit; the zero
        // height is replaced by layoutSubviews.
        unreportProfilesView_->setFrame(Rect(0, 0, bounds().size.width, 0));
        configureRow(*unreportProfilesView_, unreportedCount_, unreported_);
    } else {
        // The objects are kept for reuse, which is why layout and height test the lists for
        // emptiness and not just these pointers.
        if (unreportHeading_)
            unreportHeading_->removeFromSuperview();
        if (unreportProfilesView_)
            unreportProfilesView_->removeFromSuperview();
    }
    if (!reported_.empty()) {
        if (!reportHeading_)
            reportHeading_ = makeHeading();
        if (!reportProfilesView_)
            reportProfilesView_ = makeRow(true);
        reportHeading_->setText("已提交  " + std::to_string(reportedCount_));
        addSubview(reportHeading_);
        addSubview(reportProfilesView_);
        reportProfilesView_->setFrame(Rect(0, 0, bounds().size.width, 0));
        configureRow(*reportProfilesView_, reportedCount_, reported_);
        // Only this row has the badge style, so only it is given the late submitters.
        reportProfilesView_->delegator()->setMetaData(delayed_);
    } else {
        if (reportHeading_)
            reportHeading_->removeFromSuperview();
        if (reportProfilesView_)
            reportProfilesView_->removeFromSuperview();
    }
    if (reported_.empty() && unreported_.empty()) {
        if (!emptyLabel_) {
            emptyLabel_ = std::make_shared<Label>();
            emptyLabel_->setNumberOfLines(0);
            emptyLabel_->setFont(Font::systemFont(16));
            emptyLabel_->setTextColor(kHeadingColor);
            emptyLabel_->setText(kEmptyHint);
            emptyLabel_->setAccessibilityIdentifier("QZReportSubordinatesListView.hint");
        }
        addSubview(emptyLabel_);
    } else if (emptyLabel_) {
        emptyLabel_->removeFromSuperview();
    }
    // Forces the layout now, so the frames fit the new lists when this method returns.
    setNeedsLayout();
    layoutIfNeeded();
}

double QZReportSubordinatesListView::rowHeight(const QRBProfileIconCollectionView& row)
{
    return row.delegator()->collectionViewContentHeight();
}

// Mirrors layoutSubviews. Two rows 80 high give 35 + 80 + 35 + 80 + 4 = 234, which is where the
// second row ends there.
double QZReportSubordinatesListView::contentHeight() const
{
    double height = 0;
    if (!unreported_.empty() && unreportProfilesView_)
        height += kHeadingHeight + rowHeight(*unreportProfilesView_);
    if (!reported_.empty() && reportProfilesView_)
        height += kHeadingHeight + rowHeight(*reportProfilesView_);
    // A sum of practically zero means that no section is shown, and the hint's fixed height is
    // used instead.
    return height < 0.01 ? kEmptyHeight : height + 4;
}

void QZReportSubordinatesListView::layoutSubviews()
{
    View::layoutSubviews();
    const double width = bounds().size.width;
    if (reported_.empty() && unreported_.empty()) {
        if (emptyLabel_)
            emptyLabel_->setFrame(Rect(width * 0.04, 10, width * 0.92, 160));
        return;
    }
    // Each section takes 20 for the heading, 5 between, the row, and 10 after it. The 35 is
    // kHeadingHeight, and the 4 extra in contentHeight is this 14 less the last section's unused
    // 10, so change these numbers together.
    double y = 14;
    if (!unreported_.empty() && unreportHeading_ && unreportProfilesView_) {
        unreportHeading_->setFrame(Rect(10, y, width, 20));
        unreportProfilesView_->setFrame(Rect(0, y + 20 + 5, width, rowHeight(*unreportProfilesView_)));
        // Moves down only when the upper section is shown; otherwise the submitted section starts
        // at 14 itself.
        y = unreportProfilesView_->frame().maxY() + 10;
    }
    if (!reported_.empty() && reportHeading_ && reportProfilesView_) {
        reportHeading_->setFrame(Rect(10, y, width, 20));
        reportProfilesView_->setFrame(Rect(0, y + 20 + 5, width, rowHeight(*reportProfilesView_)));
    }
}

void QZReportSubordinatesListView::openMoreList(bool submitted)
{
    const double now = RunLoop::main().now();
    // Each row has its own clock, so a tap on one does not block the other. The hugely negative
    // start value lets the first tap through.
    double& last = lastMoreTap_[submitted ? 1 : 0];
    // An ignored tap does not restart the interval: of taps at 0, 0.3 and 0.6 seconds, the first
    // and third open a list.
    if (now - last < kMoreTapInterval)
        return;
    last = now;
    auto list = std::make_shared<QRBMoreProfileTableViewController>();
    // The list stores this block itself, so a strong pointer in it would keep the list alive for
    // good.
    std::weak_ptr<QRBMoreProfileTableViewController> weakList = list;
    // Title, type and date are copied at the tap, so later changes to this view do not reach the
    // opened list.
    const std::string title = submitted ? "已提交(" + std::to_string(reportedCount_) + ")"
                                        : "未提交(" + std::to_string(unreportedCount_) + ")";
    const auto type = std::uint64_t(serverType_);
    const auto date = std::uint64_t(requestDate_);
    list->setConfigBlock([weakList, title, type, date, submitted] {
        if (auto shown = weakList.lock()) {
            shown->setTitle(title);
            shown->setReportType(type, date, submitted ? 1 : 0);
        }
    });
    openViewController(list);
}
