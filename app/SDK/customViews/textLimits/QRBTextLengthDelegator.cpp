/*
 * Enforces length limits through one shared delegate and a table of entries keyed by view address.
 * A proposed change is checked before it happens by inputView(), while text being composed passes
 * through and is trimmed afterwards by cutConfirmedText(). Text views reach that second step by
 * their delegate callback and text fields by an action added at registration. The table holds
 * views weakly, so lookups go through entryFor(), which discards an entry whose view is gone.
 */
#include "SDK/customViews/textLimits/QRBTextLengthDelegator.h"

#include "platform/foundation/Utf16.h"

std::shared_ptr<QRBTextLengthDelegator> QRBTextLengthDelegator::sharedInstance()
{
    // This reference lasts as long as the program, so the delegate outlives the calls that hand it
    // out.
    static const auto shared = std::make_shared<QRBTextLengthDelegator>();
    return shared;
}

void QRBTextLengthDelegator::regiterTextViewOrField(const std::shared_ptr<platform::View>& view,
                                                   std::int64_t maxLength, Block textDidChangeBlock,
                                                   Block warningBlock)
{
    auto field = std::dynamic_pointer_cast<platform::TextField>(view);
    auto textView = std::dynamic_pointer_cast<platform::TextView>(view);
    if (!field && !textView)
        return;
    auto shared = sharedInstance();
    shared->dropFreed();
    // Registering an input again replaces its limit and blocks. The old entry's action must go
    // first, or the field would run two cuts for each edit.
    shared->forget(view.get());
    Entry entry { view, maxLength, std::move(textDidChangeBlock), std::move(warningBlock) };
    if (field) {
        // A field tells its delegate of no change after the fact; its action
        // hears the composition confirmed.
        std::weak_ptr<QRBTextLengthDelegator> weak = shared;
        // The action takes the field from its argument and holds the delegator weakly, so it keeps
        // neither alive. The field is passed twice because it serves both as the view that keys
        // the entry and as the text input asked about composition.
        entry.fieldAction = field->addTarget(platform::ControlEvent::EditingChanged, [weak](platform::Control& control) {
            auto self = weak.lock();
            auto& changed = static_cast<platform::TextField&>(control);
            if (self)
                self->cutConfirmedText(changed, changed, changed.text(), [&changed](std::string text) { changed.setText(std::move(text)); });
        });
    }
    // Stored before the delegate is set, so a callback from the input already finds its limit.
    shared->entries_[view.get()] = std::move(entry);
    if (field)
        field->setDelegate(std::static_pointer_cast<platform::TextFieldDelegate>(shared));
    else
        textView->setDelegate(std::static_pointer_cast<platform::TextViewDelegate>(shared));
}

void QRBTextLengthDelegator::forget(const platform::View* view)
{
    auto it = entries_.find(view);
    if (it == entries_.end())
        return;
    // The field is reached through the entry's own weak reference, not the key, so a new view at
    // the same address is not touched. A freed view gives null here and just loses its entry; an
    // action of 0 means none was added, as for text views.
    if (auto field = std::dynamic_pointer_cast<platform::TextField>(it->second.view.lock()); field && it->second.fieldAction)
        field->removeTarget(it->second.fieldAction);
    entries_.erase(it);
}

void QRBTextLengthDelegator::unRegiterTextViewOrField(const std::shared_ptr<platform::View>& view)
{
    auto field = std::dynamic_pointer_cast<platform::TextField>(view);
    auto textView = std::dynamic_pointer_cast<platform::TextView>(view);
    if (!field && !textView)
        return;
    // An input without an entry passes through here unchanged, but its delegate is cleared below
    // all the same.
    sharedInstance()->forget(view.get());
    if (field)
        field->setDelegate({});
    else
        textView->setDelegate(std::weak_ptr<platform::TextViewDelegate>());
}

void QRBTextLengthDelegator::dropFreed()
{
    // Runs only on registration, to keep the table from growing with dead views; lookups do their
    // own check.
    std::erase_if(entries_, [](const auto& item) { return item.second.view.expired(); });
}

const QRBTextLengthDelegator::Entry* QRBTextLengthDelegator::entryFor(const platform::View* view)
{
    auto it = entries_.find(view);
    if (it == entries_.end())
        return nullptr;
    // Another view may have been made at a freed one's address.
    if (it->second.view.expired()) {
        entries_.erase(it);
        return nullptr;
    }
    // The pointer is good only until the entry is erased or replaced, so callers take what they
    // need from it at once.
    return &it->second;
}

