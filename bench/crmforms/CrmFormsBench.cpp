// The CRM's record editor at the size companies reach: a customer with 290
// custom fields (300 rows).
// (a) Opening the form from the reply's text to the first screen laid out,
//     against parsing the same text into JSON alone: goal at most 5 times,
//     and under 50 ms.
// (b) The rebuild after one inline save: under 16 ms.
// (c) One keystroke in a long-text row of that form: under 4 ms.
#include <nlohmann/json.hpp>

#include "BenchGoal.h"
#include "BenchTime.h"
#include "BenchTiming.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/forms/CrmFormSamples.h"
#include "crm/foundation/forms/GNFormTextViewCell.h"
#include "crm/foundation/views/CrmFoundationScreens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kCustomFields = 290;
constexpr int kOpenRuns = 21;

// Builds the reply once, on the first call, and hands out a reference that stays good until the
// program ends, so later runs don't pay for building it.
const std::string& replyText()
{
    static const std::string text = [] {
        Json definitions = Json::array();
        Json values = Json::array();
        // Type and value are both picked by i % 5, so this list and the switch below must stay in
        // step: i = 3 gives type 10 with the value "52", and i = 4 gives type 11 with "50,53", ids
        // found among the options 50 to 55. The 290 fields hold 58 of each type.
        const int types[] = { 1, 4, 7, 10, 11 };
        for (int i = 0; i < kCustomFields; ++i) {
            const int type = types[i % 5];
            Json d = { { "id", 1000 + i }, { "type", type }, { "name", "字段" + std::to_string(i) }, { "orderIndex", i } };
            if (type == 10 || type == 11) {
                Json items = Json::array();
                for (int o = 0; o < 6; ++o)
                    items.push_back({ { "id", 50 + o }, { "name", "选项" + std::to_string(o) } });
                d["optionList"] = { { "optionItemList", items } };
            }
            definitions.push_back(std::move(d));
            Json value;
            switch (i % 5) {
            case 0: value = "备注" + std::to_string(i) + "，一段较长的说明文字，会折成两行显示在表单里"; break;
            case 1: value = std::to_string(i) + ".5"; break;
            case 2: value = "1457312700000"; break;
            case 3: value = "52"; break;
            default: value = "50,53"; break;
            }
            values.push_back({ { "id", 1000 + i }, { "value", value } });
        }
        // customField is dumped to text inside the reply, so parsing the reply leaves it as one
        // string that needs a second parse to reach the values. Its entries match the definitions
        // by id, from 1000 to 1289.
        Json customer = { { "id", 7001 }, { "name", "华东精密制造有限公司" }, { "phone", "021-5555" },
            { "address", "上海市浦东新区张江路 1 号" }, { "operations", { "CUSTOMER_ACCESS", "CUSTOMER_EDIT" } },
            { "customFieldList", definitions },
            { "customField", Json { { "customValueItemList", values } }.dump() } };
        return Json { { "status", "0" }, { "message", "" }, { "data", customer } }.dump();
    }();
    return text;
}

struct Screen {
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<CrmCustomerFormDemoController> editor;
};

// Takes the reply's text all the way to a laid-out screen. It repeats the parse that main uses as
// the yardstick, so a ratio of 5 leaves about four parses' time for the model, the controller and
// the layout.
Screen openForm()
{
    Screen s;
    const Json reply = Json::parse(replyText());
    auto customer = std::make_shared<CrmCustomer>(reply["data"]);
    s.editor = std::make_shared<CrmCustomerFormDemoController>(customer);
    s.window->makeKeyAndVisible();
    s.window->setRootViewController(platform::NavigationController::create(s.editor));
    s.window->layoutIfNeeded();
    s.editor->view()->layoutIfNeeded();
    // A missing table is passed over here; main looks for that once, outside the timing, before it
    // uses the table.
    if (auto table = s.editor->tableView())
        table->layoutIfNeeded();
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first, so that the home and the clock outlive the windows and controllers below.
    testsupport::TempHome home;
    testsupport::VirtualClock clock;
    registerCrmFoundationScreens();
    // The form and the parse taken in turn, so that both sides of a run's
    // ratio ran under the same load of the machine.
    const BenchRatio opening = medianThreadRatio([] { benchmark::DoNotOptimize(openForm()); },
        [] { benchmark::DoNotOptimize(Json::parse(replyText())); }, kOpenRuns);
    {
        auto s = openForm();
        // The table is tested before its rows are counted. Sections 0 and 1 together must have at
        // least 7 rows, so that an empty form can't pass as a fast one.
        if (!s.editor->tableView() || s.editor->tableView()->numberOfRows(1) + s.editor->tableView()->numberOfRows(0) < 7)
            benchFailed("the customer form", "its rows did not show");
    }
    std::printf("a 300-row customer form: reply to first screen %.2f ms, parsing the reply %.2f ms (medians of %d runs); "
                "load %s\n",
        opening.workMs, opening.yardstickMs, kOpenRuns, benchLoadAverage().c_str());
    reportGoal("a 300-row customer form from the reply's text to the first screen laid out, times parsing the text",
        opening.ratio, 5, "x");
    // Both goals use the same runs: the ratio allows for a slow machine, the 50 ms don't.
    reportGoal("a 300-row customer form from the reply's text to the first screen laid out", opening.workMs, 50, "ms");

    // One form serves all the runs, so what is timed is the rebuild and its layout, not the
    // opening.
    auto s = openForm();
    const double rebuild = medianThreadMs([&] {
        s.editor->afterSaveForm(true);
        s.editor->tableView()->layoutIfNeeded();
    }, 9);
    reportGoal("the rebuild of a 300-row form after one inline save", rebuild, 16, "ms");

    // A new customer's form has its texts as long-text rows.
    const Json reply = Json::parse(replyText());
    auto loaded = std::make_shared<CrmCustomer>(reply["data"]);
    // Only the custom fields pass from loaded to fresh, not its name or phone.
    auto fresh = CrmBaseModel::initWithCustomFields<CrmCustomer>(loaded->customFields());
    Screen n;
    n.editor = std::make_shared<CrmCustomerFormDemoController>(fresh);
    n.window->makeKeyAndVisible();
    n.window->setRootViewController(platform::NavigationController::create(n.editor));
    n.window->layoutIfNeeded();
    platform::testing::ScreenDriver driver(n.window);
    driver.settle();
    auto cell = std::dynamic_pointer_cast<GNFormTextViewCell>(driver.findIf([](const platform::View& v) {
        return dynamic_cast<const GNFormTextViewCell*>(&v) != nullptr;
    }));
    if (!cell)
        benchFailed("the long-text row", "no such row on the first screen");
    cell->textView()->becomeFirstResponder();
    // Nothing removes the inserted character, so the text grows by one with each run.
    const double keystroke = medianThreadMs([&] {
        cell->textView()->insertText("字");
        n.editor->tableView()->layoutIfNeeded();
    }, 15);
    reportGoal("one keystroke in a long-text row of a 300-row form", keystroke, 4, "ms");

    // The library reads its flags only now, so they don't affect the figures above.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
