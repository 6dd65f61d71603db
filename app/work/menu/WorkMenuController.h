#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baseViewController/QZViewController.h"

namespace platform {
class Button;
class Label;
}

// The compose menu: a full-screen panel of entries that start a report, an
// announcement (only for announcement administrators), an outdoor check-in,
// a task or an approval. The shell slides it over the window from its
// centre tab; the holder closes it through `onClose`. Main thread.
class WorkMenuController : public QZViewController {
public:
    static constexpr double kRowHeight = 108;
    static constexpr int kColumns = 3;
    // The grid of the file's layout starts this far above the screen's middle.
    static constexpr double kGridTopAboveMiddle = 162;
    static constexpr const char* kShareComingMessage = "CRM即将推出，敬请期待!";

    WorkMenuController();

    // Shows the announcement entry only to those who may publish one.
    void updateButtons();

    void tapReport();
    void tapShare();
    void tapAnnouncement();
    void tapAttendances();
    void tapTask();
    void tapReview();
    void closeController();

    // Run first by the report entry (the drawer closes itself with it).
    std::function<void()> userTapBlock;
    // The holder's way of taking the menu away: the close button, and every
    // entry that opens a screen, so the screen is not left under the menu.
    std::function<void()> onClose;

    std::shared_ptr<platform::Button> announceButton() const { return announceButton_; }
    std::shared_ptr<platform::Label> announceButtonLabel() const { return announceButtonLabel_; }
    std::shared_ptr<platform::Button> closeButton() const { return closeButton_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Seven buttons and more stand in rows of three, centred on the screen.
    void layoutButtons();

    // Screen names the entries open (registered by their subsystems).
    static constexpr const char* kAttendanceScreen = "LocationMapViewController";
    static constexpr const char* kTaskScreen = "QZComposeTaskViewController";
    static constexpr const char* kReviewScreen = "ReviewTypeSelectionViewController";

private:
    std::shared_ptr<WorkMenuController> self();
    void addEntry(const std::string& title, const std::string& image, const std::string& identifier, int place,
                  std::function<void(WorkMenuController&)> action, std::shared_ptr<platform::Button>* button = nullptr,
                  std::shared_ptr<platform::Label>* label = nullptr);
    // An entry's button and caption placed in the grid's place'th cell.
    void placeEntry(platform::View& button, platform::View& caption, int place);
    void close();

    // The entries in their order: a hidden one leaves no hole, those after
    // it move up a place.
    std::vector<std::pair<std::shared_ptr<platform::Button>, std::shared_ptr<platform::Label>>> entries_;
    std::shared_ptr<platform::Button> announceButton_;
    std::shared_ptr<platform::Label> announceButtonLabel_;
    std::shared_ptr<platform::Button> closeButton_;
};
