/*
 * Runs the attachment and image list cells of an approval form, from the stored field value to the
 * value each cell hands back. A field dictionary goes through ReviewTableViewCell::cellWithDict,
 * is cast to its concrete cell, and is judged by its selection, validation message and input.
 * Uploads complete asynchronously against a fake server, so those checks run the loop until the
 * completion has fired.
 */
#include <string>
#include <vector>

#include "approvals/ReviewItemListCells.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "media/QRBMetaImage.h"
#include "platform/graphics/Image.h"
#include "ComposerFixture.h"

namespace {

// A null value leaves out the "value" key, which stands for a field that was not filled in; pass
// an empty array when the key itself should exist.
Json itemField(const std::string& type, Json value, bool required = false)
{
    Json field = { { "id", "f" }, { "type", type }, { "name", "附件" }, { "properties", { { "required", required ? 1 : 0 } } } };
    if (!value.is_null())
        field["value"] = std::move(value);
    return field;
}

Json fileDict(const std::string& id)
{
    return { { "id", id }, { "fileName", id + ".pdf" }, { "url", "http://files/" + id }, { "fileSize", 10 } };
}

std::shared_ptr<QRBMetaImage> localPicture()
{
    return std::make_shared<QRBMetaImage>(platform::Image::solid({ 40, 30 }, platform::Color::rgb(200, 0, 0)));
}

class ReviewItemListCellsTest : public composertest::ComposerTest { };

TEST_F(ReviewItemListCellsTest, AttachmentValuesAndTheirLimits)
{
    struct Case {
        const char* name;
        Json value;
        std::size_t files;
    };
    // Three entries give two files: a bare file dictionary, a record that wraps its file in
    // fileMetaDataDTO, and the number 3, which yields none.
    Json list = Json::array({ fileDict("a"), { { "fileMetaDataDTO", fileDict("b") }, { "id", 7 } }, 3 });
    const Case cases[] = {
        { "an array", list, 2 },
        { "the same as JSON text", Json(list.dump()), 2 },
        { "broken text", "[{", 0 },
        { "none", Json(), 0 },
    };
    for (const auto& c : cases) {
        auto cell = std::dynamic_pointer_cast<ReviewTableViewCell_attachment>(
            ReviewTableViewCell::cellWithDict(itemField("attachment", c.value), true));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->selectedFiles().size(), c.files) << c.name;
        if (c.files == 0) {
            EXPECT_EQ(cell->getCellInput(), "") << c.name;
            continue;
        }
        EXPECT_EQ(cell->selectedFiles()[0]->Id(), -1) << "a bare file is wrapped with minus its position";
        EXPECT_EQ(cell->selectedFiles()[1]->Id(), 7) << "a record keeps its own";
        // The input is JSON text, so it is parsed before comparing. The second entry carries the
        // file's own id "b", not the record id 7.
        Json sent = dictionaryWithJsonString(cell->getCellInput().get<std::string>());
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1]["id"], "b");
    }

    struct Limit {
        std::size_t chosen;
        bool opens;
    };
    // 7 and 8 sit on either side of the limit: with 7 files another screen is pushed, with 8 root
    // stays on top and the toast appears.
    for (const auto& l : { Limit { 7, true }, Limit { 8, false } }) {
        Json files = Json::array();
        for (std::size_t i = 0; i < l.chosen; ++i)
            files.push_back(fileDict("f" + std::to_string(i)));
        auto cell = std::dynamic_pointer_cast<ReviewTableViewCell_attachment>(
            ReviewTableViewCell::cellWithDict(itemField("attachment", files), true));
        root->view()->addSubview(cell);
        cell->addFile();
        driver->settle();
        EXPECT_EQ(navigation->topViewController() != root, l.opens) << l.chosen;
        EXPECT_EQ(driver->toastText(), l.opens ? "" : "最多只能添加8个文档") << l.chosen;
        // Without this pop the screen pushed for 7 files would still be on top, and the check for
        // 8 would fail.
        if (navigation->topViewController() != root)
            navigation->popToRootViewController(false);
        AlertBox::removeBoxes();
        driver->settle();
    }
}

TEST_F(ReviewItemListCellsTest, RequiredListsSayWhatIsMissing)
{
    // Both cells build the message from the field's name, so one expected text serves both types.
    for (const char* type : { "img", "attachment" }) {
        auto empty = ReviewTableViewCell::cellWithDict(itemField(type, Json(), true), true);
        EXPECT_EQ(empty->validateCell(), "附件是必填项") << type;
        auto optional = ReviewTableViewCell::cellWithDict(itemField(type, Json()), true);
        EXPECT_EQ(optional->validateCell(), "") << type;
    }
    auto readOnly = ReviewTableViewCell::cellWithDict(itemField("img", Json::array()), false);
    readOnly->setFrame({ 0, 0, 375, 80 });
    root->view()->addSubview(readOnly);
    driver->settle();
    EXPECT_EQ(readOnly->contentHeight(), ReviewTableViewCell_itemList::kMinimumHeight) << "no tile, the least height";
}

TEST_F(ReviewItemListCellsTest, OnlyPicturesOnTheServerAreSent)
{
    auto cell = std::dynamic_pointer_cast<ReviewTableViewCell_img>(ReviewTableViewCell::cellWithDict(
        itemField("img", Json::array({ { { "url", "http://img/1" }, { "id", "1" } }, { { "url", "file:///tmp/2.jpg" } } })),
        true));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->selectedImages().size(), 2u);
    EXPECT_EQ(cell->getCellInput(), Json::array({ { { "url", "http://img/1" }, { "id", "1" } } }))
        << "a local path is never sent";
    // The setter takes the whole list, so the picture is appended to a copy. Three are now held,
    // yet still one is sent.
    auto pictures = cell->selectedImages();
    pictures.push_back(localPicture());
    cell->setSelectedImages(pictures);
    EXPECT_EQ(cell->getCellInput().size(), 1u);
    EXPECT_FALSE(cell->uploadDataSync());

    struct Case {
        const char* name;
        Json data;
        bool sent;
    };
    // The reply status is "0" in all three cases, so the data alone decides the outcome: a url is
    // not enough if it is a local one.
    const Case cases[] = {
        { "a reply without a server address", Json::object(), false },
        { "a reply with a local address", { { "url", "file:///x.jpg" }, { "id", "9" } }, false },
        { "a full reply", { { "url", "http://img/9" }, { "id", "9" } }, true },
    };
    for (const auto& c : cases) {
        service.on("POST", "/api/files/uploader", testsupport::FakeRestReply::json({ { "status", "0" }, { "data", c.data } }));
        auto fresh = std::dynamic_pointer_cast<ReviewTableViewCell_img>(
            ReviewTableViewCell::cellWithDict(itemField("img", Json::array()), true));
        fresh->setSelectedImages({ localPicture() });
        // Being optional, this tells a completion that reported false from one that has not run
        // yet, which is what the wait below depends on.
        std::optional<bool> outcome;
        fresh->uploadDataAsync([&](bool ok) { outcome = ok; });
        ASSERT_TRUE(testsupport::runUntil([&] { return outcome.has_value(); })) << c.name;
        EXPECT_EQ(*outcome, c.sent) << c.name;
        EXPECT_EQ(fresh->getCellInput().size(), c.sent ? 1u : 0u) << c.name;
    }
}

} // namespace
