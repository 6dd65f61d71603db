#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

// Keeps text fields and text views within a maximum length, counted in UTF-16
// code units as the product counts (an emoji outside the basic plane is 2, a
// Chinese character 1). One shared instance becomes the delegate of every
// registered input, replacing the delegate it had. Entries die with their
// view. Main thread only.
//
// While an input method composes, the input shows pinyin that is not yet the
// text: the composition goes on unchecked, and what it confirms is cut to the
// maximum (with the warning) once confirmed.
class QRBTextLengthDelegator : public platform::TextFieldDelegate, public platform::TextViewDelegate {
public:
    using Block = std::function<void()>;

    static std::shared_ptr<QRBTextLengthDelegator> sharedInstance();

    // Anything but a text field or text view is ignored.
    static void regiterTextViewOrField(const std::shared_ptr<platform::View>& view, std::int64_t maxLength,
                                       Block textDidChangeBlock, Block warningBlock);
    static void unRegiterTextViewOrField(const std::shared_ptr<platform::View>& view);

    bool registered(const platform::View* view);
    // 0 and no blocks for a view without an entry.
    std::int64_t maxLengthForTextViewOrField(const platform::View* view);
    Block warningBlockForTextViewOrField(const platform::View* view);
    Block didChangeBlockForTextViewOrField(const platform::View* view);

    // Runs the warning block when the change would pass the maximum and the
    // change block on every call, then allows the change when it fits. A
    // change of the text being composed is allowed, with the change block.
    bool inputView(const platform::View& view, const std::string& text, platform::TextRange range,
                   const std::string& replacement);

    bool textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                         const std::string& replacement) override;
    bool textViewShouldChangeText(platform::TextView& view, platform::TextRange range,
                                  const std::string& replacement) override;
    // A text view that ended up too long (a finished composition) is cut to
    // the maximum, then warned about and reported changed.
    void textViewDidChange(platform::TextView& view) override;

private:
    struct Entry {
        std::weak_ptr<platform::View> view;
        std::int64_t maxLength = 0;
        Block didChange;
        Block warning;
        // A text field's action that cuts a confirmed composition.
        std::uint64_t fieldAction = 0;
    };

    const Entry* entryFor(const platform::View* view);
    // Removes the entry and the action it added to its field.
    void forget(const platform::View* view);
    // Cuts text that ended up past the maximum once nothing is composed, then
    // runs the warning and change blocks; the cut text goes to `setText`.
    void cutConfirmedText(const platform::View& view, const platform::TextInput& input, const std::string& text,
                          const std::function<void(std::string)>& setText);
    void dropFreed();

    std::map<const platform::View*, Entry> entries_;
};
