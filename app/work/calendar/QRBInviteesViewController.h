#pragma once
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/CollectionView.h"
#include "work/calendar/OAEventInvitees.h"

class OAEvent;
class QPAddressBookUser;

// "被邀请人": the people invited to an event as avatars in up to three
// sections, refused, not answered and accepted, the creator left out. It
// asks the service once when its view loads; a failure keeps what it
// showed. Main thread.
class QRBInviteesViewController : public QZViewController,
                                  public platform::CollectionViewDataSource,
                                  public platform::CollectionViewDelegate {
public:
    static constexpr const char* kInterfaceName = "QRBInviteesViewController";

    static std::shared_ptr<QRBInviteesViewController> create();
    QRBInviteesViewController();

    const std::shared_ptr<OAEvent>& event() const { return event_; }
    void setEvent(std::shared_ptr<OAEvent> event) { event_ = std::move(event); }
    // Nothing for an empty id.
    void requestOAEventWithID(const std::string& eventId);
    void setTitlesAndIdsWithDict(const Json& data, const std::string& eventId);

    const std::vector<OAEventInvitees::Section>& titlesAndIds() const { return titlesAndIds_; }
    std::vector<std::string> userIdsForSection(int section) const;
    std::string titleForSection(int section) const;
    std::string userIdForSeciont(int section, int item) const;
    // Never none: an unknown id gives the directory's empty user.
    std::shared_ptr<QPAddressBookUser> userForSeciont(int section, int item) const;
    const std::shared_ptr<platform::CollectionView>& collectionView() const { return collectionView_; }

    // --- Collection ---
    int numberOfSections(platform::CollectionView&) override { return static_cast<int>(titlesAndIds_.size()); }
    int numberOfItems(platform::CollectionView&, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view, const platform::IndexPath& path) override;
    std::shared_ptr<platform::CollectionReusableView> viewForSupplementaryElement(platform::CollectionView& view,
        const std::string& kind, const platform::IndexPath& path) override;
    std::optional<platform::Size> referenceSizeForHeader(platform::CollectionView& view, int section) override;

    void loadView() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<OAEvent> event_;
    std::shared_ptr<platform::CollectionView> collectionView_;
    std::vector<OAEventInvitees::Section> titlesAndIds_;
};
