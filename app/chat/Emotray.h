#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class FaceButton;
namespace platform {
class Button;
class PageControl;
class TextField;
class TextView;
}

class EmotrayDelegate {
public:
    virtual ~EmotrayDelegate() = default;
    // The keyboard changed the text view's text.
    virtual void textViewDidChange(platform::TextView&) { }
    // The send key was tapped.
    virtual void textViewDidSend() { }
};

// The emoticon keyboard shown in place of the system keyboard: pages of
// emoticon keys, each typing its code ("[微笑]") at the caret, a delete key per
// page that removes a whole code at once, and a send key. Its delete rule also
// serves the chat room's own backspace. Main thread.
class Emotray : public platform::View, public platform::ScrollViewDelegate {
public:
    // One emoticon: the picture's name and the code it types.
    struct Face {
        std::string picture;
        std::string text;
    };
    // A range of UTF-16 units; length 0 is no range.
    struct FaceRange {
        std::size_t location = 0;
        std::size_t length = 0;
        bool operator==(const FaceRange&) const = default;
    };

    static constexpr double kKeySize = 44;
    static constexpr int kColumns = 7;
    static constexpr int kRows = 3;
    static constexpr int kFacesPerPage = 20;
    static constexpr double kBottomStrip = 32;
    static constexpr double kSendWidth = 56;
    static constexpr double kSendHeight = 28;
    static constexpr double kSendInset = 10;
    static constexpr double kPageControlWidth = 100;
    static constexpr double kPageControlHeight = 20;
    // The caret is placed after the text has settled in the view.
    static constexpr double kCaretDelay = 0.01;

    // As wide as the screen; the app's emoticons.
    static std::shared_ptr<Emotray> create(double height);
    // The given emoticons, in order (a keyboard of other sizes).
    static std::shared_ptr<Emotray> createWithFaces(std::vector<Face> faces, double height);
    ~Emotray() override;

    // --- The emoticon table ---
    // Picture name → code. The rich label's table read backwards, so the
    // keyboard types exactly the codes the message bubbles show as pictures.
    // Read once, on first use, safely for concurrent first callers.
    static const std::map<std::string, std::string>& faceMap();
    // The table in key order (by picture name).
    static const std::vector<Face>& faces();
    static bool isFaceText(const std::string& text);

    // --- Text operations (positions in UTF-16 units) ---
    // The bracketed code around the position, or an empty range.
    static FaceRange findFaceRange(const std::string& text, long pos);
    // The text with the code, or else the one character, before the caret
    // removed; caret receives the new caret.
    static std::string deleteFaceText(const std::string& text, long pos, long& caret);
    static void deleteFaceWithEditField(platform::TextField& field);
    static void deleteFaceWithTextView(platform::TextView& view);

    // --- Layout (for any number of emoticons) ---
    static int pageCount(std::size_t faceCount);
    // Where the key of an emoticon goes, on a strip of pages each `width` wide.
    static platform::Rect keyFrame(std::size_t index, double width, double height);
    // Where the delete key of a page goes.
    static platform::Rect deleteKeyFrame(int page, std::size_t faceCount, double width, double height);

    // --- Attached input and delegate (the owner's, not owned) ---
    void setInputTextField(const std::shared_ptr<platform::TextField>& field) { inputTextField_ = field; }
    void setInputTextView(const std::shared_ptr<platform::TextView>& view) { inputTextView_ = view; }
    void setDelegate(std::weak_ptr<EmotrayDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- Actions ---
    void faceButton(const FaceButton& key);
    void backFace();
    void sendText();
    void pageChange(platform::PageControl& control);
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

    const std::shared_ptr<platform::ScrollView>& faceView() const { return faceView_; }
    const std::shared_ptr<platform::PageControl>& facePageControl() const { return facePageControl_; }
    const std::vector<std::shared_ptr<FaceButton>>& faceButtonArr() const { return faceButtonArr_; }
    const std::vector<std::shared_ptr<platform::Button>>& backButtonArr() const { return backButtonArr_; }
    const std::shared_ptr<platform::Button>& sendButton() const { return sendButton_; }

private:
    explicit Emotray(platform::Rect frame);
    void build(std::vector<Face> faces);
    // The text view's caret, 0.01 s later, when the text is still that long.
    static void placeCaretLater(const std::shared_ptr<platform::TextView>& view, std::size_t caret);

    std::vector<Face> faces_;
    std::shared_ptr<platform::ScrollView> faceView_;
    std::shared_ptr<platform::PageControl> facePageControl_;
    std::vector<std::shared_ptr<FaceButton>> faceButtonArr_;
    std::vector<std::shared_ptr<platform::Button>> backButtonArr_;
    std::shared_ptr<platform::Button> sendButton_;
    std::weak_ptr<platform::TextField> inputTextField_;
    std::weak_ptr<platform::TextView> inputTextView_;
    std::weak_ptr<EmotrayDelegate> delegate_;
};
