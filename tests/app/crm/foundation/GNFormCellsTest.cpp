/*
 * Runs form rows through a table controller and checks what comes out: the cell class, the row
 * height, cleaned or cut text, and the value a cell writes back. A test describes rows as
 * dictionaries in a keyed model, sets that model as the controller's form, takes the resulting
 * field and asks the controller for a cell. Cells read the model when setField is called, so
 * values are put into the model first. A second fixture shows a form screen in a window, taps rows
 * by title and looks at which screen ends up on top.
 */
#include "crm/foundation/forms/GNFormBaseCell.h"

#include "../../AppTest.h"
#include "KeyedModel.h"
#include "crm/foundation/forms/CrmFormSamples.h"
#include "crm/foundation/forms/GNFormControlCells.h"
#include "crm/foundation/forms/GNFormDatePickerCell.h"
#include "crm/foundation/forms/GNFormDefaultCell.h"
#include "crm/foundation/forms/GNFormOptionCells.h"
#include "crm/foundation/forms/GNFormTableController.h"
#include "crm/foundation/forms/GNFormTextFieldCell.h"
#include "crm/foundation/forms/GNFormTextLimit.h"
#include "crm/foundation/forms/GNFormTextViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "crm/foundation/forms/GNFormClasses.h"
#include "crm/foundation/forms/GNFormViewController.h"
#include "support/TestHome.h"

namespace {

using RowsModel = crmtest::KeyedModel;
using row = CrmFormSampleRow;

class GNFormCellsTest : public apptest::AppTest {
protected:
    // Replaces the controller's form on every call and returns the field at the given position in
    // enumeration order, or null when the index is past the end. A field from an earlier call
    // stays usable after a later one; the height test measures two fields taken this way.
    std::shared_ptr<GNFormField> fieldOf(const std::shared_ptr<RowsModel>& model, std::size_t index = 0)
    {
        controller->setForm(model);
        std::vector<std::shared_ptr<GNFormField>> all;
        // The shared pointers are copied out, so the chosen field lives on after the enumeration.
        // The block's second argument is not needed here.
        controller->enumerateFieldsWithBlock([&all](const std::shared_ptr<GNFormField>& f, const GNValue&) { all.push_back(f); });
        return index < all.size() ? all[index] : nullptr;
    }
    // GoogleTest builds a new fixture for each test, so form, table view and cell registrations
    // start from a new controller each time.
    std::shared_ptr<GNFormTableController> controller = GNFormTableController::create();
};

TEST_F(GNFormCellsTest, EachTypeAndNamedCellGetsItsCellClass)
{
    struct Case {
        GNValue row;
        const char* cell;
    };
    using V = GNValue;
    // The type decides the cell unless the row names one under "cell": type "text" alone gives
    // GNFormTextFieldCell, while "text" with GNFormStepperCell gives the stepper.
    const Case cases[] {
        { row({ { "key", V::text("a") }, { "type", V::text("text") } }), "GNFormTextFieldCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("number") } }), "GNFormTextFieldCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("unsigned") } }), "GNFormTextFieldCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("phone") } }), "GNFormTextFieldCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("longtext") } }), "GNFormTextViewCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("label2edit") } }), "GNFormLabel2EditCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("label") } }), "GNFormDefaultCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("boolean") } }), "GNFormSwitchCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("date") } }), "GNFormDatePickerCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("time") } }), "GNFormDatePickerCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("datetime") } }), "GNFormDatePickerCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("datelabel") } }), "GNFormDefaultCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("bitfield") } }), "GNFormDefaultCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("mutipleOption") }, { "options", crmSampleTexts({ "x" }) } }), "GNFormDefaultCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("text") }, { "cell", V::text("GNFormStepperCell") } }), "GNFormStepperCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("float") }, { "cell", V::text("GNFormSliderCell") } }), "GNFormSliderCell" },
        { row({ { "key", V::text("a") }, { "type", V::text("option") }, { "options", crmSampleTexts({ "x" }) },
              { "cell", V::text("GNFormOptionSegmentsCell") } }), "GNFormOptionSegmentsCell" },
    };
    for (const auto& c : cases) {
        auto field = fieldOf(std::make_shared<RowsModel>(GNValue::List { c.row }));
        ASSERT_TRUE(field);
        // The choice of class and the making of the cell are checked apart. The cell must carry
        // the class name as its reuse identifier, because that is what the test compares.
        EXPECT_EQ(controller->cellClassForField(*field), c.cell) << field->type();
        auto cell = controller->cellForField(field);
        ASSERT_TRUE(cell) << c.cell;
        EXPECT_EQ(cell->reuseIdentifier(), c.cell);
    }
    // A value-class entry picks the cell of "default" rows only.
    controller->registerCellClassForFieldClass("GNFormSwitchCell", "NSArray");
    // This row names no type, and its options leave it a "default" row, so the entry for its class
    // NSArray decides the cell.
    auto listed = fieldOf(std::make_shared<RowsModel>(GNValue::List { row({ { "key", V::text("a") },
        { "options", crmSampleTexts({ "x" }) }, { "class", V::text("NSArray") } }) }));
    EXPECT_EQ(controller->cellClassForField(*listed), "GNFormSwitchCell");
    // An unknown cell name is refused at registration, before a row could ask for it.
    EXPECT_THROW(controller->registerCellClassForFieldType("NoSuchCell", "text"), GNFormsException);
}

