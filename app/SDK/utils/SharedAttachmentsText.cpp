/*
 * Picks one of three fixed Chinese phrases from two flags, testing both together first.
 */
#include "SDK/utils/SharedAttachmentsText.h"

std::optional<std::string> sharedAttachmentsText(bool pictures, bool files)
{
    if (pictures && files)
        return "分享了图片和附件";
    if (pictures)
        return "分享了图片";
    if (files)
        return "分享了附件";
    return std::nullopt;
}
