/*
 * Drives a collection view through data changes, interactive moves and layout passes, and checks
 * that what it shows still matches its data source. The data source names each tile by a text and
 * gives its cell that text as identifier, so the screen can be read back and compared with the
 * data directly. A test usually builds the view on screen, changes the data, tells the view of the
 * change, lets the animation settle and then compares. The data has to be changed before the batch
 * of changes ends, because the view sets the new counts against the ones it knew plus the
 * announced changes.
 */
#include "ScreenFixture.h"

#include "platform/ui/CollectionView.h"
#include "platform/ui/GestureRecognizer.h"

#include <functional>

using namespace platform;

namespace {

using Sections = std::vector<std::vector<std::string>>;

// The app grid's last tile: it never moves and nothing passes it.
constexpr const char* kMore = "更多";

// Tiles named by texts; cells carry the text as their identifier. Records
// which cells it was asked for and the moves it was told of.
class Tiles : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // The data the view is measured against, by section and then item. Tests write to it directly,
    // and the view learns of that only through the insert, delete, move or reload calls that go
    // with it.
    Sections sections;
    // One entry per request for a cell, in the order asked. build() empties it after the first
    // display, so it then names just the cells a change caused to be made.
    std::vector<std::string> asked;
    std::vector<std::pair<IndexPath, IndexPath>> moves;
    // Makes moveItem take the item out without putting it back, so the data ends one item short of
    // what the view expects after a move.
    bool dropsMovedItem = false;
    // Stands in for the delegate's say over the drop place; left empty, the proposed place is
    // taken as it is.
    std::function<IndexPath(const IndexPath&)> adjustTarget;

    // The path must name an item that exists in the sections as they are now. After a change to
    // the data, an old path gives the text of whatever has taken that place.
    const std::string& text(const IndexPath& ip) const { return sections[std::size_t(ip.section)][std::size_t(ip.item())]; }

    int numberOfSections(CollectionView&) override { return int(sections.size()); }
    int numberOfItems(CollectionView&, int s) override { return int(sections[std::size_t(s)].size()); }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, const IndexPath& ip) override
    {
        asked.push_back(text(ip));
        // The cell may have shown another item before, so its identifier has to be set anew on
        // each request.
        auto cell = c.dequeueReusableCell("tile", ip);
        cell->setAccessibilityIdentifier(text(ip));
        return cell;
    }
    bool canMoveItem(CollectionView&, const IndexPath& ip) override { return text(ip) != kMore; }
    // Takes the item out first and puts it in afterwards, so the target counts places without the
    // moved item. Moving 1 to 6 among the eight tiles leaves seven after the erase, and inserting
    // at 6 puts T1 right in front of the last tile.
    void moveItem(CollectionView&, const IndexPath& from, const IndexPath& to) override
    {
        moves.push_back({ from, to });
        auto& source = sections[std::size_t(from.section)];
        // Copied before the erase, which would otherwise destroy the text still to be inserted.
        std::string moved = source[std::size_t(from.item())];
        source.erase(source.begin() + from.item());
        if (!dropsMovedItem) {
            // Within one section this is the same vector as the source, already shortened by the
            // erase.
            auto& target = sections[std::size_t(to.section)];
            target.insert(target.begin() + to.item(), moved);
        }
    }
    IndexPath targetIndexPathForMove(CollectionView&, const IndexPath&, const IndexPath& proposed) override
    {
        // Calling an empty std::function throws, hence the test before the call.
        return adjustTarget ? adjustTarget(proposed) : proposed;
    }
};

// A data source that leaves reordering to the default answers.
class FixedTiles : public CollectionViewDataSource {
public:
    // Three items, so item 1 exists and a refusal to lift it comes from the default reordering
    // answer, not from a missing item.
    int numberOfItems(CollectionView&, int) override { return 3; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& c, const IndexPath& ip) override { return c.dequeueReusableCell("tile", ip); }
};

// Two full rows of four, with the tile that may not move at index 7. Made afresh on each call, so
// tests can also use it as the untouched original to compare with.
Sections eightTiles() { return { { "T0", "T1", "T2", "T3", "T4", "T5", "T6", kMore } }; }

} // namespace

