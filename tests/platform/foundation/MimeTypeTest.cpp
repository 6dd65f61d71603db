/*
 * Checks the lookup of MIME types by path and by bare extension, including the fallback to
 * application/octet-stream.
 */
#include "platform/foundation/MimeType.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(MimeType, PathsGetTheTypeOfTheirLastExtensionInAnyCase)
{
    // Only a dot inside the last path component, with text on both sides, starts an extension: the
    // dot in "/a.b/noext" belongs to the folder, and the one in ".hidden" begins the name.
    // Unlisted extensions such as "exe" get the fallback too.
    struct Case {
        const char* path;
        const char* type;
    } cases[] = {
        { "/docs/report.PDF", "application/pdf" },
        { "photo.jpeg", "image/jpeg" },
        { "archive.tar.zip", "application/zip" },
        { "voice.amr", "audio/amr" },
        { "/a.b/noext", "application/octet-stream" },
        { "/home/.hidden", "application/octet-stream" },
        { "trailing.", "application/octet-stream" },
        { "", "application/octet-stream" },
        { "x.exe", "application/octet-stream" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(mimeTypeForPath(c.path), c.type) << c.path;
    EXPECT_EQ(mimeTypeForExtension("DOCX"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
}
