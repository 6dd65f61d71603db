/*
 * Builds an emoticon keyboard and does the text editing behind its keys. The emoticon label's
 * table is turned once into a list sorted by picture name, and build lays that list out as pages
 * of keys in a sideways scrolling view, with a delete key on each page and a page control and send
 * button in the strip below. A tapped key puts its bracketed code into the attached text field and
 * text view, and the delete key takes a whole code out again. The inputs and the delegate are held
 * weakly, so the key, delete and send actions lock them first and skip those that are gone.
 */
#include "chat/Emotray.h"

#include <algorithm>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/FaceButton.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ValueControls.h"

namespace {

bool emotrayIsBracket(char16_t c)
{
    return c == u'[' || c == u']';
}

bool emotrayIsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A character outside the basic plane takes two UTF-16 units, the high half first and the low half
// after it; deleteFaceText needs both tests to recognise such a pair.
bool emotrayIsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// The horizontal and vertical room between keys: the page's width shared by
// the 7 columns, the height above the bottom strip by the 3 rows.
double emotrayColumnGap(double width)
{
    // Seven columns leave eight gaps, six between the keys and one at each edge, hence the plus
    // one. The floor of 0 keeps a narrow page from giving a negative gap, which would make the
    // keys overlap.
    return std::max(0.0, (width - Emotray::kColumns * Emotray::kKeySize) / (Emotray::kColumns + 1));
}

double emotrayRowGap(double height)
{
    return std::max(0.0, (height - Emotray::kBottomStrip - Emotray::kRows * Emotray::kKeySize) / (Emotray::kRows + 1));
}

// Slots run left to right, then down: with 7 columns, slot 8 is row 1, column 1. Pages lie side by
// side in the scroll view's content, so page 2 starts two widths to the right.
platform::Rect emotraySlotFrame(int page, int slot, double width, double height)
{
    const int row = slot / Emotray::kColumns;
    const int column = slot % Emotray::kColumns;
    const double dx = emotrayColumnGap(width);
    const double dy = emotrayRowGap(height);
    return { page * width + dx + column * (Emotray::kKeySize + dx), dy + row * (Emotray::kKeySize + dy), Emotray::kKeySize,
        Emotray::kKeySize };
}

} // namespace

// --- The table ---

const std::map<std::string, std::string>& Emotray::faceMap()
{
    // One table for the label and the keyboard: the label's code → picture.
    static const std::map<std::string, std::string> map = [] {
        // Turned round to picture → code. Only codes in brackets with something between them are
        // taken, because findFaceRange finds a code by its brackets. emplace keeps the first code
        // met when several share a picture, so each picture gets one key. A null table leaves the
        // map empty for the rest of the run, as it is built only once.
        std::map<std::string, std::string> byPicture;
        if (auto table = MZEmojiLabel::emojiDictionary())
            for (const auto& [code, picture] : *table)
                if (code.size() > 2 && code.front() == '[' && code.back() == ']')
                    byPicture.emplace(picture, code);
        return byPicture;
    }();
    return map;
}

const std::vector<Emotray::Face>& Emotray::faces()
{
    // The map's order carries over, so the keys appear on the keyboard sorted by picture name.
    static const std::vector<Face> list = [] {
        std::vector<Face> out;
        for (const auto& [picture, text] : faceMap())
            out.push_back({ picture, text });
        return out;
    }();
    return list;
}

bool Emotray::isFaceText(const std::string& text)
{
    static const std::set<std::string> texts = [] {
        std::set<std::string> out;
        for (const auto& face : faces())
            out.insert(face.text);
        return out;
    }();
    return texts.count(text) > 0;
}

// --- Text operations ---