class Collection : public ScreenFixture {
protected:
    // Four 80-point tiles a row.
    void build(Sections sections, std::shared_ptr<CollectionViewDataSource> other = nullptr)
    {
        // A new source for each call keeps the recorded requests, moves and settings of one table
        // case out of the next.
        source = std::make_shared<Tiles>();
        source->sections = std::move(sections);
        auto layout = std::make_shared<CollectionViewFlowLayout>();
        // Of the 375 points, 355 lie between the insets. Four tiles with their gaps take 4 * 80 +
        // 3 * 5 = 335 and a fifth would need 420, so a row holds four; rows start 85 apart, at 10,
        // 95, 180 and so on.
        layout->itemSize = { 80, 80 };
        layout->minimumInteritemSpacing = 5;
        layout->minimumLineSpacing = 5;
        layout->sectionInset = { 10, 10, 10, 10 };
        collection = std::make_shared<CollectionView>(Rect(0, 0, 375, 667), layout);
        collection->registerCell("tile", [] { return std::make_shared<CollectionViewCell>(); });
        collection->setDataSource(other ? other : std::shared_ptr<CollectionViewDataSource>(source));
        // The delegate is the Tiles object even when another data source supplies the items.
        collection->setDelegate(source);
        auto root = std::make_shared<ViewController>();
        root->view()->addSubview(collection);
        show(root);
        // The first display asks for cells too. Clearing after show() leaves only the later
        // requests for a test to compare.
        source->asked.clear();
    }

    // The texts the realised cells show, section by section, after checking
    // that every cell sits in its layout place, shows its selection state
    // and that no cell is left behind in the view.
    Sections shown()
    {
        // Sized by the view's own section count, so an empty section comes out as an empty list
        // and compares equal to the data.
        Sections out(std::size_t(collection->numberOfSections()));
        auto selected = collection->indexPathsForSelectedItems();
        auto visible = collection->indexPathsForVisibleItems();
        for (auto& ip : visible) {
            auto cell = collection->cellForItem(ip);
            EXPECT_EQ(cell->frame(), collection->layoutAttributesForItem(ip)->frame) << ip.description();
            EXPECT_EQ(cell->isSelected(), std::count(selected.begin(), selected.end(), ip) > 0) << ip.description();
            // The item number must equal the count of texts already gathered for its section. With
            // items 0, 1 and 3 visible, item 3 arrives when the count is 2 and is reported. This
            // needs the visible paths in ascending order and a view that shows each section from
            // its first item.
            EXPECT_EQ(ip.item(), int(out[std::size_t(ip.section)].size())) << "gap before " << ip.description();
            out[std::size_t(ip.section)].push_back(cell->accessibilityIdentifier());
        }
        // Counts the cells actually hanging in the view, whether or not the view still lists them.
        // A deleted item's cell that was never taken out makes this larger than the number of
        // visible paths. Other kinds of subview are passed over by the cast.
        auto cells = std::count_if(collection->subviews().begin(), collection->subviews().end(),
            [](auto& v) { return dynamic_cast<CollectionViewCell*>(v.get()) != nullptr; });
        EXPECT_EQ(std::size_t(cells), visible.size());
        return out;
    }

    // Looks the selected paths up in the data, so a selection that stayed at its old index after a
    // change shows up as the wrong text. The cells' own selection state is checked apart from
    // this, in shown().
    std::vector<std::string> selectedTexts()
    {
        std::vector<std::string> out;
        for (auto& ip : collection->indexPathsForSelectedItems())
            out.push_back(source->text(ip));
        return out;
    }

    void select(const IndexPath& ip)
    {
        collection->setAllowsMultipleSelection(true);
        collection->selectItem(ip, false);
    }

    // Uses the place the layout gives, not the cell's frame, so it also works for an item without
    // a cell and is not misled by a lifted cell that is away from its place.
    Point windowCenterOf(const IndexPath& ip) const
    {
        return collection->convertPointToWindow(collection->layoutAttributesForItem(ip)->frame.center());
    }

    std::shared_ptr<Tiles> source;
    std::shared_ptr<CollectionView> collection;
};

