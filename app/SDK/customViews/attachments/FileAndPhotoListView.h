#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"

class CrmCustomer;
class FileAndPhotoListView;
class OAFileCenterFile;
class OAFileCenterRecord;
class VoteModel;
namespace platform {
class Image;
}

// The kinds of section of the attachment grid; data sources count rows by
// these, never by section index.
enum AttachmentSectionType : unsigned {
    kAttachmentSectionPhoto = 0,
    kAttachmentSectionFile = 1,
    kAttachmentSectionAttachment = 2,
    kAttachmentSectionCustomer = 3,
    kAttachmentSectionVote = 4,
};

// What the grid asks of the files' tile, which the file subsystem registers
// as the interface file "AddFileCollectionViewCell".
class AttachmentFileCell {
public:
    virtual ~AttachmentFileCell() = default;
    virtual void setRecord(const std::shared_ptr<OAFileCenterRecord>& record) = 0;
    // The delete button shows only when editable and calls the completion.
    virtual void setIsEditable(bool editable, std::function<void(platform::CollectionViewCell&)> completion) = 0;
};

// A file row as the owner hands it: a record as shared somewhere, or a bare
// net-disk file, which the grid wraps in a record of its own for the tile.
struct AttachmentFileItem {
    AttachmentFileItem() = default;
    AttachmentFileItem(std::nullptr_t) { }
    AttachmentFileItem(std::shared_ptr<OAFileCenterRecord> r) : record(std::move(r)) { }
    AttachmentFileItem(std::shared_ptr<OAFileCenterFile> f) : file(std::move(f)) { }
    std::shared_ptr<OAFileCenterRecord> record;
    std::shared_ptr<OAFileCenterFile> file;
};

// The owner keeps the attachments; the grid asks. Every answer is optional
// except the rows of files, customers and votes when those sections have
// rows.
class FileAndPhotoListViewDataSource {
public:
    virtual ~FileAndPhotoListViewDataSource() = default;
    virtual std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType) { return 0; }
    virtual std::string imageUrlAtIndex(FileAndPhotoListView&, std::int64_t) { return ""; }
    // None: the shared placeholder.
    virtual std::shared_ptr<platform::Image> defaultImageAtIndex(FileAndPhotoListView&, std::int64_t) { return nullptr; }
    virtual AttachmentFileItem fileAtIndex(FileAndPhotoListView&, std::int64_t) { return {}; }
    virtual bool isEditableForListView(FileAndPhotoListView&) { return false; }
    virtual std::shared_ptr<CrmCustomer> customerAtIndex(FileAndPhotoListView&, std::int64_t) { return nullptr; }
    virtual std::shared_ptr<VoteModel> voteAtIndex(FileAndPhotoListView&, std::int64_t) { return nullptr; }
    // Empty: the default order 0 to 4.
    virtual std::vector<AttachmentSectionType> sectionOrderOfListView(FileAndPhotoListView&) { return {}; }
};

// Taps and deletions, each with the row within its section.
class FileAndPhotoListViewDelegate {
public:
    virtual ~FileAndPhotoListViewDelegate() = default;
    virtual void didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t) { }
    virtual void didTapFileAtIndex(FileAndPhotoListView&, std::int64_t) { }
    virtual void didTapVoteAtIndex(FileAndPhotoListView&, std::int64_t) { }
    virtual void didTapCustomAtIndex(FileAndPhotoListView&, std::int64_t) { }
    // Return false when the deletion is not handled: the grid then stays as
    // it is. The delegate removes the row from its own list first.
    virtual bool didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t) { return false; }
    virtual bool didDeleteCustomAtIndex(FileAndPhotoListView&, std::int64_t) { return false; }
    virtual bool didDeleteVoteAtIndex(FileAndPhotoListView&, std::int64_t) { return false; }
};

// The shared view of a work object's attachments: five sections (photos,
// files, the add-attachment tile, linked customers, votes) in the data
// source's order. Photos are square tiles four to a row; the others are rows
// 44 high. The file tile comes from the file subsystem's interface file
// ("AddFileCollectionViewCell"); a vote is an AddVoteCollectionCell.
class FileAndPhotoListView : public platform::View,
                             public platform::CollectionViewDataSource,
                             public platform::CollectionViewDelegate {
public:
    static std::shared_ptr<FileAndPhotoListView> create(platform::Rect frame = {});
    explicit FileAndPhotoListView(platform::Rect frame = {});

    void reloadData();
    double contentHeight() const;
    std::int64_t numberOfImages();
    std::int64_t numberRowsInSection(AttachmentSectionType type);
    std::string urlOfImageAtIndex(std::int64_t row);
    std::shared_ptr<platform::Image> defaultImageAtIndex(std::int64_t row);
    bool isSectionWithType(AttachmentSectionType type, int index);
    bool isPhotoSection(int index) { return isSectionWithType(kAttachmentSectionPhoto, index); }
    bool isFileSection(int index) { return isSectionWithType(kAttachmentSectionFile, index); }
    bool isAttachmentSection(int index) { return isSectionWithType(kAttachmentSectionAttachment, index); }
    bool isCustomerSection(int index) { return isSectionWithType(kAttachmentSectionCustomer, index); }
    bool isVoteSection(int index) { return isSectionWithType(kAttachmentSectionVote, index); }
    static const std::vector<AttachmentSectionType>& defaultSectionOrder();
    // Whether the section at this position of the order is the first (last)
    // that has rows: it has some, and no earlier (later) one has any. Owners
    // round or rule the first and last of what shows.
    bool isFirstSection(int position);
    bool isLastSection(int position);
    platform::Rect sectionFrame(int section);

    bool bCustomerEdit() const { return bCustomerEdit_; }
    void setBCustomerEdit(bool on) { bCustomerEdit_ = on; }
    // The approval item list's look: the last photo without its border.
    bool runtimeProperty() const { return runtimeProperty_; }
    void setRuntimeProperty(bool on) { runtimeProperty_ = on; }
    std::shared_ptr<FileAndPhotoListViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<FileAndPhotoListViewDataSource> source) { dataSource_ = std::move(source); }
    std::shared_ptr<FileAndPhotoListViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<FileAndPhotoListViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::CollectionView> collectionView() const { return collectionView_; }

    // --- Collection view ---
    int numberOfSections(platform::CollectionView&) override { return 5; }
    int numberOfItems(platform::CollectionView&, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView&,
                                                              const platform::IndexPath&) override;
    void didSelectItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::optional<platform::Size> sizeForItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::optional<platform::EdgeInsets> insetForSection(platform::CollectionView&, int section) override;
    std::optional<double> minimumInteritemSpacingForSection(platform::CollectionView&, int) override { return 10; }

protected:
    virtual platform::Size photoSize();
    virtual platform::EdgeInsets photoInsets();

    // Builds the collection view; the factories call it once the view is
    // shared.
    void setUp();

private:
    std::optional<AttachmentSectionType> typeOfSection(int section);
    void deleteItemOfCell(platform::CollectionViewCell& cell);

    bool bCustomerEdit_ = false;
    bool runtimeProperty_ = false;
    std::weak_ptr<FileAndPhotoListViewDataSource> dataSource_;
    std::weak_ptr<FileAndPhotoListViewDelegate> delegate_;
    std::shared_ptr<platform::CollectionView> collectionView_;
};
