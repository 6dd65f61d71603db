#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/FileItems.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class Label;
}

// The panel of the picked files that slides up from the bottom of the screen:
// every entry with its checkbox, so that one can be unticked and ticked
// again. An unticked entry stays listed until the panel is handed a new
// selection. It keeps its own copy of the selection; its owner learns of a
// toggle through selectFile and applies its own maximum. Main thread.
class FileSelectListVC : public platform::ViewController,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
public:
    using Selection = std::map<std::string, FileItem>;

    static constexpr double kHeight = 360;
    static constexpr double kRowHeight = 66;

    void loadView() override;
    void viewDidLoad() override;

    // A copy of the owner's selection; every entry listed.
    void setSelectedFiles(const Selection& files);
    const Selection& selectedFiles() const { return selectedFiles_; }
    const std::vector<FileItem>& allFiles() const { return allFiles_; }
    // Toggles the entry here (no maximum) and tells the owner.
    void changeSelectFile(const FileItem& item);
    void onClose();

    std::function<void()> closeBlock;
    std::function<void(const FileItem&)> selectFile;

    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Button> closeButton;
    std::shared_ptr<platform::TableView> tableView;

    // --- Table ---
    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(allFiles_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 0; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    void showCount();

    std::vector<FileItem> allFiles_;
    Selection selectedFiles_;
};
