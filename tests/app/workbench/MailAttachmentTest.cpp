#include <gtest/gtest.h>

#include <string>

#include "SDK/NetClient/FilesOnDisk.h"
#include "files/WorkFile.h"
#include "workbench/QRBH5MailViewController.h"

// Attachment addresses of the mail pages: what the preview gets, and where its
// cached copy would lie. Names and extensions come from the page, so a name
// that is not a plain file name gives none, and the cache path is built from
// the hash and a checked extension only.
TEST(MailAttachmentTest, AttachmentAddressesGiveSafeNamesAndCachePaths)
{
    const std::string base = "https://mail.example.com/attachDownload.do";
    struct Case {
        std::string query;
        std::string fileName;
        std::string extension;
        std::int32_t type;
    };
    const Case cases[] = {
        { "?emailIdentity=m1&fid=9&fileName=report.pdf&x=1", "report.pdf", "pdf", WorkFile::kPdf },
        { "?emailIdentity=m1&fid=9&fileName=%E6%8A%A5%E5%91%8A.docx&x=1", "报告.docx", "docx", WorkFile::kDoc },
        // The last parameter needs no "&" after it.
        { "?emailIdentity=m1&fid=9&fileName=report.pdf", "report.pdf", "pdf", WorkFile::kPdf },
        { "?fileName=report.pdf&fid=9&emailIdentity=m1", "report.pdf", "pdf", WorkFile::kPdf },
        // Not a plain file name: no name at all.
        { "?emailIdentity=m1&fid=9&fileName=../x&y=1", "", "", WorkFile::kUnknown },
        { "?emailIdentity=m1&fid=9&fileName=..%2F..%2Fetc%2Fpasswd&y=1", "", "", WorkFile::kUnknown },
        { "?emailIdentity=m1&fid=9&fileName=a%5Cb.pdf&y=1", "", "", WorkFile::kUnknown },
        { "?emailIdentity=m1&fid=9&fileName=/tmp/a.pdf&y=1", "", "", WorkFile::kUnknown },
        { "?emailIdentity=m1&fid=9&fileName=..&y=1", "", "", WorkFile::kUnknown },
        { "?emailIdentity=m1&fid=9&fileName=a%0A.pdf&y=1", "", "", WorkFile::kUnknown },
        // A name whose extension is no plain extension keeps no extension.
        { "?emailIdentity=m1&fid=9&fileName=a.pdf;rm&y=1", "a.pdf;rm", "", WorkFile::kUnknown },
        { "?emailIdentity=m1&fid=9&fileName=a.abcdefghijk&y=1", "a.abcdefghijk", "", WorkFile::kUnknown },
        { "?emailIdentity=m1&fid=9&fileName=README&y=1", "README", "", WorkFile::kUnknown },
        { "?emailIdentity=m1&fid=9", "", "", WorkFile::kUnknown },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto url = base + c.query;
        const auto attachment = QRBH5MailViewController::attachmentOf(url);
        EXPECT_EQ(attachment.fileName, c.fileName);
        EXPECT_EQ(attachment.extension, c.extension);
        const auto file = QRBH5MailViewController::attachmentFile(url);
        EXPECT_EQ(file->urlStr(), url);
        EXPECT_EQ(file->type(), c.type);
        if (c.fileName.empty()) {
            EXPECT_TRUE(file->fileId().empty());
            continue;
        }
        EXPECT_EQ(file->name(), c.extension.empty() ? "" : "预览." + c.extension);
        ASSERT_FALSE(file->fileId().empty());
        EXPECT_EQ(file->fileId().find_first_not_of("0123456789"), std::string::npos);
        EXPECT_EQ(file->cachePath(), fileCacheDirectory() + "/" + file->fileId() + "." + c.extension);
        EXPECT_EQ(file->postFix(), c.extension);
    }
}

TEST(MailAttachmentTest, TheSameAttachmentKeepsItsKey)
{
    const auto a = QRBH5MailViewController::attachmentOf("https://m/attachDownload?emailIdentity=m1&fid=9&fileName=a.pdf&z=1");
    const auto again = QRBH5MailViewController::attachmentOf("https://m/attachDownload?fid=9&fileName=a.pdf&emailIdentity=m1");
    const auto other = QRBH5MailViewController::attachmentOf("https://m/attachDownload?emailIdentity=m2&fid=9&fileName=a.pdf&z=1");
    EXPECT_EQ(a.fileId, again.fileId);
    EXPECT_NE(a.fileId, other.fileId);
    // Fixed across runs and machines: the cache of an earlier run still counts.
    EXPECT_EQ(a.fileId, QRBH5MailViewController::attachmentOf("https://m/attachDownload?emailIdentity=m1&fid=9&fileName=a.pdf").fileId);
}