// Each case starts from A B C D and X Y with B selected, changes the data and announces the same
// change. Deletions and the start of a move are given in the old numbering, insertions and the end
// of a move in the new one. Cells of items that merely shift or move must be kept, which the list
// of requested texts shows.
TEST_F(Collection, ConsistentChangesMoveCellsAndSelectionWithTheirItems)
{
    using Change = std::function<void(Tiles&, CollectionView&)>;
    struct Case {
        const char* name;
        Change change;
        std::vector<std::string> selected;  // was B
        // An empty list means that no cell may be asked for: a move that rebuilt its cell would
        // leave that cell's text in the record.
        std::vector<std::string> asked;     // cells made anew, sorted
    };
    const std::vector<Case> cases {
        { "insert two items", [](Tiles& s, CollectionView& c) {
             // The places are those in the finished section and come in no particular order: N
             // ends at 0 and M at 5, a place that exists only once both are in, 4 + 2 = 6 items.
             s.sections[0] = { "N", "A", "B", "C", "D", "M" };
             c.insertItems({ { 0, 5 }, { 0, 0 } });
         }, { "B" }, { "M", "N" } },
        { "delete the selected item", [](Tiles& s, CollectionView& c) {
             s.sections[0] = { "A", "C", "D" };
             c.deleteItems({ { 0, 1 } });
         }, {}, {} },
        { "move within a section", [](Tiles& s, CollectionView& c) {
             s.sections[0] = { "A", "C", "D", "B" };
             c.moveItem({ 0, 1 }, { 0, 3 });
         }, { "B" }, {} },
        { "move across sections", [](Tiles& s, CollectionView& c) {
             s.sections = { { "A", "C", "D" }, { "B", "X", "Y" } };
             c.moveItem({ 0, 1 }, { 1, 0 });
         }, { "B" }, {} },
        { "delete, insert and move in one batch", [](Tiles& s, CollectionView& c) {
             // Section 0 goes from 4 to 4 - 1 + 1 - 1 = 3 items and section 1 from 2 to 3. D is
             // named by its old index 3, though A in front of it is deleted in the same batch.
             s.sections = { { "N", "B", "C" }, { "X", "Y", "D" } };
             c.performBatchUpdates([&] {
                 c.deleteItems({ { 0, 0 } });
                 c.insertItems({ { 0, 0 } });
                 c.moveItem({ 0, 3 }, { 1, 2 });
             });
         }, { "B" }, { "N" } },
        { "reload an item", [](Tiles& s, CollectionView& c) {
             // The count stays the same, so only the reload tells the view that the text behind
             // this item is new.
             s.sections[0][2] = "C2";
             c.reloadItems({ { 0, 2 } });
         }, { "B" }, { "C2" } },
        { "insert a section in front", [](Tiles& s, CollectionView& c) {
             // B moves from section 0 to section 1 without being mentioned, and its selection has
             // to follow.
             s.sections.insert(s.sections.begin(), { "P", "Q" });
             c.insertSections({ 0 });
         }, { "B" }, { "P", "Q" } },
        { "delete the selected item's section", [](Tiles& s, CollectionView& c) {
             s.sections.erase(s.sections.begin());
             c.deleteSections({ 0 });
         }, {}, {} },
        { "move a section", [](Tiles& s, CollectionView& c) {
             s.sections = { { "X", "Y" }, { "A", "B", "C", "D" } };
             c.moveSection(1, 0);
         }, { "B" }, {} },
        { "reload a section to another count", [](Tiles& s, CollectionView& c) {
             // Reloading a section accepts whatever count it now has, here 1 in place of 2, with
             // no item changes announced.
             s.sections[1] = { "Z" };
             c.reloadSections({ 1 });
         }, { "B" }, { "Z" } },
        { "nested batches check once", [](Tiles& s, CollectionView& c) {
             // X leaves from old index 0, Y slides to 0 and W comes in at 1. If the inner batch
             // were checked by itself, it would expect 2 + 1 = 3 items against the 2 in the data,
             // so the check has to wait for the outer one.
             s.sections[1] = { "Y", "W" };
             c.performBatchUpdates([&] {
                 c.deleteItems({ { 1, 0 } });
                 c.performBatchUpdates([&] { c.insertItems({ { 1, 1 } }); });
             });
         }, { "B" }, { "W" } },
        { "section and item changes mixed", [](Tiles& s, CollectionView& c) {
             // The deleted section 1 is in the old numbering. Section 0 is left with 4 + 1 = 5
             // items, E in front and B now at index 2.
             s.sections = { { "E", "A", "B", "C", "D" } };
             c.performBatchUpdates([&] {
                 c.deleteSections({ 1 });
                 c.insertItems({ { 0, 0 } });
             });
         }, { "B" }, { "E" } },
    };
    for (auto& k : cases) {
        build({ { "A", "B", "C", "D" }, { "X", "Y" } });
        select({ 0, 1 });
        k.change(*source, *collection);
        // The checks need the finished state, as shown() compares final frames and counts cells
        // left behind.
        driver.settle();
        EXPECT_EQ(collection->lastUpdateError(), "") << k.name;
        EXPECT_EQ(shown(), source->sections) << k.name;
        EXPECT_EQ(selectedTexts(), k.selected) << k.name;
        // The order in which the view asks for new cells is left open, so both lists are compared
        // sorted.
        std::sort(source->asked.begin(), source->asked.end());
        EXPECT_EQ(source->asked, k.asked) << k.name;
    }
}

