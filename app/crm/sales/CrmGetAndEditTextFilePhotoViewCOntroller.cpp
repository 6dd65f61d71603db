/*
 * Edits content that already exists, whose pictures come either as images or as the URLs of
 * uploaded ones. initWithText() fills the inherited lists so that the first imageUrlList().size()
 * entries of imageList() belong to the URLs by position, and viewing, deleting and sending lean on
 * that pairing. openGallery() pushes a viewer whose delete callback returns to removePictureAt(),
 * which shortens the lists together. postImagesDataWithSuccessBlock() scales and uploads what lies
 * past the URLs; its reply handler then extends the URL list or puts the old lists back.
 */
#include "crm/sales/CrmGetAndEditTextFilePhotoViewCOntroller.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/customViews/attachments/UIImagePost.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageInComposeViewController.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

namespace {

// Longer side to `side`, the other in proportion, truncated to whole points;
// smaller pictures grow.
std::shared_ptr<platform::Image> editorUploadPicture(const std::shared_ptr<platform::Image>& image, double side)
{
    const platform::Size size = image->size();
    // A picture without area has no proportion to keep, and 0 x 0 would divide by zero below, so
    // it is passed on unscaled.
    if (size.width <= 0 || size.height <= 0)
        return image;
    // With side 1500, 3000 x 2000 gives 0.5 and ends as 1500 x 1000; 750 x 500 gives 2 and ends
    // the same.
    const double factor = side / std::max(size.width, size.height);
    const platform::Size target { std::floor(size.width * factor), std::floor(size.height * factor) };
    // Rounding down can flatten a thin picture: 6000 x 2 has factor 0.25 and height 0.5, which
    // floors to 0, so both sides are held at 1 or more.
    auto scaled = image->scaledTo({ std::max(1.0, target.width), std::max(1.0, target.height) });
    // When scaling fails the original goes up instead; the sender counts on one usable picture per
    // entry.
    return scaled ? scaled : image;
}

} // namespace

CrmGetAndEditTextFilePhotoViewCOntroller::CrmGetAndEditTextFilePhotoViewCOntroller() = default;

std::shared_ptr<CrmGetAndEditTextFilePhotoViewCOntroller> CrmGetAndEditTextFilePhotoViewCOntroller::self()
{
    return std::static_pointer_cast<CrmGetAndEditTextFilePhotoViewCOntroller>(sharedFromThis());
}

std::shared_ptr<CrmGetAndEditTextFilePhotoViewCOntroller> CrmGetAndEditTextFilePhotoViewCOntroller::initWithText(
    std::string text, const std::vector<Picture>& images, std::vector<FileItem> files)
{
    auto editor = std::make_shared<CrmGetAndEditTextFilePhotoViewCOntroller>();
    editor->setMyText(std::move(text));
    editor->setFileList(std::move(files));
    if (images.empty())
        return editor;
    std::vector<std::shared_ptr<platform::Image>> pictures;
    // front() needs the early return above for an empty list. Entries of another kind than the
    // first are skipped, and so are null images.
    if (std::holds_alternative<std::shared_ptr<platform::Image>>(images.front())) {
        for (const auto& item : images)
            if (const auto* picture = std::get_if<std::shared_ptr<platform::Image>>(&item); picture && *picture)
                pictures.push_back(*picture);
    } else {
        std::vector<std::string> urls;
        for (const auto& item : images)
            if (const auto* url = std::get_if<std::string>(&item))
                urls.push_back(*url);
        // One placeholder per URL keeps both lists the same length, so pictures added later start
        // right after the URLs. The count has to be read before the list is moved away on the next
        // line.
        pictures.assign(urls.size(), sharedPlaceholderImage());
        editor->setImageUrlList(std::move(urls));
    }
    editor->setImageList(std::move(pictures));
    return editor;
}

void CrmGetAndEditTextFilePhotoViewCOntroller::viewDidLoad()
{
    QZGetTextAndFileAndPhotoViewController::viewDidLoad();
    layoutUI();
}

// Pictures added in the editor lie past the URLs and get an empty string.
std::string CrmGetAndEditTextFilePhotoViewCOntroller::imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    const auto& urls = imageUrlList();
    return index >= 0 && static_cast<std::size_t>(index) < urls.size() ? urls[std::size_t(index)] : std::string();
}

void CrmGetAndEditTextFilePhotoViewCOntroller::didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    openGallery(index);
}

