#pragma once
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "files/NetDiskInstance.h"
#include "platform/ui/TableView.h"

namespace platform {
class ImageView;
}

// "传输列表": the upload manager's queue (section 0) and its finished
// transfers (section 1). Only the head of the queue uploads, so only its row
// shows progress. The list listens to the manager while it is on screen and
// changes transfers only through it. Main thread.
class NetDiskUploadFileList : public QZViewController,
                              public NetDiskModelUploadedDelegate,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "NetDiskUploadFileList";
    static constexpr const char* kTitle = "传输列表";
    static constexpr const char* kUploadingHeader = "上传中";
    static constexpr const char* kUploadedHeader = "上传完成";
    static constexpr double kRowHeight = 80;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Set by the opener; cleared before a preview opens, so that the list
    // reloads when it shows again.
    bool isCreatePage = false;

    // --- The manager ---
    void onNetDiskModelReady(const std::shared_ptr<NetDiskModel>& model) override;
    void onNetDiskmodelChange() override;

    std::shared_ptr<platform::TableView> tableview;
    std::shared_ptr<platform::View> blankParent;
    std::shared_ptr<platform::ImageView> blankImgView;

    // --- Table ---
    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    // "上传中3": the header's text.
    static std::string headerText(int section, std::size_t count);

private:
    void reload();
    void updateBlank();
};
