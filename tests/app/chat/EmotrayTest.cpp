#include "chat/Emotray.h"

#include <gtest/gtest.h>

#include "SDK/customViews/FaceButton.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ValueControls.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

namespace {

class EmotrayTest : public apptest::AppTest {
protected:
    // Settles the caret the keyboard places a moment after its edit.
    void settleCaret() { clock.advance(Emotray::kCaretDelay); }
    testsupport::VirtualClock clock;
};

class EmotrayRecordingDelegate : public EmotrayDelegate {
public:
    void textViewDidChange(platform::TextView& view) override { changes.push_back(view.text()); }
    void textViewDidSend() override { ++sends; }
    std::vector<std::string> changes;
    int sends = 0;
};

TEST_F(EmotrayTest, TheTableIsTheRichLabelsTableReadBackwards)
{
    const auto& map = Emotray::faceMap();
    auto labels = MZEmojiLabel::emojiDictionary();
    ASSERT_TRUE(labels);
    ASSERT_FALSE(map.empty());
    EXPECT_EQ(map.size(), labels->size());
    // Every code the keyboard types shows as its key's picture in a bubble.
    for (const auto& [picture, code] : map) {
        ASSERT_TRUE(labels->count(code)) << code;
        EXPECT_EQ(labels->at(code), picture);
        EXPECT_EQ(code.front(), '[');
        EXPECT_EQ(code.back(), ']');
    }
    // Keys in picture order, one per emoticon, numbered from 1.
    auto tray = Emotray::create(180);
    ASSERT_EQ(tray->faceButtonArr().size(), map.size());
    EXPECT_EQ(tray->faceButtonArr().front()->textValue(), Emotray::faces().front().text);
    EXPECT_EQ(tray->faceButtonArr().front()->buttonIndex(), 1);
    EXPECT_EQ(tray->backButtonArr().size(), std::size_t(Emotray::pageCount(map.size())));
}

TEST_F(EmotrayTest, FindsTheBracketedCodeAroundAPosition)
{
    struct Case {
        std::string text;
        long pos;
        Emotray::FaceRange range;
    };
    const Case cases[] = {
        { "", 0, {} },                 // no text: no last index to read
        { "", 5, {} },
        { "abc[微笑]", 6, { 3, 4 } },   // on its closing bracket
        { "abc[微笑]", 5, { 3, 4 } },   // inside
        { "abc[微笑]", 7, {} },         // after it: the delete looks from its bracket
        { "[]", 1, {} },               // empty brackets are no code
        { "ab]", 3, {} },              // a closing bracket alone
        { "[ab", 1, {} },              // an opening bracket alone
        { "[a][b]", 4, { 3, 3 } },
        { "x[微笑]y", 99, {} },         // past the end: clamped
    };
    for (const auto& c : cases)
        EXPECT_EQ(Emotray::findFaceRange(c.text, c.pos), c.range) << c.text << " @" << c.pos;
}

TEST_F(EmotrayTest, DeletesAWholeCodeOfTheTableElseOneCharacter)
{
    const std::string smile = Emotray::faces().front().text;  // "[微笑]"
    ASSERT_TRUE(Emotray::isFaceText(smile));
    struct Case {
        std::string text;
        long caret;
        std::string left;
        long newCaret;
    };
    const Case cases[] = {
        { "abc[微笑微笑微]", 10, "abc[微笑微笑微", 9 },      // seven units, not in the table: the bracket only
        { "abc" + smile, 7, "abc", 3 },                     // in the table: all of it
        { "ab" + smile + "cd", 4, "abcd", 2 },              // caret between two letters inside it
        { "abc", 0, "abc", 0 },                             // nothing before the caret
        { "", 0, "", 0 },
        { "", 3, "", 0 },                                   // a caret past an empty text
        { "a]b", 2, "ab", 1 },                              // a closing bracket alone goes alone
        { "好😀", 3, "好", 1 },                              // both halves of a character beyond the basic plane
        { "ab", 9, "a", 1 },                                // a caret past the end counts from the end
    };
    for (const auto& c : cases) {
        long caret = -7;
        EXPECT_EQ(Emotray::deleteFaceText(c.text, c.caret, caret), c.left) << c.text << " @" << c.caret;
        EXPECT_EQ(caret, c.newCaret) << c.text << " @" << c.caret;
    }
}

TEST_F(EmotrayTest, PagesOf20KeysWithTheDeleteKeyAfterTheLastEmoticon)
{
    const double w = 375, h = Emotray::kBottomStrip + 3 * Emotray::kKeySize + 40;
    struct Case {
        std::size_t faces;
        int pages;
    };
    for (const Case& c : { Case { 105, 6 }, Case { 100, 5 }, Case { 90, 5 }, Case { 1, 1 }, Case { 0, 0 } })
        EXPECT_EQ(Emotray::pageCount(c.faces), c.pages) << c.faces;

    // A full page: 3 rows of 7, the delete key in the 21st place.
    const auto first = Emotray::keyFrame(0, w, h);
    const auto seventh = Emotray::keyFrame(6, w, h);
    const auto eighth = Emotray::keyFrame(7, w, h);
    EXPECT_EQ(first.width(), 44);
    EXPECT_EQ(first.height(), 44);
    EXPECT_EQ(seventh.y(), first.y());
    EXPECT_GT(eighth.y(), first.y());
    EXPECT_EQ(eighth.x(), first.x());
    const auto fullDelete = Emotray::deleteKeyFrame(0, 105, w, h);
    EXPECT_EQ(fullDelete.x(), Emotray::keyFrame(19, w, h).x() + (Emotray::keyFrame(19, w, h).x() - Emotray::keyFrame(18, w, h).x()));
    EXPECT_EQ(fullDelete.y(), Emotray::keyFrame(19, w, h).y());
    EXPECT_LE(fullDelete.y() + 44, h - Emotray::kBottomStrip);

    // 105: the last page holds 5 emoticons and its delete key in the sixth
    // place of its first row.
    const auto lastFace = Emotray::keyFrame(104, w, h);
    EXPECT_EQ(int(lastFace.x() / w), 5);
    EXPECT_EQ(lastFace.y(), first.y());
    const auto lastDelete = Emotray::deleteKeyFrame(5, 105, w, h);
    EXPECT_EQ(lastDelete.x() - 5 * w, Emotray::keyFrame(5, w, h).x());
    EXPECT_EQ(lastDelete.y(), first.y());

    // Built: pages by the screen width, the strip's controls in place.
    std::vector<Emotray::Face> faces;
    for (int i = 1; i <= 105; ++i)
        faces.push_back({ "expression_001_smile", "[f" + std::to_string(i) + "]" });
    auto tray = Emotray::createWithFaces(faces, h);
    const double screen = platform::MainScreen::bounds().size.width;
    EXPECT_EQ(tray->faceView()->contentSize().width, 6 * screen);
    EXPECT_EQ(tray->facePageControl()->numberOfPages(), 6);
    EXPECT_EQ(tray->backButtonArr().size(), 6u);
    EXPECT_EQ(tray->backButtonArr().back()->frame().x() - 5 * screen, Emotray::keyFrame(5, screen, h).x());
    EXPECT_EQ(tray->sendButton()->frame().x(), screen - 56 - 10);
    EXPECT_EQ(tray->sendButton()->frame().width(), 56);
    EXPECT_EQ(tray->facePageControl()->frame().width(), 100);

    // Choosing a page scrolls there; coming to rest shows the page.
    tray->facePageControl()->setCurrentPage(3);
    tray->pageChange(*tray->facePageControl());
    EXPECT_EQ(tray->faceView()->contentOffset().x, 3 * screen);
    tray->faceView()->setContentOffset({ 2 * screen, 0 }, false);
    tray->scrollViewDidEndDecelerating(*tray->faceView());
    EXPECT_EQ(tray->facePageControl()->currentPage(), 2);
}

TEST_F(EmotrayTest, KeysTypeAtTheCaretBeforeTheSelectionAndDeleteWholeCodes)
{
    auto tray = Emotray::create(180);
    auto delegate = std::make_shared<EmotrayRecordingDelegate>();
    tray->setDelegate(delegate);
    auto view = std::make_shared<platform::TextView>(platform::Rect { 0, 0, 200, 30 });
    tray->setInputTextView(view);
    const auto& key = *tray->faceButtonArr().front();
    const std::string code = key.textValue();

    // A selection of "cd" stays: the code goes before it.
    view->setText("abcdef");
    view->setSelectedRange({ 2, 2 });
    tray->faceButton(key);
    EXPECT_EQ(view->text(), "ab" + code + "cdef");
    ASSERT_EQ(delegate->changes.size(), 1u);
    settleCaret();
    EXPECT_EQ(view->selectedRange(), (platform::TextRange { 6, 0 }));

    // The delete key takes the whole code before the caret, then a letter.
    tray->backFace();
    EXPECT_EQ(view->text(), "abcdef");
    settleCaret();
    EXPECT_EQ(view->selectedRange(), (platform::TextRange { 2, 0 }));
    tray->backFace();
    settleCaret();
    EXPECT_EQ(view->text(), "acdef");
    EXPECT_EQ(delegate->changes.size(), 3u);

    tray->sendText();
    EXPECT_EQ(delegate->sends, 1);

    // A text field: codes go at its end and leave from there.
    auto field = std::make_shared<platform::TextField>(platform::Rect { 0, 0, 200, 30 });
    field->setText("hi");
    auto fieldTray = Emotray::create(180);
    fieldTray->setInputTextField(field);
    fieldTray->faceButton(key);
    EXPECT_EQ(field->text(), "hi" + code);
    fieldTray->backFace();
    fieldTray->backFace();
    EXPECT_EQ(field->text(), "h");
    // Nothing attached: the keys do nothing.
    Emotray::create(180)->backFace();
}

} // namespace
