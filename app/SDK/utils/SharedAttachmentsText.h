#pragma once
#include <optional>
#include <string>

// What a post or an activity without text of its own says it shared:
// "分享了图片和附件", "分享了图片" or "分享了附件"; none when it shared nothing.
std::optional<std::string> sharedAttachmentsText(bool pictures, bool files);
