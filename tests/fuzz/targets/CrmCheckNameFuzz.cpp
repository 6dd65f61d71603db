// A customer name as the duplicate check's server sends it, its matches
// marked with "<hl>" and "</hl>": turned into the row's label markup and
// read back by the label, whatever the bytes.
#include "FuzzTarget.h"

#include <string>
#include <string_view>

#include "crm/customers/CrmCustomerCheckCell.h"
#include "platform/ui/MarkupLabel.h"

namespace {

// The name with its marks taken out left to right, as the row reads them.
std::string withoutMarks(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, 4) == "<hl>") {
            i += 4;
        } else if (text.substr(i, 5) == "</hl>") {
            i += 5;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

void fuzzCrmCheckName(std::string_view data)
{
    const std::string name(data);
    const auto shown = platform::MarkupLabel::parse(CrmCustomerCheckCell::nameMarkup(name), {});
    // The label shows the name as typed: nothing in it became markup.
    const auto expected = platform::AttributedString(withoutMarks(name)).text();
    fuzzCheck(shown.text() == expected, "the name shows as typed, without its marks");
    // Any text at all reads as markup without harm.
    (void)platform::MarkupLabel::parse(data, {});
}

[[maybe_unused]] const bool registeredCrmCheckName = registerFuzzTarget("crmcheckname", fuzzCrmCheckName);

} // namespace