void CrmGetAndEditTextFilePhotoViewCOntroller::openGallery(std::int64_t index)
{
    if (auto field = myTextView())
        field->resignFirstResponder();
    const auto& pictures = imageList();
    const auto& urls = imageUrlList();
    std::vector<std::shared_ptr<VWImage>> items;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // The URL wins because imageList() may hold just a placeholder there. An empty URL, which
        // a reply can leave behind, falls back to the picture itself.
        if (i < urls.size() && !urls[i].empty())
            items.push_back(VWBasicImage::initWithImageURL(urls[i]));
        else
            items.push_back(VWBasicImage::initWithImage(pictures[i]));
    }
    auto viewer = std::make_shared<VWImageInComposeViewController>(std::make_shared<VWBasicImageSource>(std::move(items)),
        index);
    viewer->delegate = std::static_pointer_cast<VWImageViewerViewControllerDelegate>(self());
    // The viewer stores this callback, so it holds the editor weakly; a delete after the editor is
    // gone does nothing.
    std::weak_ptr<CrmGetAndEditTextFilePhotoViewCOntroller> weak = self();
    viewer->deleteImage = [weak](std::int64_t position) {
        if (auto editor = weak.lock())
            editor->removePictureAt(position);
    };
    if (auto stack = navigationController())
        stack->pushViewController(viewer, false);
    if (index >= 0)
        viewer->moveToImageAtIndex(index, false);
}

void CrmGetAndEditTextFilePhotoViewCOntroller::imageViewerViewControllerWillDismissViewControllerAnimated(
    VWImageViewerViewController& viewer, bool)
{
    // Pushed here rather than shown in a window of its own: leaving it is a pop.
    auto stack = navigationController();
    // Pops only while the viewer is on top, so that a dismissal reported at another moment leaves
    // the stack alone.
    if (stack && stack->topViewController().get() == &viewer)
        stack->popToViewController(this, false);
}

// Of three pictures with two URLs, deleting position 0 shortens both lists, while deleting
// position 2 removes just the picture.
void CrmGetAndEditTextFilePhotoViewCOntroller::removePictureAt(std::int64_t index)
{
    auto pictures = imageList();
    if (index < 0 || static_cast<std::size_t>(index) >= pictures.size())
        return;
    const auto position = static_cast<std::size_t>(index);
    pictures.erase(pictures.begin() + static_cast<std::ptrdiff_t>(position));
    setImageList(std::move(pictures));
    if (position < imageUrlList().size()) {
        auto urls = imageUrlList();
        urls.erase(urls.begin() + static_cast<std::ptrdiff_t>(position));
        setImageUrlList(std::move(urls));
    }
    layoutUI();
}

void CrmGetAndEditTextFilePhotoViewCOntroller::postImagesDataWithSuccessBlock(std::function<void(bool success)> completion)
{
    // Copies, since the id list is cleared next and the reply handler needs both old lists for a
    // rollback.
    const std::vector<std::string> idsBefore = imageIDList();
    const std::vector<std::string> urlsBefore = imageUrlList();
    setImageIDList({});
    std::vector<PostImageItem> added;
    const auto& pictures = imageList();
    // With 5 pictures and 2 URLs, positions 2 to 4 go up. Success leaves 5 URLs, so sending again
    // uploads nothing.
    for (std::size_t i = urlsBefore.size(); i < pictures.size(); ++i)
        if (pictures[i])
            added.emplace_back(editorUploadPicture(pictures[i], kUploadSide));
    if (added.empty()) {
        // With nothing to upload, completion runs before this method returns, with the id list
        // empty and the URLs unchanged.
        completion(true);
        return;
    }
    std::weak_ptr<CrmGetAndEditTextFilePhotoViewCOntroller> weak = self();
    const std::size_t count = added.size();
    postImagesData(added, [weak, completion, idsBefore, urlsBefore, count](const Json&, const std::optional<std::string>&,
                              const std::optional<std::string>& status, const Json& results,
                              const std::vector<std::shared_ptr<platform::Image>>&) {
        // If the editor is gone the reply is dropped and completion is not called.
        auto editor = weak.lock();
        if (!editor)
            return;
        // Half a reply is no reply: the next send starts from the same lists.
        auto fail = [&] {
            editor->setImageIDList(idsBefore);
            editor->setImageUrlList(urlsBefore);
            completion(false);
        };
        // A reply that names fewer pictures than went up would drop one.
        if (status != "0" || !results.is_array() || results.size() != count) {
            fail();
            return;
        }
        // Both lists are built aside and handed over after the loop, so an entry without an id
        // cannot leave the editor half updated.
        std::vector<std::string> ids;
        std::vector<std::string> urls = urlsBefore;
        for (const auto& entry : results) {
            const std::string id = jsonStringAtPath(entry, "id");
            if (id.empty()) {
                fail();
                return;
            }
            ids.push_back(id);
            // Only the id is required. The URL is appended even when empty, to keep URLs and
            // pictures in step by position.
            urls.push_back(jsonStringAtPath(entry, "imageUrl"));
        }
        editor->setImageIDList(std::move(ids));
        editor->setImageUrlList(std::move(urls));
        completion(true);
    });
}
