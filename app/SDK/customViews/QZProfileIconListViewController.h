#pragma once
#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/CollectionView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class Contact;
namespace platform {
class CollectionView;
class Label;
class View;
}

// A bottom sheet over a screen that lists users in titled sections (the
// likes of a post, who has read it and who has not). It slides up over a
// dimming shade, which slides it away again when tapped; a tap on an avatar
// opens that user. The master screen holds it as a child meanwhile. Main
// thread only.
class QZProfileIconListViewController : public QZViewController,
                                        public platform::CollectionViewDataSource,
                                        public platform::CollectionViewDelegate {
public:
    // A section's user: an id or a contact; anything else (nothing) gives a
    // cell without contact.
    using UserRef = std::variant<std::monostate, std::string, std::shared_ptr<const Contact>>;
    // One entry: the section's title and its users. An empty map is a
    // section without title or users.
    using Section = std::map<std::string, std::vector<UserRef>>;

    static std::shared_ptr<QZProfileIconListViewController> showWithMasterViewController(
        const std::shared_ptr<platform::ViewController>& master, const std::vector<Section>& titlesAndIds, const std::string& title);
    static std::shared_ptr<QZProfileIconListViewController> instanceWithMasterViewController(
        const std::shared_ptr<platform::ViewController>& master, const std::vector<Section>& titlesAndIds, const std::string& title);

    QZProfileIconListViewController();

    void viewDidLoad() override;

    void show();
    void presentFromBottomWithCompletion(std::function<void()> completion);
    void dismissToBottomWithCompletion(std::function<void()> completion);
    void dismissViewControllerToBottom();

    std::shared_ptr<platform::View> shadowView();
    std::shared_ptr<platform::View> collectionViewContainer() const { return container_; }
    std::shared_ptr<platform::CollectionView> collectionView() const { return collectionView_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    double collectionViewTopSpacingHeight() const { return topSpacing_; }

    std::string titleForSection(int section) const;
    std::vector<UserRef> userIdsForSection(int section) const;
    UserRef userRefForSeciont(int section, int item) const;
    std::shared_ptr<Contact> contactForSeciont(int section, int item) const;

    int numberOfSections(platform::CollectionView&) override;
    int numberOfItems(platform::CollectionView&, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view, const platform::IndexPath& indexPath) override;
    std::shared_ptr<platform::CollectionReusableView> viewForSupplementaryElement(platform::CollectionView& view, const std::string& kind,
        const platform::IndexPath& indexPath) override;
    std::optional<platform::Size> referenceSizeForHeader(platform::CollectionView& view, int section) override;

    static constexpr double kSlideDuration = 0.3;
    static constexpr double kShadeAlpha = 0.8;
    static constexpr double kTitleBarHeight = 44;
    static constexpr double kHeaderHeight = 30;

private:
    void buildSheet();
    std::shared_ptr<QZProfileIconListViewController> self();

    double topSpacing_ = 100;
    std::shared_ptr<platform::View> shadowView_;
    std::shared_ptr<platform::View> container_;
    std::shared_ptr<platform::CollectionView> collectionView_;
    std::shared_ptr<platform::View> titleView_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::vector<Section> titlesAndIds_;
    std::string sheetTitle_;
    std::weak_ptr<platform::ViewController> master_;
};