bool QRBTextLengthDelegator::registered(const platform::View* view)
{
    return entryFor(view) != nullptr;
}

std::int64_t QRBTextLengthDelegator::maxLengthForTextViewOrField(const platform::View* view)
{
    const Entry* entry = entryFor(view);
    return entry ? entry->maxLength : 0;
}

QRBTextLengthDelegator::Block QRBTextLengthDelegator::warningBlockForTextViewOrField(const platform::View* view)
{
    const Entry* entry = entryFor(view);
    return entry ? entry->warning : Block();
}

QRBTextLengthDelegator::Block QRBTextLengthDelegator::didChangeBlockForTextViewOrField(const platform::View* view)
{
    const Entry* entry = entryFor(view);
    return entry ? entry->didChange : Block();
}

bool QRBTextLengthDelegator::inputView(const platform::View& view, const std::string& text, platform::TextRange range,
                                       const std::string& replacement)
{
    const auto current = static_cast<std::int64_t>(platform::utf16Length(text));
    // The length the text would have after the edit. With a maximum of 10, 9 units plus an emoji
    // of 2 make 11, which is refused; replacing 2 selected units with that emoji keeps 9, which is
    // allowed.
    const auto newLength = current - static_cast<std::int64_t>(range.length)
        + static_cast<std::int64_t>(platform::utf16Length(replacement));
    // Read before the blocks run, so the answer rests on the limit in force when the edit was
    // proposed.
    const std::int64_t maxLength = maxLengthForTextViewOrField(&view);
    // Copies: a block may unregister the view or register it again.
    const Block warning = warningBlockForTextViewOrField(&view);
    const Block didChange = didChangeBlockForTextViewOrField(&view);
    if (newLength > maxLength && warning)
        warning();
    // This runs while the input still holds its old text, and also for an edit that is about to be
    // refused.
    if (didChange)
        didChange();
    return newLength <= maxLength;
}

namespace {

// Whether the change replaces the text an input method is composing (its next
// step, or the characters it confirms).
bool changesComposition(const platform::TextInput& input, platform::TextRange range)
{
    const auto marked = input.markedTextRange();
    // The ranges must match exactly; an edit covering only part of the composition, or made with
    // none under way, gets the normal length check.
    return marked && *marked == range;
}

} // namespace

bool QRBTextLengthDelegator::textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                                             const std::string& replacement)
{
    // Refusing here would break off the composition, whose letters may outnumber the characters
    // they end up as. The length is settled by cutConfirmedText() once it is confirmed.
    if (changesComposition(field, range)) {
        if (const Block didChange = didChangeBlockForTextViewOrField(&field))
            didChange();
        return true;
    }
    return inputView(field, field.text(), range, replacement);
}

bool QRBTextLengthDelegator::textViewShouldChangeText(platform::TextView& view, platform::TextRange range,
                                                      const std::string& replacement)
{
    if (changesComposition(view, range)) {
        if (const Block didChange = didChangeBlockForTextViewOrField(&view))
            didChange();
        return true;
    }
    return inputView(view, view.text(), range, replacement);
}

void QRBTextLengthDelegator::textViewDidChange(platform::TextView& view)
{
    cutConfirmedText(view, view, view.text(), [&view](std::string text) { view.setText(std::move(text)); });
}

void QRBTextLengthDelegator::cutConfirmedText(const platform::View& view, const platform::TextInput& input,
                                              const std::string& text, const std::function<void(std::string)>& setText)
{
    // The registration check matters because a view without an entry reports a maximum of 0, which
    // would cut its whole text.
    if (input.hasMarkedText() || !registered(&view))
        return;
    const std::int64_t maxLength = maxLengthForTextViewOrField(&view);
    // Also ends the matter if setting the cut text reports another change, since that text now
    // fits.
    if (static_cast<std::int64_t>(platform::utf16Length(text)) <= maxLength)
        return;
    // Copies: a block may unregister the view or register it again.
    const Block warning = warningBlockForTextViewOrField(&view);
    const Block didChange = didChangeBlockForTextViewOrField(&view);
    // The cut comes before the blocks, so they find the final text: 12 units with a maximum of 10
    // keep the first 10. A negative maximum is raised to 0, as it would otherwise convert to a
    // huge unsigned count.
    setText(platform::utf16Substr(text, 0, static_cast<std::size_t>(std::max<std::int64_t>(maxLength, 0))));
    if (warning)
        warning();
    if (didChange)
        didChange();
}
