#include "crm/sales/CrmGetAndEditTextFilePhotoViewCOntroller.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "../CrmScreenTest.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "files/OAFileCenterFile.h"
#include "media/viewer/VWImageInComposeViewController.h"
#include "media/viewer/VWImage.h"
#include "media/viewer/VWImageSource.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TextView.h"

// Named: the suites share one translation unit in the unity build.
namespace crmeditortest {

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;
using Picture = CrmGetAndEditTextFilePhotoViewCOntroller::Picture;

std::shared_ptr<platform::Image> picture(double width, double height)
{
    return platform::Image::solid({ width, height }, platform::Color::rgb(236, 170, 84));
}

const std::vector<std::string> kThreeUrls = { "http://img/a.jpg", "http://img/b.jpg", "http://img/c.jpg" };

std::vector<Picture> urlPictures()
{
    return { Picture(kThreeUrls[0]), Picture(kThreeUrls[1]), Picture(kThreeUrls[2]) };
}

// The editor on the test's stack; the uploads answer here, each picture's
// size recorded, with ids N1, N2, ... or what a test sets.
class CrmGetAndEditTextFilePhotoViewCOntrollerTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        service.on("POST", "/api/files/uploader", [this](const FakeRestRequest& request) {
            const auto* part = request.part("image");
            auto image = part ? platform::Image::fromData(part->content) : nullptr;
            std::lock_guard lock(mutex);
            sizes.push_back(image ? std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight()) : "?");
            if (!status.empty())
                return FakeRestReply::json({ { "status", status }, { "message", "上传失败" } });
            const std::string id = sizes.size() == emptyIdAt ? "" : "N" + std::to_string(sizes.size());
            return FakeRestReply::json(
                { { "status", "0" }, { "data", { { "id", id }, { "imageUrl", "http://img/new" + std::to_string(sizes.size()) } } } });
        });
    }

    void open(const std::vector<Picture>& pictures)
    {
        editor = CrmGetAndEditTextFilePhotoViewCOntroller::initWithText("原来的记录", pictures,
            { OAFileCenterFile::instanceFromDict({ { "id", "f1" }, { "name", "合同.pdf" }, { "length", 10 } }) });
        navigation->pushViewController(editor, false);
        driver.settle();
    }
    // The upload's answer, once it came.
    std::optional<bool> upload()
    {
        auto result = std::make_shared<std::optional<bool>>();
        editor->postImagesDataWithSuccessBlock([result](bool ok) { *result = ok; });
        EXPECT_TRUE(runUntil([&] {
            clock.advance(0.01);
            return result->has_value();
        }));
        return *result;
    }
    std::vector<std::string> uploaded()
    {
        std::lock_guard lock(mutex);
        return sizes;
    }

    std::shared_ptr<CrmGetAndEditTextFilePhotoViewCOntroller> editor;
    std::mutex mutex;
    std::vector<std::string> sizes;
    std::string status;
    std::size_t emptyIdAt = 0;
};

TEST_F(CrmGetAndEditTextFilePhotoViewCOntrollerTest, OpensOnPicturesOrOnTheirUrls)
{
    open(urlPictures());
    EXPECT_EQ(editor->myTextView()->text(), "原来的记录");
    EXPECT_EQ(editor->fileList().size(), 1u);
    EXPECT_EQ(editor->imageUrlList(), kThreeUrls);
    ASSERT_EQ(editor->imageList().size(), 3u);
    EXPECT_EQ(editor->imageList()[2], sharedPlaceholderImage());
    auto grid = editor->fileAndPhotoListView();
    EXPECT_EQ(editor->imageUrlAtIndex(*grid, 1), kThreeUrls[1]);
    EXPECT_EQ(editor->imageUrlAtIndex(*grid, 3), "");

    auto shown = picture(10, 10);
    auto other = CrmGetAndEditTextFilePhotoViewCOntroller::initWithText("", { Picture(shown) }, {});
    EXPECT_EQ(other->imageList(), (std::vector<std::shared_ptr<platform::Image>> { shown }));
    EXPECT_TRUE(other->imageUrlList().empty());
    auto none = CrmGetAndEditTextFilePhotoViewCOntroller::initWithText("", {}, {});
    EXPECT_TRUE(none->imageList().empty());
    EXPECT_TRUE(none->imageUrlList().empty());
}