TEST_F(GNFormCellsTest, RowHeightsFollowTheValueTheTitleAndTitleUp)
{
    using V = GNValue;
    struct Case {
        const char* name;
        GNValue row;
        double height;
    };
    // Moving the title up adds 18 to a text row (44 to 62) and 21 to a date row (44 to 65). With
    // an empty title there is nothing to put above the value, so the text row stays at 44.
    const Case cases[] {
        { "one-line text", row({ { "key", V::text("a") }, { "title", V::text("名称") }, { "type", V::text("text") } }), 44 },
        { "one-line text, title up", row({ { "key", V::text("a") }, { "title", V::text("名称") }, { "type", V::text("text") },
              { "titleUp", V::boolean(true) } }), 62 },
        { "one-line text, title up without title", row({ { "key", V::text("a") }, { "title", V::text("") },
              { "type", V::text("text") }, { "titleUp", V::boolean(true) } }), 44 },
        { "date", row({ { "key", V::text("a") }, { "title", V::text("日期") }, { "type", V::text("date") } }), 44 },
        { "date, title up", row({ { "key", V::text("a") }, { "title", V::text("日期") }, { "type", V::text("date") },
              { "titleUp", V::boolean(true) } }), 65 },
    };
    // The table view is set before any height is asked for. Its width of 320 is also the width
    // handed to widthForField further down.
    controller->setTableView(std::make_shared<platform::TableView>(platform::Rect(0, 0, 320, 480)));
    for (const auto& c : cases) {
        auto field = fieldOf(std::make_shared<RowsModel>(GNValue::List { c.row }));
        EXPECT_EQ(controller->heightForField(field), c.height) << c.name;
    }
    // A long value grows a title-up label row; the side-by-side one too.
    auto model = std::make_shared<RowsModel>(GNValue::List {
        row({ { "key", V::text("a") }, { "title", V::text("地址") }, { "type", V::text("label") }, { "titleUp", V::boolean(true) } }),
        row({ { "key", V::text("b") }, { "title", V::text("") }, { "type", V::text("label") }, { "titleUp", V::boolean(true) } }) });
    model->values["a"] = V::text("上海市浦东新区张江高科技园区碧波路690号二号楼三层东侧三零一室");
    // Both rows hold the same long text, so the difference in their heights can come only from the
    // title.
    model->values["b"] = model->values["a"];
    auto titled = fieldOf(model, 0);
    auto untitled = fieldOf(model, 1);
    EXPECT_GT(controller->heightForField(titled), 65);
    // The title takes the same 21 here as in the date rows above, where 65 - 44 = 21, even though
    // the value now runs over several lines.
    EXPECT_EQ(controller->heightForField(titled) - controller->heightForField(untitled), 21);
    // The width left for the value text.
    EXPECT_EQ(GNFormBaseCell::widthForField(*titled, 320), 320 - 8 - 20);
    auto side = fieldOf(std::make_shared<RowsModel>(GNValue::List {
        row({ { "key", V::text("a") }, { "title", V::text("名称") }, { "type", V::text("label2edit") } }) }));
    // A title beside the value takes from its width: 233 are left here, against 292 for the
    // title-up row, so the same text wraps earlier.
    EXPECT_EQ(GNFormBaseCell::widthForField(*side, 320), 320 - 34 - 20 - 33);
}

