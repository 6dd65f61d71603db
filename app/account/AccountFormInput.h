#pragma once
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TextField.h"

namespace platform {
class Button;
class Control;
}

// How the account forms (recovery, new password, first password, mobile
// change) treat their fields and their one button. Main thread.
namespace accountform {

// Every field gives up the keyboard.
void resignFields(std::initializer_list<std::shared_ptr<platform::TextField>> fields);
// The fields and the button take input or not, while a request runs.
void setInputsEnabled(std::initializer_list<std::shared_ptr<platform::TextField>> fields,
                      const std::shared_ptr<platform::Button>& button, bool enabled);
// A field's end-of-editing action: the form is submitted when its button is
// enabled, else the field just gives up the keyboard.
void submitOrResign(platform::TextField& field, const std::shared_ptr<platform::Button>& button,
                    const std::function<void()>& submit);
// The button over two fields after an edit, judged before the edit lands:
// typing enables it when the other field holds text; deleting keeps it only
// while both hold two characters or more (one of them is about to go).
// Nothing for an edit that neither types nor deletes. Lengths in UTF-16
// units.
std::optional<bool> buttonAfterPairedEdit(platform::TextRange range, const std::string& replacement,
                                          std::size_t otherLength, std::size_t firstLength, std::size_t secondLength);

// A control's action that calls the screen's member while the screen lives.
template<class Screen>
std::function<void(platform::Control&)> screenAction(std::weak_ptr<Screen> screen, void (Screen::*action)())
{
    return [screen = std::move(screen), action](platform::Control&) {
        if (auto strong = screen.lock())
            (strong.get()->*action)();
    };
}

} // namespace accountform
