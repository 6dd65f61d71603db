#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

class KVDProjectActivity;

// The layout of one activity of a project's feed, worked out once from the
// activity alone so that the feed reads row heights without making cells:
// author line, text (at most 116 points high), pictures, one attachment
// line and the like and reply bar.
class KVDProjectActivityFram {
public:
    static constexpr double kContentCap = 116;
    static constexpr double kSinglePicture = 150;
    static constexpr const char* kAttachmentsFormat = "个附件";

    // At the main screen's width.
    explicit KVDProjectActivityFram(std::shared_ptr<KVDProjectActivity> activity);
    KVDProjectActivityFram(std::shared_ptr<KVDProjectActivity> activity, double screenWidth);

    const std::shared_ptr<KVDProjectActivity>& projectActivity() const { return activity_; }
    double cellHeight() const { return cellHeight_; }
    // The attachment line's text: the one file's name, "%lu个附件", or empty.
    const std::string& attachmentText() const { return attachmentText_; }

    platform::Rect userIconF, userNameLabelF, descriptionLabelF, createTiemLabelF, contentLebelF, imageCollectionViewF,
        visibleContentViewF, attachmentIconF, attachmentLabelF, attachmentLabelContainerF, praiseLayoutF, praiseButtonF,
        commentButtonF;

    // The square side of a picture in a grid of this width.
    static double pictureSide(double gridWidth) { return (gridWidth - 15) / 4; }

private:
    void compute(double screenWidth);

    std::shared_ptr<KVDProjectActivity> activity_;
    std::string attachmentText_;
    double cellHeight_ = 0;
};