// A batch that does not fit the data must be refused as a whole: the call returns false, the
// completion gets false, an error is kept, and the view shows the data as it now stands with
// nothing selected. Several cases keep the counts right on purpose, so that only the bad index or
// the clash can be the cause.
TEST_F(Collection, InconsistentBatchIsRefusedWithAClearErrorAndTheViewFollowsTheData)
{
    using Change = std::function<void(Tiles&, CollectionView&)>;
    struct Case {
        const char* name;
        Change change;
        const char* error;
    };
    const std::vector<Case> cases {
        { "item added without telling", [](Tiles& s, CollectionView& c) {
             // Deleting one of three leaves 2 items by the view's count, but the data holds 4.
             s.sections[0].push_back("D");
             c.deleteItems({ { 0, 0 } });
         }, "invalid number of items in section 0" },
        { "delete past the end", [](Tiles& s, CollectionView& c) {
             // The data does lose one item, 3 - 1 = 2, so the count agrees and only the index 40
             // is wrong. The limit in the message is the old count.
             s.sections[0].pop_back();
             c.deleteItems({ { 0, 40 } });
         }, "attempt to delete item 40 from section 0 which only contains 3 items" },
        { "insert past the end", [](Tiles& s, CollectionView& c) {
             // The count agrees here as well, 3 + 1 = 4, but place 9 lies outside the new section.
             s.sections[0].push_back("D");
             c.insertItems({ { 0, 9 } });
         }, "attempt to insert item 9 into section 0" },
        { "section count off", [](Tiles& s, CollectionView& c) {
             // A reload adds no section, so the view expects 2 while the data has 3.
             s.sections.push_back({ "Y" });
             c.reloadSections({ 0 });
         }, "invalid number of sections" },
        { "negative section", [](Tiles& s, CollectionView& c) {
             // There are 3 sections as announced, which leaves the negative index as the fault.
             s.sections.insert(s.sections.begin(), { "Y" });
             c.insertSections({ -1 });
         }, "attempt to insert section -1" },
        { "move of an item that is not there", [](Tiles&, CollectionView& c) { c.moveItem({ 0, 7 }, { 0, 0 }); },
            "invalid item move from [0,7] to [0,0]" },
        { "moved item also deleted", [](Tiles& s, CollectionView& c) {
             // The data fits the move alone, 3 - 1 = 2 and 1 + 1 = 2. The clash is that A is both
             // removed and carried over.
             s.sections = { { "B", "C" }, { "A", "X" } };
             c.performBatchUpdates([&] {
                 c.deleteItems({ { 0, 0 } });
                 c.moveItem({ 0, 0 }, { 1, 0 });
             });
         }, "attempt to move item [0,0], which is also deleted" },
        { "two items sent to one place", [](Tiles& s, CollectionView& c) {
             // The counts add up, 3 + 1 + 1 = 5 and 1 - 1 = 0, so only the shared target gives the
             // batch away.
             s.sections = { { "A", "N", "B", "C", "X" }, {} };
             c.performBatchUpdates([&] {
                 c.insertItems({ { 0, 1 } });
                 c.moveItem({ 1, 0 }, { 0, 1 });
             });
         }, "two items inserted or moved to [0,1]" },
        { "no data source answers any more", [](Tiles& s, CollectionView& c) {
             // The deletion itself names an item the view knew, but no section is left where 2 are
             // expected. The view must end up empty, as shown() then returns an empty list.
             s.sections.clear();
             c.deleteItems({ { 0, 0 } });
         }, "invalid number of sections" },
    };
    for (auto& k : cases) {
        build({ { "A", "B", "C" }, { "X" } });
        select({ 0, 1 });
        // Tells three outcomes apart: not called yet, called with false, called with true.
        std::optional<bool> finished;
        // Each change runs inside this batch, so the cases that open a batch of their own are
        // nested and the refusal surfaces at the outer call.
        bool ok = collection->performBatchUpdates([&] { k.change(*source, *collection); }, [&](bool done) { finished = done; });
        EXPECT_FALSE(finished.has_value()) << k.name;  // not before the animation's time
        driver.settle();
        EXPECT_FALSE(ok) << k.name;
        // An empty optional is not equal to false, so this also proves that the completion ran.
        EXPECT_EQ(finished, false) << k.name;
        // Looks for a part of the message, which may say more than the table lists.
        EXPECT_NE(collection->lastUpdateError().find(k.error), std::string::npos) << k.name << ": " << collection->lastUpdateError();
        EXPECT_EQ(shown(), source->sections) << k.name;
        EXPECT_TRUE(collection->indexPathsForSelectedItems().empty()) << k.name;
    }
}

