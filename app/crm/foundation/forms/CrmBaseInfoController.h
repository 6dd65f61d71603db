#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "SDK/customViews/compose/CustomInputAccessoryView.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/QZGetTextViewController.h"
#include "crm/foundation/forms/GNFormViewController.h"

namespace platform {
class BarButtonItem;
}
class GnFormNoteCell;

// Gives the editor its record.
class CrmBaseInfoDataSource {
public:
    virtual ~CrmBaseInfoDataSource() = default;
    virtual std::shared_ptr<GNForm> form() = 0;
};

// The save hooks of an editor.
class CrmBaseInfoDelegate {
public:
    virtual ~CrmBaseInfoDelegate() = default;
    // Sends the record; the reply ends in afterSaveForm.
    virtual void didSaveForm() = 0;
    // Checks and normalises the record; false stops the save (after its own
    // message).
    virtual bool beforeSaveForm() { return true; }
};

// The base of every CRM record editor: the record as a form, "保存" for a
// new record (style 0), each change saved at once for an editable record
// (style 1: one field at a time through the one-field editor), read-only
// for style 2. One save runs at a time: a second is refused until the
// first has ended in afterSaveForm.
class CrmBaseInfoController : public GNFormViewController,
                              public GNFormActionResponder,
                              public QZGetTextViewControllerDelegate,
                              public CustomInputAccessoryViewDelegate,
                              public CrmBaseInfoDataSource,
                              public CrmBaseInfoDelegate,
                              public QZBackHandler {
public:
    static constexpr const char* kSaveTitle = "保存";
    static constexpr const char* kSavingText = "保存中...";
    // Leaving a new record's form whose values were changed.
    static constexpr const char* kLeaveQuestion = "表单内容已修改，确定放弃修改吗？";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kConfirmTitle = "确定";

    CrmBaseInfoController();
    ~CrmBaseInfoController() override;

    std::shared_ptr<CrmBaseInfoDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<CrmBaseInfoDataSource> d) { dataSource_ = std::move(d); }
    std::shared_ptr<CrmBaseInfoDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CrmBaseInfoDelegate> d) { delegate_ = std::move(d); }
    const GNValue& oldValue() const { return oldValue_; }
    std::shared_ptr<QZGetTextViewController> currentGetTextVC() const { return currentGetTextVC_.lock(); }
    bool isSaving() const { return saving_; }
    std::shared_ptr<GnFormNoteCell> noteCell() const { return noteCell_.lock(); }
    const std::shared_ptr<CustomInputAccessoryView>& accessoryView() const { return accessoryView_; }
    static constexpr double kAccessoryHeight = 47;
    std::int64_t formStyle();

    void viewDidLoad() override;
    virtual void initGNForm();
    // Builds the form again from the record (after it was loaded or changed).
    void reloadData();
    bool isHiddenRightButton();
    virtual void initRightButton();
    const std::shared_ptr<platform::BarButtonItem>& rightButton() const { return rightButton_; }
    void tapRightBtn();
    bool checkCustomFieldValue();
    void saveForm();
    // Saves once no save is on its way, else marks a save to follow it, so a
    // change made meanwhile is not lost (the editor runs it, see
    // takePendingSave). Option and date rows of style 1 save this way.
    void saveWhenFree();
    // The end of a save: the subclass calls it when the reply has come.
    void afterSaveForm(bool success);
    // The action of the inline style's rows.
    void editForm(const std::shared_ptr<GNFormBaseCell>& cell);
    void enableGetTextView();
    // The picture and file buttons of the remarks row along the bottom.
    bool isNeedAccessoryView();
    void initAccessoryView();
    void layoutAccessoryView();
    std::int64_t customIAVmode() const { return 3; }
    void addImage() override;
    void SelectFile() override;
    void viewDidLayoutSubviews() override;
    // Whether a new record's values differ from those it was opened with.
    bool hasChanges();
    // Writes the text being typed into its row.
    void commitEditingText();

    // --- GNFormActionResponder: "editForm:" ---
    bool respondsToFormAction(const std::string& selector) const override;
    void performFormAction(const std::string& selector, const GNValue& sender) override;

    // --- QZGetTextViewControllerDelegate ---
    void getTextViewControllerDidEnterText(QZGetTextViewController& editor) override;
    // --- CrmBaseInfoDataSource / CrmBaseInfoDelegate: a subclass gives both ---
    std::shared_ptr<GNForm> form() override;
    void didSaveForm() override;
    // --- QZBackHandler ---
    void qz_back() override { }

    // --- Table ---
    void willDisplayCell(platform::TableView& table, platform::TableViewCell& cell, const platform::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(platform::TableView& table, int section) override;
    std::optional<double> heightForFooter(platform::TableView& table, int section) override;

protected:
    // The back button: a new record with changes asks first.
    void leave();
    // After a save's reply: whether a change came while it was on its way
    // (cleared by asking).
    bool takePendingSave()
    {
        const bool pending = pendingSave_;
        pendingSave_ = false;
        return pending;
    }
    // A save of a record the server holds has ended: a change made while
    // it was on its way is saved next, and only after the last successful
    // save does `reload` read the record again (so the value shown is the
    // last one chosen).
    void continueSaves(bool saved, const std::function<void()>& reload);
    // A read of the record starts: the overlay shows; its reply counts only
    // while no read or save came after it. Returns what the reply is
    // checked against.
    std::uint64_t beginRecordLoad();
    // The reply of a read landed: whether it still counts (the overlay goes
    // then).
    bool recordLoadLanded(std::uint64_t generation);
    // A save goes out: a read still on its way is older than the record.
    void outdateRecordLoads() { ++loadGeneration_; }
    // Extra actions a subclass answers ("chooseCustomer"); none in the base.
    virtual bool respondsToExtraAction(const std::string& selector) const { (void)selector; return false; }
    virtual void performExtraAction(const std::string& selector, const GNValue& sender) { (void)selector; (void)sender; }

private:
    std::map<std::string, GNValue> currentValues();
    void takeStartValues();
    void openOneFieldEditor(const std::shared_ptr<GNFormField>& field);
    void runOnNoteCellLater(bool image);

    std::weak_ptr<CrmBaseInfoDataSource> dataSource_;
    std::weak_ptr<CrmBaseInfoDelegate> delegate_;
    GNValue oldValue_;
    bool pendingSave_ = false;
    std::uint64_t loadGeneration_ = 0;
    std::weak_ptr<QZGetTextViewController> currentGetTextVC_;
    // The row the one-field editor edits (kept beyond a rebuild of the cells).
    std::shared_ptr<GNFormField> editingField_;
    std::weak_ptr<QZGetTextViewController> openEditor_;
    std::shared_ptr<platform::BarButtonItem> rightButton_;
    std::weak_ptr<GnFormNoteCell> noteCell_;
    std::shared_ptr<CustomInputAccessoryView> accessoryView_;
    std::map<std::string, GNValue> startValues_;
    bool startTaken_ = false;
    bool saving_ = false;
};