Emotray::FaceRange Emotray::findFaceRange(const std::string& text, long pos)
{
    const std::u16string t = platform::toUtf16(text);
    const long size = static_cast<long>(t.size());
    if (size == 0)
        return {};
    pos = std::clamp(pos, 0L, size);
    long n = 0;
    for (long i = pos - 1; i >= 0; --i) {
        if (emotrayIsBracket(t[static_cast<std::size_t>(i)])) {
            n = i;
            break;
        }
    }
    long m = size - 1;
    for (long i = pos; i < size; ++i) {
        if (emotrayIsBracket(t[static_cast<std::size_t>(i)])) {
            m = i;
            break;
        }
    }
    // The nearest brackets must be an opening one on the left and a closing one on the right, with
    // something between. In "a[ok]b" with pos 3, n is 1 and m is 4, giving location 1 and length
    // 4. Where a search met no bracket, n or m still holds the first or last index, and this test
    // checks that unit too.
    if (n < m && t[static_cast<std::size_t>(n)] == u'[' && t[static_cast<std::size_t>(m)] == u']' && m - n > 1)
        return { static_cast<std::size_t>(n), static_cast<std::size_t>(m - n + 1) };
    return {};
}

// Deletes backwards from pos: a whole known emoticon if pos is inside or right after one,
// otherwise one character. caret receives the place where the deleted part began. At the start of
// the text nothing is deleted and caret is 0.
std::string Emotray::deleteFaceText(const std::string& text, long pos, long& caret)
{
    std::u16string t = platform::toUtf16(text);
    const long size = static_cast<long>(t.size());
    pos = std::min(pos, size);
    if (pos <= 0) {
        caret = 0;
        return text;
    }
    long b = pos - 1;
    // Right after a closing bracket the search has to start on the bracket itself, or the backward
    // look would meet it first and find no opening one. For "hi[ok]" with pos 6, b is 5, the range
    // is location 2 and length 4, and "hi" remains with the caret at 2.
    const FaceRange range = findFaceRange(text, t[static_cast<std::size_t>(b)] == u']' ? b : pos);
    if (range.length > 0 && isFaceText(platform::fromUtf16(t.substr(range.location, range.length)))) {
        t.erase(range.location, range.length);
        caret = static_cast<long>(range.location);
        return platform::fromUtf16(t);
    }
    // One character: both halves of a character outside the basic plane.
    std::size_t units = 1;
    // A lone emoji outside the basic plane with pos 2 has its low half at b = 1, so b steps back
    // to 0 and two units go. Erasing one unit would leave half a pair behind.
    if (b > 0 && emotrayIsLowSurrogate(t[static_cast<std::size_t>(b)]) && emotrayIsHighSurrogate(t[static_cast<std::size_t>(b - 1)])) {
        --b;
        units = 2;
    }
    t.erase(static_cast<std::size_t>(b), units);
    caret = b;
    return platform::fromUtf16(t);
}

// Deletes from the end of the field's text, wherever its caret is; the new caret position is not
// used.
void Emotray::deleteFaceWithEditField(platform::TextField& field)
{
    long caret = 0;
    const std::string text = field.text();
    field.setText(deleteFaceText(text, static_cast<long>(platform::utf16Length(text)), caret));
}

// Only the start of the selection counts: with characters selected, the deletion takes what stands
// before them and they stay.
void Emotray::deleteFaceWithTextView(platform::TextView& view)
{
    long caret = 0;
    const std::string text = view.text();
    view.setText(deleteFaceText(text, static_cast<long>(view.selectedRange().location), caret));
    placeCaretLater(std::static_pointer_cast<platform::TextView>(view.shared_from_this()), static_cast<std::size_t>(caret));
}

// Sets an empty selection at caret once kCaretDelay has passed. The view is held weakly so that
// the waiting call doesn't keep it alive. If the text has become shorter than caret by then, the
// selection is left alone, as the position would lie past the end.
void Emotray::placeCaretLater(const std::shared_ptr<platform::TextView>& view, std::size_t caret)
{
    std::weak_ptr<platform::TextView> weak = view;
    platform::RunLoop::main().schedule(kCaretDelay, [weak, caret] {
        auto v = weak.lock();
        if (v && platform::utf16Length(v->text()) >= caret)
            v->setSelectedRange({ caret, 0 });
    });
}

// --- Layout ---