TEST_F(Collection, BatchCompletionRunsAfterTheAnimationOnTheLoopClock)
{
    build({ { "A", "B" } });
    std::vector<bool> finished;
    source->sections[0].push_back("C");
    EXPECT_TRUE(collection->performBatchUpdates([&] { collection->insertItems({ { 0, 2 } }); }, [&](bool ok) { finished.push_back(ok); }));
    // Stops a hundredth of a second short of the duration, where the completion must still be
    // waiting; the next step reaches it.
    clock.advance(CollectionView::kUpdateAnimationDuration - 0.01);
    EXPECT_TRUE(finished.empty());
    clock.advance(0.01);
    // Comparing the whole list also shows that the completion ran just once.
    EXPECT_EQ(finished, std::vector<bool> { true });
    EXPECT_EQ(shown(), source->sections);
}

// A cell of the identifier's second registration, as a style change makes.
class RestyledTile : public CollectionViewCell { };

// Registering an identifier anew (a list changing its cell style after it
// was shown) drops the cells of the old registration, both those queued for
// reuse and those on screen: every cell shown afterwards is of the new kind.
TEST_F(Collection, RegisteringAnIdentifierAgainDropsTheCellsOfTheOldRegistration)
{
    build(eightTiles());
    // Kept so that the eight tiles can come back after the reload that shrinks the list to two.
    auto sections = source->sections;
    source->sections = { { "T0", "T1" } };  // six cells go to the queue, two stay on screen
    collection->reloadData();
    driver.settle();
    ASSERT_EQ(shown(), source->sections);
    // At this point cells of the first registration exist both in the queue and on screen, the two
    // groups that must not turn up again.
    collection->registerCell("tile", [] { return std::make_shared<RestyledTile>(); });
    source->sections = sections;
    collection->reloadData();
    driver.settle();
    EXPECT_EQ(shown(), source->sections);
    for (auto& cell : collection->visibleCells()) {
        EXPECT_TRUE(dynamic_cast<RestyledTile*>(cell.get())) << cell->accessibilityIdentifier();
        // The factory sets no identifier, so the new cells must get it from the view.
        EXPECT_EQ(cell->reuseIdentifier(), "tile");
    }
}

TEST_F(Collection, ChangesBeforeTheFirstLoadShowWhatTheDataSourceHolds)
{
    // Set up by hand, since build() would already show the view and so load it.
    source = std::make_shared<Tiles>();
    source->sections = { { "A" } };
    // No layout is given, yet shown() reads layout places later, so the view has to come with one
    // of its own.
    collection = std::make_shared<CollectionView>(Rect(0, 0, 375, 667), nullptr);
    collection->registerCell("tile", [] { return std::make_shared<CollectionViewCell>(); });
    collection->setDataSource(source);
    source->sections[0].push_back("B");
    // Nothing has been loaded, so there is no old count to add to. The data already holds both
    // items; adding the insertion to a count read from it would expect three and refuse the
    // change.
    collection->insertItems({ { 0, 1 } });
    EXPECT_EQ(collection->lastUpdateError(), "");
    auto root = std::make_shared<ViewController>();
    root->view()->addSubview(collection);
    show(root);
    EXPECT_EQ(shown(), source->sections);
}

