#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "projects/ZTTagList.h"

class UITextFieldEx;
class ZTTagsControl;

class ZTTagsControlDelegate {
public:
    virtual ~ZTTagsControlDelegate() = default;
    virtual void tagsControlTappedAtIndex(ZTTagsControl& control, std::size_t index) = 0;
};

// The tag field: a sideways scrolling row of tags followed by a text field.
// A space makes the typed text a tag, a tapped tag goes away, backspace at
// the start takes the last tag; every change runs the change block once. In
// list mode there is no text field and a tapped tag is reported instead.
class ZTTagsControl : public platform::ScrollView, public platform::TextFieldDelegate {
public:
    static constexpr unsigned kModeEditing = 0;
    static constexpr unsigned kModeList = 1;
    static constexpr double kTagPadding = 12;
    static constexpr double kTagSpacing = 4;
    static constexpr double kFieldStart = 7;
    static constexpr double kFieldMinWidth = 100;

    static std::shared_ptr<ZTTagsControl> create(platform::Rect frame = {}, std::vector<tagCustom> tags = {},
                                                 unsigned mode = kModeEditing);
    explicit ZTTagsControl(platform::Rect frame = {});

    const std::vector<tagCustom>& tags() const { return list_.tags(); }
    void setTags(std::vector<tagCustom> tags);
    const std::string& keyword() const { return list_.keyword(); }
    void addTag(const tagCustom& tag);
    void removeTagAt(std::size_t index);
    // Backspace at the start: the last tag goes, when there is one.
    void removeLastTag();
    void setBlock(std::function<void()> block) { list_.setBlock(std::move(block)); }
    unsigned mode() const { return mode_; }
    void setMode(unsigned mode);
    void setTagPlaceholder(std::string placeholder);
    const std::string& tagPlaceholder() const { return placeholder_; }
    void setTapDelegate(std::weak_ptr<ZTTagsControlDelegate> d) { tapDelegate_ = std::move(d); }
    const std::shared_ptr<UITextFieldEx>& tagInputField() const { return field_; }
    void setTagInputField(const std::shared_ptr<UITextFieldEx>& field);
    // Kept for owners that set them; the tag views keep their fixed look.
    void setTagsBackgroundColor(platform::Color c) { tagsBackgroundColor_ = c; }
    platform::Color tagsBackgroundColor() const { return tagsBackgroundColor_; }
    void setTagsTextColor(platform::Color c) { tagsTextColor_ = c; }
    platform::Color tagsTextColor() const { return tagsTextColor_; }
    void setTagsDeleteButtonColor(platform::Color c) { tagsDeleteButtonColor_ = c; }
    platform::Color tagsDeleteButtonColor() const { return tagsDeleteButtonColor_; }
    const std::vector<std::shared_ptr<platform::View>>& tagSubviews() const { return tagViews_; }
    // A tag's width: its title in the field's font, plus the padding.
    double tagWidth(const tagCustom& tag) const;

    void reloadTagSubviews();
    void layoutSubviews() override;

    bool textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(platform::TextField&) override { return true; }

private:
    void tagTapped(std::size_t index);
    void scrollToEnd();

    ZTTagList list_;
    platform::Color tagsBackgroundColor_ = platform::Color::whiteColor();
    platform::Color tagsTextColor_ = platform::Color::whiteColor();
    platform::Color tagsDeleteButtonColor_ = platform::Color::whiteColor();
    std::vector<std::shared_ptr<platform::View>> tagViews_;
    std::shared_ptr<UITextFieldEx> field_;
    std::string placeholder_;
    unsigned mode_ = kModeEditing;
    std::weak_ptr<ZTTagsControlDelegate> tapDelegate_;
};
