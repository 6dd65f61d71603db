/*
 * Builds a row with a name and a star once, then refills it through setProject, which asks for a
 * new layout. layoutSubviews works out both frames from the current bounds, so the row follows any
 * width.
 */
#include "projects/KVDProjectCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tasks/KVDProject.h"

namespace {

constexpr double kProjectCellMargin = 15;
constexpr double kProjectCellStar = 18;

} // namespace

// Looks the picture up for this one cell; the other constructor takes one that is shared.
KVDProjectCell::KVDProjectCell() : KVDProjectCell(bundleImage(kStarImage)) { }

KVDProjectCell::KVDProjectCell(std::shared_ptr<platform::Image> star)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    treatureImageView_ = std::make_shared<platform::ImageView>(std::move(star));
    // Hidden until a project says it is starred.
    treatureImageView_->setHidden(true);
    contentView()->addSubview(treatureImageView_);
    projectName_ = std::make_shared<platform::Label>();
    projectName_->setFont(platform::Font::systemFont(16));
    projectName_->setTextColor(platform::Color::white(0.2));
    contentView()->addSubview(projectName_);
}

void KVDProjectCell::setProject(const std::shared_ptr<KVDProject>& project)
{
    // A reused cell would therefore go on showing its previous project.
    if (!project)
        return;
    treatureImageView_->setHidden(!project->starred());
    projectName_->setText(project->projectName());
    setNeedsLayout();
}

void KVDProjectCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const platform::Rect b = contentView()->bounds();
    // Room for the star is kept even while it is hidden, so all names end at the same edge. At 320
    // wide the name gets 320 - 45 - 18 = 257, from 15 to 272, and the star starts at 287.
    const double nameWidth = b.width() - 3 * kProjectCellMargin - kProjectCellStar;
    // The lower bound covers bounds narrower than 63 points, such as a cell not yet sized, where
    // the width would be negative.
    projectName_->setFrame({ kProjectCellMargin, 0, std::max(0.0, nameWidth), b.height() });
    treatureImageView_->setFrame({ b.width() - kProjectCellMargin - kProjectCellStar, (b.height() - kProjectCellStar) / 2,
                                   kProjectCellStar, kProjectCellStar });
}