// Follows a drag the whole way, from touches on the window through the long press to the single
// move reported to the data source.
TEST_F(Collection, LongPressAndDragReordersLiveAndTellsTheDataSourceOnce)
{
    build(eightTiles());
    // As the app grid: the More tile stays last.
    source->adjustTarget = [this](const IndexPath& proposed) {
        int last = int(source->sections[0].size()) - 1;
        // With eight tiles last is 7, so a proposal of 7 becomes 6 and one of 5 stays as it is.
        return proposed.item() >= last ? IndexPath { 0, last - 1 } : proposed;
    };
    // The view holds the recogniser and with it this closure; a strong pointer here would close a
    // cycle and keep the view alive.
    std::weak_ptr<CollectionView> weak = collection;
    collection->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& g) {
        auto c = weak.lock();
        Point p = g.locationInView(c.get());
        switch (g.state()) {
        case GestureState::Began:
            // A press in a gap between tiles has no item, and then nothing is lifted.
            if (auto ip = c->indexPathForItem(p))
                c->beginInteractiveMovementForItem(*ip);
            break;
        case GestureState::Changed: c->updateInteractiveMovementTargetPosition(p); break;
        case GestureState::Ended: c->endInteractiveMovement(); break;
        default: c->cancelInteractiveMovement(); break;
        }
    }));
    // Kept from before the lift, to show that the same cell is carried along and not replaced by
    // another.
    auto lifted = collection->cellForItem({ 0, 1 });
    Point overT5 = windowCenterOf({ 0, 5 });
    window->sendTouch(Touch::Phase::Began, windowCenterOf({ 0, 1 }));
    // Holding still for a second lets the long press be recognised.
    driver.wait(1);
    EXPECT_TRUE(lifted->isLifted());
    EXPECT_NE(driver.dump().find("reuse=tile lifted id=T1"), std::string::npos) << driver.dump();

    // The others make room under the finger; the data stays as it was.
    window->sendTouch(Touch::Phase::Moved, { overT5.x + 3, overT5.y });
    // The touch is 3 points off the tile's centre, so this tells a cell that follows the finger
    // from one that snaps to the place below it.
    EXPECT_EQ(lifted->center(), collection->convertPointFromWindow({ overT5.x + 3, overT5.y }));
    EXPECT_EQ(collection->cellForItem({ 0, 5 }), lifted);
    // With T1 now at place 5 the order is T0 T2 T3 T4 T5 T1 T6 and the last tile. T2 and T5 have
    // each moved one forward, while T6, beyond the target, has stayed.
    for (auto [item, text] : std::vector<std::pair<int, std::string>> { { 1, "T2" }, { 4, "T5" }, { 6, "T6" } }) {
        auto cell = collection->cellForItem({ 0, item });
        EXPECT_EQ(cell->accessibilityIdentifier(), text);
        EXPECT_EQ(cell->frame(), collection->layoutAttributesForItem({ 0, item })->frame) << text;
    }
    EXPECT_EQ(source->sections, eightTiles());

    // Over the More tile: the delegate keeps the tile in front of it.
    window->sendTouch(Touch::Phase::Moved, windowCenterOf({ 0, 7 }));
    window->sendTouch(Touch::Phase::Ended, windowCenterOf({ 0, 7 }));
    driver.settle();
    // An assertion that stops the test, because the next line reads the first entry. The drag
    // passed two targets but may report one move, from the start to the final place.
    ASSERT_EQ(source->moves.size(), 1u);
    EXPECT_EQ(source->moves[0], std::make_pair(IndexPath { 0, 1 }, IndexPath { 0, 6 }));
    EXPECT_EQ(source->sections, (Sections { { "T0", "T2", "T3", "T4", "T5", "T6", "T1", kMore } }));
    EXPECT_EQ(shown(), source->sections);
    EXPECT_FALSE(lifted->isLifted());
    EXPECT_EQ(driver.dump().find("lifted"), std::string::npos);
}