int Emotray::pageCount(std::size_t faceCount)
{
    // Rounds up, so one face more than a full page adds a page; no faces give no pages.
    return static_cast<int>(faceCount / kFacesPerPage + (faceCount % kFacesPerPage ? 1 : 0));
}

platform::Rect Emotray::keyFrame(std::size_t index, double width, double height)
{
    return emotraySlotFrame(static_cast<int>(index / kFacesPerPage), static_cast<int>(index % kFacesPerPage), width, height);
}

platform::Rect Emotray::deleteKeyFrame(int page, std::size_t faceCount, double width, double height)
{
    // The inner min keeps the unsigned subtraction from wrapping when the page starts past the
    // last face; the result is then 0, the first slot.
    const std::size_t onPage = std::min<std::size_t>(kFacesPerPage, faceCount - std::min(faceCount, std::size_t(page) * kFacesPerPage));
    // A full page keeps the last place for it; a short last page puts it right
    // after its last emoticon.
    return emotraySlotFrame(page, static_cast<int>(onPage), width, height);
}

// --- The keyboard ---

Emotray::Emotray(platform::Rect frame)
    : platform::View(frame)
{
}

// Detaches the tray from the scroll view, which can outlive it if held elsewhere. faceView_ is
// null when build never ran.
Emotray::~Emotray()
{
    if (faceView_)
        faceView_->setDelegate(std::weak_ptr<platform::ScrollViewDelegate> {});
}

std::shared_ptr<Emotray> Emotray::create(double height)
{
    return createWithFaces(faces(), height);
}

// build runs after the shared pointer exists because it calls shared_from_this, which the
// constructor could not do. The width is the screen's at this moment, and the keys are placed for
// it once.
std::shared_ptr<Emotray> Emotray::createWithFaces(std::vector<Face> faces, double height)
{
    const double width = platform::MainScreen::bounds().size.width;
    std::shared_ptr<Emotray> tray(new Emotray({ 0, 0, width, height }));
    tray->build(std::move(faces));
    return tray;
}

void Emotray::build(std::vector<Face> faces)
{
    faces_ = std::move(faces);
    const double width = frame().size.width;
    const double height = frame().size.height;
    const int pages = pageCount(faces_.size());
    setBackgroundColor(platform::Color::rgb(247, 249, 255));
    setAccessibilityIdentifier("emotray");

    faceView_ = std::make_shared<platform::ScrollView>(platform::Rect { 0, 0, width, height - kBottomStrip });
    faceView_->setPagingEnabled(true);
    faceView_->setShowsHorizontalScrollIndicator(false);
    faceView_->setShowsVerticalScrollIndicator(false);
    // The content is exactly as high as the view, so pages move only sideways. Without faces there
    // is still one empty page's width.
    faceView_->setContentSize({ width * std::max(1, pages), height - kBottomStrip });
    faceView_->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(std::static_pointer_cast<Emotray>(shared_from_this())));
    addSubview(faceView_);

    // The handlers hold the tray weakly: the tray owns the controls and they own their handlers,
    // so a strong pointer would form a cycle and keep the tray alive.
    std::weak_ptr<Emotray> weak = std::static_pointer_cast<Emotray>(shared_from_this());
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        auto key = std::make_shared<FaceButton>(keyFrame(i, width, height));
        key->setTextValue(faces_[i].text);
        key->setButtonIndex(static_cast<std::int64_t>(i) + 1);
        // The picture names come from the emoticon table (tools/images/names/emoji.txt).
        key->setImage(bundleImage(faces_[i].picture));
        key->setAccessibilityIdentifier(faces_[i].text);
        key->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
            if (auto tray = weak.lock())
                tray->faceButton(static_cast<const FaceButton&>(sender));
        });
        faceView_->addSubview(key);
        faceButtonArr_.push_back(key);
    }
    for (int page = 0; page < pages; ++page) {
        auto back = std::make_shared<platform::Button>(deleteKeyFrame(page, faces_.size(), width, height));
        back->setImage(bundleImage("del_emoji_normal"));
        back->setImage(bundleImage("del_emoji_select"), platform::ControlState::Highlighted);
        back->setAccessibilityIdentifier("emotrayDelete");
        back->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto tray = weak.lock())
                tray->backFace();
        });
        faceView_->addSubview(back);
        backButtonArr_.push_back(back);
    }

    const double stripTop = height - kBottomStrip;
    facePageControl_ = std::make_shared<platform::PageControl>(platform::Rect {
        (width - kPageControlWidth) / 2, stripTop + (kBottomStrip - kPageControlHeight) / 2, kPageControlWidth, kPageControlHeight });
    facePageControl_->setNumberOfPages(pages);
    facePageControl_->setCurrentPage(0);
    facePageControl_->setPageIndicatorTintColor(platform::Color::rgb(191, 199, 203));
    facePageControl_->setCurrentPageIndicatorTintColor(platform::Color::rgb(108, 124, 127));
    facePageControl_->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control& sender) {
        if (auto tray = weak.lock())
            tray->pageChange(static_cast<platform::PageControl&>(sender));
    });
    addSubview(facePageControl_);

    sendButton_ = std::make_shared<platform::Button>(platform::Rect {
        width - kSendWidth - kSendInset, stripTop + (kBottomStrip - kSendHeight) / 2, kSendWidth, kSendHeight });
    sendButton_->setBackgroundImage(bundleImage("emoticon_send_bg"));
    sendButton_->setBackgroundImage(bundleImage("emoticon_send_bg_press"), platform::ControlState::Selected);
    sendButton_->setTitle("发送");
    sendButton_->setTitleColor(platform::Color::white(1));
    sendButton_->titleLabel()->setFont(platform::Font::systemFont(14));
    sendButton_->setAccessibilityIdentifier("emotraySend");
    sendButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto tray = weak.lock())
            tray->sendText();
    });
    addSubview(sendButton_);
}