TEST_F(CrmGetAndEditTextFilePhotoViewCOntrollerTest, OnlyAddedPicturesGoUpScaledTo1500)
{
    open(urlPictures());
    auto pictures = editor->imageList();
    pictures.push_back(picture(300, 200));
    pictures.push_back(picture(1000, 3001));
    editor->setImageList(pictures);
    EXPECT_EQ(upload(), true);
    // The longer side 1500, the other truncated; small pictures grow.
    EXPECT_EQ(uploaded(), (std::vector<std::string> { "1500x1000", "499x1500" }));
    EXPECT_EQ(editor->imageUrlList(), (std::vector<std::string> { kThreeUrls[0], kThreeUrls[1], kThreeUrls[2],
                                          "http://img/new1", "http://img/new2" }));
    EXPECT_EQ(editor->imageIDList(), (std::vector<std::string> { "N1", "N2" }));
}

TEST_F(CrmGetAndEditTextFilePhotoViewCOntrollerTest, NothingNewAnswersAtOnceWithoutARequest)
{
    for (const auto& pictures : { std::vector<Picture> {}, urlPictures() }) {
        open(pictures);
        bool answered = false;
        editor->postImagesDataWithSuccessBlock([&](bool ok) { answered = ok; });
        EXPECT_TRUE(answered);
    }
    EXPECT_TRUE(uploaded().empty());
}

TEST_F(CrmGetAndEditTextFilePhotoViewCOntrollerTest, AFailedUploadLeavesBothListsAsTheyWere)
{
    struct Case {
        const char* what;
        std::string status;
        std::size_t emptyIdAt;
    };
    const Case cases[] = {
        { "refused", "50001", 0 },
        { "the second picture without an id", "", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(urlPictures());
        auto pictures = editor->imageList();
        pictures.push_back(picture(100, 100));
        pictures.push_back(picture(100, 100));
        editor->setImageList(pictures);
        {
            std::lock_guard lock(mutex);
            sizes.clear();
            status = c.status;
            emptyIdAt = c.emptyIdAt;
        }
        EXPECT_EQ(upload(), false);
        EXPECT_EQ(editor->imageUrlList(), kThreeUrls);
        EXPECT_TRUE(editor->imageIDList().empty());
        EXPECT_EQ(editor->imageList().size(), 5u);
        {
            std::lock_guard lock(mutex);
            status.clear();
            emptyIdAt = 0;
        }
        EXPECT_EQ(upload(), true) << "the next send uploads the same two";
        EXPECT_EQ(editor->imageUrlList().size(), 5u);
        EXPECT_EQ(editor->imageIDList().size(), 2u);
    }
}

TEST_F(CrmGetAndEditTextFilePhotoViewCOntrollerTest, TheViewerDeletesAPictureWithItsUrl)
{
    struct Case {
        const char* what;
        std::int64_t tapped;
        std::vector<std::string> urlsAfter;
    };
    const Case cases[] = {
        { "the second uploaded one", 1, { kThreeUrls[0], kThreeUrls[2] } },
        { "the new one", 3, kThreeUrls },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(urlPictures());
        auto pictures = editor->imageList();
        auto added = picture(40, 40);
        pictures.push_back(added);
        editor->setImageList(pictures);
        editor->didTapPhotoAtIndex(*editor->fileAndPhotoListView(), c.tapped);
        driver.settle();
        auto viewer = std::dynamic_pointer_cast<VWImageInComposeViewController>(navigation->topViewController());
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->imageSource()->numberOfImages(), 4);
        EXPECT_EQ(viewer->currentImageIndex(), c.tapped);
        EXPECT_EQ((*viewer->imageSource())[1]->URL(), kThreeUrls[1]);
        EXPECT_EQ((*viewer->imageSource())[3]->image(), added);
        clock.advance(0.4); // the viewer ignores a close in its first 0.3 s
        viewer->deleteAction();
        driver.settle();
        EXPECT_EQ(navigation->topViewController(), editor);
        EXPECT_EQ(editor->imageList().size(), 3u);
        EXPECT_EQ(editor->imageUrlList(), c.urlsAfter);
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

} // namespace crmeditortest