// Runs moves without touches and sets the data source's record, the view and the selection against
// each other. The finger's places are looked up in the layout as it is after the step before.
TEST_F(Collection, InteractiveMoveEndsInOneDataSourceMoveAndTheViewAgrees)
{
    using Moves = std::vector<std::pair<IndexPath, IndexPath>>;
    struct Case {
        const char* name;
        IndexPath from;
        std::vector<IndexPath> over;  // places the finger passes, as shown at the time
        bool dropsMovedItem;
        // Empty when the item is dropped where it began: nothing changed, so the data source is
        // not called.
        Moves moves;
        Sections after;
        std::vector<std::string> selected;  // the lifted item was selected
    };
    // Example: A lifted from [0,1] over [1,1] leaves B C and X A Y. In the last case B leaves
    // section 0 but never arrives in section 1, so the view finds one item too few there, reports
    // an error and gives up the selection.
    const std::vector<Case> cases {
        { "along a row", { 0, 0 }, { { 0, 1 }, { 0, 2 } }, false, { { { 0, 0 }, { 0, 2 } } }, { { "A", "C", "B" }, { "X", "Y" } }, { "B" } },
        { "into another section", { 0, 1 }, { { 1, 1 } }, false, { { { 0, 1 }, { 1, 1 } } }, { { "B", "C" }, { "X", "A", "Y" } }, { "A" } },
        { "back to where it started", { 0, 1 }, { { 0, 2 }, { 0, 1 } }, false, {}, { { "B", "A", "C" }, { "X", "Y" } }, { "A" } },
        { "data source that loses the item", { 0, 0 }, { { 1, 0 } }, true, { { { 0, 0 }, { 1, 0 } } }, { { "A", "C" }, { "X", "Y" } }, {} },
    };
    for (auto& k : cases) {
        build({ { "B", "A", "C" }, { "X", "Y" } });
        source->dropsMovedItem = k.dropsMovedItem;
        select(k.from);
        ASSERT_TRUE(collection->beginInteractiveMovementForItem(k.from)) << k.name;
        for (auto& ip : k.over)
            collection->updateInteractiveMovementTargetPosition(collection->layoutAttributesForItem(ip)->frame.center());
        EXPECT_EQ(source->sections, (Sections { { "B", "A", "C" }, { "X", "Y" } })) << k.name;  // untouched while dragging
        collection->endInteractiveMovement();
        driver.settle();
        EXPECT_EQ(source->moves, k.moves) << k.name;
        EXPECT_EQ(source->sections, k.after) << k.name;
        EXPECT_EQ(shown(), source->sections) << k.name;
        // An error is expected exactly in the case where the data source loses the item.
        EXPECT_EQ(collection->lastUpdateError().empty(), !k.dropsMovedItem) << k.name;
        EXPECT_EQ(selectedTexts(), k.selected) << k.name;
    }
}

// Until the end of the move the new order lives in the view alone, so cancelling has nothing to
// undo in the data.
TEST_F(Collection, CancelledMovePutsEverythingBackAndTellsNoOne)
{
    build(eightTiles());
    select({ 0, 2 });
    ASSERT_TRUE(collection->beginInteractiveMovementForItem({ 0, 2 }));
    collection->updateInteractiveMovementTargetPosition(collection->layoutAttributesForItem({ 0, 5 })->frame.center());
    // Compared as paths and not through selectedTexts(), because the data is still in its old
    // order and would name T5 for this place.
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath> { { 0, 5 } }));  // selection travels with the lifted item
    collection->cancelInteractiveMovement();
    driver.settle();
    EXPECT_TRUE(source->moves.empty());
    EXPECT_EQ(source->sections, eightTiles());
    EXPECT_EQ(shown(), eightTiles());
    EXPECT_EQ(selectedTexts(), std::vector<std::string> { "T2" });
    EXPECT_EQ(driver.dump().find("lifted"), std::string::npos);
}

TEST_F(Collection, ItemsThatMayNotMoveAreNotLifted)
{
    struct Case {
        const char* name;
        bool fixedDataSource;
        IndexPath item;
        bool alreadyMoving;
    };
    // Item 7 is the tile that canMoveItem refuses, item 8 is one past the last, and there is no
    // section 3. Item 2 could be lifted but for the move already begun on item 0.
    const std::vector<Case> cases {
        { "the data source says no", false, { 0, 7 }, false },
        { "a data source that does not reorder", true, { 0, 1 }, false },
        { "no such item", false, { 0, 8 }, false },
        { "no such section", false, { 3, 0 }, false },
        { "another move is running", false, { 0, 2 }, true },
    };
    for (auto& k : cases) {
        auto fixed = std::make_shared<FixedTiles>();
        build(eightTiles(), k.fixedDataSource ? fixed : nullptr);
        if (k.alreadyMoving) {
            ASSERT_TRUE(collection->beginInteractiveMovementForItem({ 0, 0 }));
        }
        EXPECT_FALSE(collection->beginInteractiveMovementForItem(k.item)) << k.name;
        // Where nothing was lifted this must do nothing. In the last case it ends the move of item
        // 0, which never left its place and so is not reported either.
        collection->endInteractiveMovement();
        driver.settle();
        EXPECT_TRUE(source->moves.empty()) << k.name;
        for (auto& cell : collection->visibleCells())
            EXPECT_FALSE(cell->isLifted()) << k.name;
    }
}

