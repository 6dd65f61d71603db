#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/View.h"

class Contact;
class QRBProfileIconCollectionView;
namespace platform {
class Label;
}

// Inside report management: who has not submitted the period's report and
// who has, each a heading with the server's count over at most two rows of
// avatars (a more icon then opens the whole list), late submitters marked;
// a hint when the manager has no subordinates yet. Main thread.
class QZReportSubordinatesListView : public platform::View {
public:
    using Contacts = std::vector<std::shared_ptr<Contact>>;

    static constexpr double kHeadingHeight = 35;
    static constexpr double kEmptyHeight = 200;
    static constexpr double kMoreTapInterval = 0.5;
    static constexpr const char* kEmptyHint =
        "你还没有设置汇报下属，点击右上角添加\n\n汇报下属：直接向你汇报的员工，添加后，就可以看到这些员工汇报的提交情况";

    explicit QZReportSubordinatesListView(platform::Rect frame = {});
    ~QZReportSubordinatesListView() override;

    // Report type 1 to 3 and the period's date in milliseconds, for the
    // people lists opened from here.
    void configServeDate(std::int64_t serverType, std::int64_t reportDate);
    void setreportedCount(std::uint64_t reported, std::uint64_t unreported, std::uint64_t delayed);
    void setReportedSubordinates(Contacts reported, Contacts unreported, const Contacts& delayed);
    double contentHeight() const;

    // The more icon of a row: not submitted (false) or submitted (true).
    void openMoreList(bool submitted);

    std::shared_ptr<platform::Label> unreportHeading() const { return unreportHeading_; }
    std::shared_ptr<platform::Label> reportHeading() const { return reportHeading_; }
    std::shared_ptr<platform::Label> emptyLabel() const { return emptyLabel_; }
    std::shared_ptr<QRBProfileIconCollectionView> unreportProfilesView() const { return unreportProfilesView_; }
    std::shared_ptr<QRBProfileIconCollectionView> reportProfilesView() const { return reportProfilesView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<QRBProfileIconCollectionView> makeRow(bool submitted);
    void configureRow(QRBProfileIconCollectionView& row, std::uint64_t total, const Contacts& users);
    static double rowHeight(const QRBProfileIconCollectionView& row);

    std::int64_t serverType_ = 1;
    std::int64_t requestDate_ = 0;
    std::uint64_t reportedCount_ = 0;
    std::uint64_t unreportedCount_ = 0;
    std::uint64_t delayedCount_ = 0;
    Contacts reported_;
    Contacts unreported_;
    Contacts delayed_;
    std::shared_ptr<platform::Label> unreportHeading_;
    std::shared_ptr<platform::Label> reportHeading_;
    std::shared_ptr<platform::Label> emptyLabel_;
    std::shared_ptr<QRBProfileIconCollectionView> unreportProfilesView_;
    std::shared_ptr<QRBProfileIconCollectionView> reportProfilesView_;
    double lastMoreTap_[2] = { -1e18, -1e18 };
};