TEST_F(GNFormCellsTest, TypedNumbersAreCleanedAsTheRowTypeKeepsThem)
{
    struct Case {
        const char* type;
        const char* typed;
        const char* kept;
    };
    // Decimal rows keep the first dot and drop later ones ("1.2.3" becomes "1.23"), drop a leading
    // dot (".5" becomes "5") and keep a trailing one, so "12." can still be continued. Integer
    // rows are read as a number: "007" gives "7", "12ab" stops at 12, empty gives "0", and a value
    // too large is held at the largest 64-bit integer. A minus sign passes in an unsigned row, and
    // text rows are left alone.
    const Case cases[] {
        { "number", "1.2.3", "1.23" }, { "number", ".", "" }, { "number", ".5", "5" }, { "number", "0.5", "0.5" },
        { "float", "12.", "12." }, { "number", "1,234.5", "1,234.5" }, { "integer", "007", "7" },
        { "integer", "12ab", "12" }, { "integer", "", "0" }, { "unsigned", "-3", "-3" }, { "text", "1.2.3", "1.2.3" },
        { "integer", "99999999999999999999", "9223372036854775807" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GNFormTextFieldCell::cleanedNumberText(c.type, c.typed), c.kept) << c.type << " " << c.typed;
}

TEST_F(GNFormCellsTest, LengthCutsNeverSplitACharacter)
{
    struct Case {
        const char* text;
        std::size_t max;
        const char* kept;
    };
    // The limit counts UTF-16 units, and a character that would cross it is dropped whole. An
    // emoji outside the basic plane takes two units, so "abcd😀" has 6 and loses the emoji at 5,
    // while "abc😀" has exactly 5 and stays. The flag takes 4 units: "ab" plus the flag fits 6 but
    // not 4. At 4 the cut in the "cafe" row would fall between the e and its accent, so both go.
    const Case cases[] {
        { "abcdef", 5, "abcde" },
        { "客户名称很长", 4, "客户名称" },
        { "abcd😀", 5, "abcd" },                 // a surrogate pair at the limit goes whole
        { "abc😀", 5, "abc😀" },
        { "ab👍🏽", 5, "ab" },                    // with its skin tone
        { "a👨‍👩‍👧", 6, "a" },              // a family joined by zero-width joiners
        { "ab🇨🇳cd", 4, "ab" },                   // a flag is two regional indicators
        { "ab🇨🇳cd", 6, "ab🇨🇳" },
        { "cafe\xcc\x81!", 4, "caf" },          // e with a combining accent
        { "short", 9, "short" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(gnCutToUtf16Length(c.text, c.max), c.kept) << c.text << " at " << c.max;
}

TEST_F(GNFormCellsTest, OptionWheelAndSegmentsShowAndWriteTheChoice)
{
    using V = GNValue;
    auto model = std::make_shared<RowsModel>(GNValue::List {
        row({ { "key", V::text("grade") }, { "type", V::text("option") }, { "cell", V::text("GNFormOptionPickerCell") }, { "options", crmSampleTexts({ "A", "B", "C" }) }, { "placeholder", V::text("无") } }),
        row({ { "key", V::text("stage") }, { "type", V::text("option") }, { "cell", V::text("GNFormOptionSegmentsCell") }, { "options", crmSampleTexts({ "初访", "意向", "签约" }) } }) });
    auto wheelField = fieldOf(model, 0);
    auto wheel = std::dynamic_pointer_cast<GNFormOptionPickerCell>(controller->cellForField(wheelField));
    ASSERT_TRUE(wheel);
    struct WheelCase {
        GNValue value;
        int row;
    };
    // The placeholder fills row 0, so an option sits one row below its own index: "C" has index 2
    // and row 3. No value selects row 0.
    for (const auto& c : { WheelCase { V(), 0 }, WheelCase { V::text("C"), 3 }, WheelCase { V::text("A"), 1 } }) {
        model->values["grade"] = c.value;
        // The field is set again after each change of the model, since that is what makes the
        // wheel take up the new value.
        wheel->setField(wheelField);
        EXPECT_EQ(wheel->pickerView()->selectedRow(0), c.row) << c.value.textForm();
    }
    EXPECT_EQ(wheel->pickerView()->numberOfRows(0), 4);
    EXPECT_EQ(wheel->pickerView()->titleFor(0, 0), "无");
    // The first argument is the row and the second the component. Row 2 is option 1, "B", and the
    // pick reaches the model and the detail label at once.
    wheel->pickerView()->pickRow(2, 0);
    EXPECT_EQ(model->values["grade"], V::text("B"));
    EXPECT_EQ(wheel->detailTextLabel()->text(), "B");
    // Picking the placeholder row stores no value rather than the placeholder's text, though the
    // label shows that text.
    wheel->pickerView()->pickRow(0, 0);
    EXPECT_TRUE(model->values["grade"].isNothing());
    EXPECT_EQ(wheel->detailTextLabel()->text(), "无");

    auto segField = fieldOf(model, 1);
    auto segments = std::dynamic_pointer_cast<GNFormOptionSegmentsCell>(controller->cellForField(segField));
    ASSERT_TRUE(segments);
    // This row has no placeholder, so segment numbers equal option indexes: the second option is
    // segment 1, and there are three segments for three options.
    model->values["stage"] = V::text("意向");
    segments->setField(segField);
    EXPECT_EQ(segments->segmentedControl()->numberOfSegments(), 3u);
    EXPECT_EQ(segments->segmentedControl()->selectedSegmentIndex(), 1);
    // The selection is moved first and valueChanged is then called by hand, because the handler
    // writes the option of the segment selected at that moment.
    segments->segmentedControl()->setSelectedSegmentIndex(2);
    segments->valueChanged();
    EXPECT_EQ(model->values["stage"], V::text("签约"));
}

TEST_F(GNFormCellsTest, DateCellModesAndItsChangeSavesOnceAtClosing)
{
    using V = GNValue;
    // The action captures this counter by reference. It is declared before the model that holds
    // the action, so it outlives it.
    int actions = 0;
    auto model = std::make_shared<RowsModel>(GNValue::List {
        row({ { "key", V::text("d") }, { "type", V::text("date") } }),
        row({ { "key", V::text("t") }, { "type", V::text("time") } }),
        row({ { "key", V::text("dt") }, { "type", V::text("datetime") },
            { "action", V::action([&actions](const GNValue&) { ++actions; }) } }) });
    // Listed in the order of the model's rows, because the loop uses one index for both.
    const platform::DatePickerMode modes[] { platform::DatePickerMode::Date, platform::DatePickerMode::Time,
        platform::DatePickerMode::DateAndTime };
    for (std::size_t i = 0; i < 3; ++i) {
        auto f = fieldOf(model, i);
        auto cell = std::dynamic_pointer_cast<GNFormDatePickerCell>(controller->cellForField(f));
        ASSERT_TRUE(cell);
        cell->setField(f);
        EXPECT_EQ(cell->datePicker()->mode(), modes[i]);
    }
    auto f = fieldOf(model, 2);
    auto cell = std::dynamic_pointer_cast<GNFormDatePickerCell>(controller->cellForField(f));
    cell->setField(f);
    cell->datePicker()->pick(1457312700);  // 2016-3-7 09:05 in Shanghai
    // The picked date is already in the model while the cell still reports an unsaved change.
    // Closing the cell is what runs the row's action and clears that mark.
    EXPECT_TRUE(cell->valueChanged());
    EXPECT_TRUE(model->values["dt"].isDate());
    cell->resignFirstResponder();
    // The second closing finds no pending change, so the count must stay at 1.
    cell->resignFirstResponder();
    EXPECT_EQ(actions, 1) << "the change is handed on once, not at every later closing";
    EXPECT_FALSE(cell->valueChanged());
}

// A record class derived from another, and a screen made for one row.
class RowTestBaseRecord : public crmtest::KeyedModel {
public:
    static const GNFieldTable& baseTable()
    {
        // A function-local static gives the table one lasting address, which the derived table
        // keeps as its parent. The null parent ends the chain of ancestors.
        static const GNFieldTable table("RowTestBaseRecord", nullptr);
        return table;
    }
    const GNFieldTable& fieldTable() const override { return baseTable(); }
};
// In C++ this class derives straight from KeyedModel. It counts as a descendant of
// RowTestBaseRecord only through the parent passed to its field table, and that is the link the
// lookups by class must follow.
class RowTestRecord : public crmtest::KeyedModel {
public:
    const GNFieldTable& fieldTable() const override
    {
        static const GNFieldTable table("RowTestRecord", &RowTestBaseRecord::baseTable());
        return table;
    }
};
// Implementing GNFormFieldViewController is what lets this screen be registered for rows and be
// handed the tapped row's field, which the tests then read back.
class RowTestScreen : public platform::ViewController, public GNFormFieldViewController {
public:
    const std::shared_ptr<GNFormField>& field() const override { return field_; }
    void setField(std::shared_ptr<GNFormField> field) override { field_ = std::move(field); }

private:
    std::shared_ptr<GNFormField> field_;
};

// Puts a form screen on a navigation stack in a visible window, so rows can be opened by real
// taps. The host has a form controller of its own, apart from the inherited one.
class GNFormScreensTest : public GNFormCellsTest {
protected:
    void SetUp() override
    {
        // The rows below name this class as text, so a factory has to be registered under that
        // name before the form is read.
        GNFormClasses::registerFormClass("RowTestRecord", [] { return std::make_shared<RowTestRecord>(); });
        GNFormScreens::registerScreen("RowTestScreen",
            [](const std::shared_ptr<GNFormField>&) { return std::make_shared<RowTestScreen>(); });
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // The host is pushed without animation and the driver settles, so the screen is in place
        // before a test taps anything.
        navigation->pushViewController(host, false);
        driver.settle();
    }
    // Registration goes through a static call and outlasts the fixture, so the factory is replaced
    // with null after each test.
    void TearDown() override { GNFormScreens::registerScreen("RowTestScreen", nullptr); }
    // Shows the rows on the host screen and taps the one titled so; the
    // screen on top afterwards.
    std::shared_ptr<platform::ViewController> tapRow(const std::shared_ptr<RowsModel>& model, const std::string& title)
    {
        // An earlier tap may have left another screen on top, so the stack first goes back to the
        // host.
        navigation->popToViewController(host.get(), false);
        host->formController()->setForm(model);
        host->formController()->reloadData();
        // The reloaded rows must be laid out before the driver can find a title on screen.
        driver.settle();
        // Null means that no row with this title could be tapped. A row that was tapped but opened
        // nothing gives back the host instead.
        if (!driver.tap(title))
            return nullptr;
        driver.settle();
        return navigation->topViewController();
    }

    // Members are built in the order they are declared, so the clock exists before the host,
    // window and driver and is destroyed after them.
    testsupport::VirtualClock clock;
    std::shared_ptr<GNFormViewController> host = GNFormViewController::create();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation
        = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    // Built from the window, so it must stay declared below it.
    platform::testing::ScreenDriver driver { window };
};

TEST_F(GNFormScreensTest, ARowWithoutAScreenOpensTheOneRegisteredForItsClassAncestorOrType)
{
    using V = GNValue;
    auto model = [] {
        return std::make_shared<RowsModel>(GNValue::List {
            row({ { "key", V::text("owner") }, { "title", V::text("负责人") }, { "class", V::text("RowTestRecord") } }),
            row({ { "key", V::text("grade") }, { "title", V::text("级别") }, { "options", crmSampleTexts({ "A", "B" }) } }) });
    };
    auto screens = host->formController();
    // Nothing registered: the form screen.
    auto opened = tapRow(model(), "负责人");
    ASSERT_TRUE(opened);
    EXPECT_TRUE(std::dynamic_pointer_cast<GNFormViewController>(opened) && !std::dynamic_pointer_cast<RowTestScreen>(opened));

    // Registered for the record's base class: a derived record opens it,
    // given its row; the option row keeps the form screen.
    screens->registerViewControllerClassForFieldClass("RowTestScreen", "RowTestBaseRecord");
    // The row's class is RowTestRecord, while the entry is for RowTestBaseRecord, so it is found
    // one step up the chain of table parents.
    opened = tapRow(model(), "负责人");
    auto rowScreen = std::dynamic_pointer_cast<RowTestScreen>(opened);
    ASSERT_TRUE(rowScreen);
    ASSERT_TRUE(rowScreen->field());
    EXPECT_EQ(rowScreen->field()->key(), "owner");
    EXPECT_EQ(rowScreen->title(), "负责人");
    opened = tapRow(model(), "级别");
    ASSERT_TRUE(opened);
    EXPECT_TRUE(std::dynamic_pointer_cast<GNFormViewController>(opened) && !std::dynamic_pointer_cast<RowTestScreen>(opened));

    // The default entry replaced: every row without its own screen.
    screens->registerDefaultViewControllerClass("RowTestScreen");
    // The option row has no screen and no matching class entry, so it falls through to the default
    // one.
    EXPECT_TRUE(std::dynamic_pointer_cast<RowTestScreen>(tapRow(model(), "级别")));

    // The cell tables look up ancestors in the same way.
    auto field = fieldOf(model(), 0);
    // This is the inherited controller, not the host's, so the screen registrations above play no
    // part in these cell checks.
    controller->registerCellClassForFieldClass("GNFormSwitchCell", "RowTestBaseRecord");
    EXPECT_EQ(controller->cellClassForField(*field), "GNFormSwitchCell");
    controller->registerCellClassForFieldClass("GNFormSliderCell", "NSArray");
    // NSMutableArray has no entry of its own here; it finds the one for NSArray, its superclass.
    auto list = fieldOf(std::make_shared<RowsModel>(GNValue::List { row({ { "key", V::text("a") },
        { "options", crmSampleTexts({ "x" }) }, { "class", V::text("NSMutableArray") } }) }));
    EXPECT_EQ(controller->cellClassForField(*list), "GNFormSliderCell");

    // Only screens made for a row may be registered.
    EXPECT_THROW(screens->registerViewControllerClassForFieldType("QZWebViewController", "text"), GNFormsException);
    // The default entry is checked like the others: a cell class is no screen for a row and is
    // refused with an exception.
    EXPECT_THROW(screens->registerDefaultViewControllerClass("GNFormDefaultCell"), GNFormsException);
}

TEST_F(GNFormScreensTest, ARowWithASegueShowsItsArrowAndOpensTheScreenItNames)
{
    using V = GNValue;
    // The first segue names a registered screen, the second a name without a factory. For the
    // second row tapRow must return the host, which shows that the row was tapped and the stack
    // did not change.
    auto model = std::make_shared<RowsModel>(GNValue::List {
        row({ { "key", V::text("owner") }, { "title", V::text("负责人") }, { "segue", V::text("RowTestScreen") } }),
        row({ { "key", V::text("nowhere") }, { "title", V::text("无处") }, { "segue", V::text("NoSuchScreen") } }) });
    auto opened = tapRow(model, "负责人");
    auto rowScreen = std::dynamic_pointer_cast<RowTestScreen>(opened);
    ASSERT_TRUE(rowScreen);
    EXPECT_EQ(rowScreen->field()->key(), "owner");
    EXPECT_EQ(rowScreen->title(), "负责人");
    navigation->popToViewController(host.get(), false);
    driver.settle();
    // Section 0, row 0 is the owner row. The cell is asked for after returning to the host and
    // settling, when the table shows its rows again.
    auto cell = std::dynamic_pointer_cast<GNFormBaseCell>(host->tableView()->cellForRow({ 0, 0 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->accessoryType(), platform::TableViewCellAccessoryType::DisclosureIndicator);

    // A segue to a screen nobody registered opens nothing.
    EXPECT_EQ(tapRow(model, "无处"), host);
}

} // namespace
