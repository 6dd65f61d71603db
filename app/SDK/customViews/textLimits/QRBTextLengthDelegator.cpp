#include "SDK/customViews/textLimits/QRBTextLengthDelegator.h"

#include "platform/foundation/Utf16.h"

std::shared_ptr<QRBTextLengthDelegator> QRBTextLengthDelegator::sharedInstance()
{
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
    shared->entries_[view.get()] = Entry { view, maxLength, std::move(textDidChangeBlock), std::move(warningBlock) };
    if (field)
        field->setDelegate(std::static_pointer_cast<platform::TextFieldDelegate>(shared));
    else
        textView->setDelegate(std::static_pointer_cast<platform::TextViewDelegate>(shared));
}

void QRBTextLengthDelegator::unRegiterTextViewOrField(const std::shared_ptr<platform::View>& view)
{
    auto field = std::dynamic_pointer_cast<platform::TextField>(view);
    auto textView = std::dynamic_pointer_cast<platform::TextView>(view);
    if (!field && !textView)
        return;
    sharedInstance()->entries_.erase(view.get());
    if (field)
        field->setDelegate({});
    else
        textView->setDelegate(std::weak_ptr<platform::TextViewDelegate>());
}

void QRBTextLengthDelegator::dropFreed()
{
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
    const auto newLength = current - static_cast<std::int64_t>(range.length)
        + static_cast<std::int64_t>(platform::utf16Length(replacement));
    const std::int64_t maxLength = maxLengthForTextViewOrField(&view);
    // Copies: a block may unregister the view or register it again.
    const Block warning = warningBlockForTextViewOrField(&view);
    const Block didChange = didChangeBlockForTextViewOrField(&view);
    if (newLength > maxLength && warning)
        warning();
    if (didChange)
        didChange();
    return newLength <= maxLength;
}

bool QRBTextLengthDelegator::textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                                             const std::string& replacement)
{
    return inputView(field, field.text(), range, replacement);
}

bool QRBTextLengthDelegator::textViewShouldChangeText(platform::TextView& view, platform::TextRange range,
                                                      const std::string& replacement)
{
    return inputView(view, view.text(), range, replacement);
}

void QRBTextLengthDelegator::textViewDidChange(platform::TextView& view)
{
    // The platform's keyboard composes no marked text, so a change is always
    // final here.
    const std::int64_t maxLength = maxLengthForTextViewOrField(&view);
    const Block warning = warningBlockForTextViewOrField(&view);
    const Block didChange = didChangeBlockForTextViewOrField(&view);
    if (static_cast<std::int64_t>(platform::utf16Length(view.text())) <= maxLength)
        return;
    view.setText(platform::utf16Substr(view.text(), 0, static_cast<std::size_t>(std::max<std::int64_t>(maxLength, 0))));
    if (warning)
        warning();
    if (didChange)
        didChange();
}