// --- Actions ---

void Emotray::faceButton(const FaceButton& key)
{
    const std::string code = key.textValue();
    if (auto field = inputTextField_.lock())
        field->setText(field->text() + code);
    auto view = inputTextView_.lock();
    if (!view)
        return;
    // Typed before the selection, which stays.
    const std::string text = view->text();
    // Clamped so that a selection start past the end still splits the text validly. With "ab", the
    // caret at 1 and the code "[ok]", the text becomes "a[ok]b" and the caret goes to 1 + 4 = 5.
    const std::size_t at = std::min(view->selectedRange().location, platform::utf16Length(text));
    view->setText(platform::utf16Substr(text, 0, at) + code + platform::utf16Substr(text, at));
    if (auto d = delegate_.lock())
        d->textViewDidChange(*view);
    placeCaretLater(view, at + platform::utf16Length(code));
}

// With both inputs attached only the text field loses something, unlike faceButton, which types
// into both. For a text view the delegate is called even when there was nothing to delete.
void Emotray::backFace()
{
    if (auto field = inputTextField_.lock()) {
        deleteFaceWithEditField(*field);
        return;
    }
    auto view = inputTextView_.lock();
    if (!view)
        return;
    deleteFaceWithTextView(*view);
    if (auto d = delegate_.lock())
        d->textViewDidChange(*view);
}

void Emotray::sendText()
{
    if (auto d = delegate_.lock())
        d->textViewDidSend();
}

// Together with scrollViewDidEndDecelerating this keeps dots and pages in step: a change of the
// page control scrolls the view, and a finished swipe sets the page control.
void Emotray::pageChange(platform::PageControl& control)
{
    const double width = frame().size.width;
    faceView_->setContentOffset({ width * control.currentPage(), 0 }, true);
}

void Emotray::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    const double width = frame().size.width;
    // A zero width would divide by zero. The cast drops any fraction, relying on paging to stop at
    // whole widths: offset 640 at width 320 is page 2.
    if (width > 0)
        facePageControl_->setCurrentPage(static_cast<int>(scrollView.contentOffset().x / width));
}
