#pragma once
#include <string>

class MZEmojiLabel;

// What kind of link a rich label reports when one of its links is tapped.
enum class EmojiLabelLinkKind : int {
    url = 0,
    phoneNumber = 1,
    email = 2,
    // Ranges the caller marks itself; every @mention is reported this way.
    custom = 3,
    at = 4,
    poundSign = 5,
};

// Told when the user taps a link of a rich label. Screens and the app
// delegate implement it; the label keeps it as a weak reference.
class MZEmojiLabelDelegate {
public:
    virtual ~MZEmojiLabelDelegate() = default;
    virtual void mzEmojiLabelDidSelectLink(MZEmojiLabel& label, const std::string& link,
                                           EmojiLabelLinkKind kind) = 0;
};