TEST_F(Collection, ItemsScrolledIntoViewDuringAMoveShowTheirOwnData)
{
    Sections tiles(1);
    for (int i = 0; i < 40; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "T%d", i);
        tiles[0].push_back(name);
    }
    build(tiles);
    auto lifted = collection->cellForItem({ 0, 0 });
    ASSERT_TRUE(collection->beginInteractiveMovementForItem({ 0, 0 }));
    // Rows are 85 apart, so the first two end at 175 and are now out of view, while item 38, in
    // the row from 775 to 855, is in view.
    collection->setContentOffset({ 0, 200 });
    collection->updateInteractiveMovementTargetPosition(collection->layoutAttributesForItem({ 0, 38 })->frame.center());
    // Back at the top the view ends at 667, above the row of item 38, so the target place is out
    // of sight while the move is still running.
    collection->setContentOffset({ 0, 0 });
    driver.settle();
    // The first rows come back one item on; the lifted cell stays with the
    // finger though its place is out of view.
    for (int item = 0; item < 8; ++item)
        EXPECT_EQ(collection->cellForItem({ 0, item })->accessibilityIdentifier(), tiles[0][std::size_t(item + 1)]);
    EXPECT_EQ(lifted->superview(), collection);
    EXPECT_TRUE(lifted->isLifted());
    // Ending the move settles the lifted cell in its place, which is out of view, so it has to
    // leave the view.
    collection->endInteractiveMovement();
    driver.settle();
    EXPECT_EQ(source->moves, (std::vector<std::pair<IndexPath, IndexPath>> { { { 0, 0 }, { 0, 38 } } }));
    // Checks just the visible items; shown() would give fewer than forty texts and could not equal
    // the data.
    for (auto& ip : collection->indexPathsForVisibleItems())
        EXPECT_EQ(collection->cellForItem(ip)->accessibilityIdentifier(), source->text(ip)) << ip.description();
    EXPECT_EQ(lifted->superview(), nullptr);  // its place is out of view
}

// A flow layout that counts how often it is prepared.
class CountingLayout : public CollectionViewFlowLayout {
public:
    int prepared = 0;
    void prepare(CollectionView& view) override
    {
        ++prepared;
        // The flow layout still has to do its work, or there would be no places for the cells.
        CollectionViewFlowLayout::prepare(view);
    }
};

// The layout pass that follows a reload finds the layout prepared for the
// view as it is and does not prepare it again; anything that may change the
// layout after the reload (an invalidation, the owner asking for a later
// pass, a new size, other insets, another reload) has it prepared once more, and the cells sit where the
// layout says.
TEST_F(Collection, AReloadIsLaidOutOnceWhileEveryLaterChangeIsLaidOutAgain)
{
    struct Case {
        const char* name;
        std::function<void(CollectionView&, CountingLayout&)> change;
        // Preparations from setLayout to the end of both passes: 1 if nothing changes in between,
        // 2 if the change calls for a new one.
        int prepares;
        double firstWidth;
    };
    const std::vector<Case> cases {
        { "nothing", [](CollectionView&, CountingLayout&) { }, 1, 80 },
        { "item size, layout invalidated",
            [](CollectionView& c, CountingLayout& l) {
                // Assigning the size does not inform the view, so the case has to invalidate the
                // layout itself.
                l.itemSize = { 100, 100 };
                c.invalidateLayout();
            },
            2, 100 },
        { "item size after the pass, layout asked",
            [this](CollectionView& c, CountingLayout& l) {
                // Runs the pass first, so the new size arrives when the view is already laid out
                // and only the request for another pass can bring it in.
                window->layoutIfNeeded();
                l.itemSize = { 100, 100 };
                c.setNeedsLayout();
            },
            2, 100 },
        { "narrower", [](CollectionView& c, CountingLayout&) { c.setFrame(Rect(0, 0, 200, 667)); }, 2, 80 },
        { "insets", [](CollectionView& c, CountingLayout&) { c.setContentInset({ 20, 0, 0, 0 }); }, 2, 80 },
        { "reloaded twice", [](CollectionView& c, CountingLayout&) { c.reloadData(); }, 2, 80 },
    };
    for (auto& test : cases) {
        // shown() has expectations of its own that do not know the case; the trace adds its name
        // to their messages.
        SCOPED_TRACE(test.name);
        build(eightTiles());
        // Replaces the layout from build(), so the count starts at zero after the first display.
        auto layout = std::make_shared<CountingLayout>();
        layout->itemSize = { 80, 80 };
        collection->setLayout(layout);
        test.change(*collection, *layout);
        window->layoutIfNeeded();
        // Nothing has changed since the pass before, so this one must not prepare the layout
        // again.
        window->layoutIfNeeded();
        EXPECT_EQ(layout->prepared, test.prepares);
        EXPECT_EQ(shown(), source->sections);
        EXPECT_EQ(collection->cellForItem({ 0, 0 })->frame().width(), test.firstWidth);
    }
}
