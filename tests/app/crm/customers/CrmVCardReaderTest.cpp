/*
 * Checks how vCard text becomes a contact. Each table case runs its text through
 * CrmVCardReader::contactFromVCard and hands the result to expectCard, which compares every listed
 * field, so a value that lands in a wrong field fails as surely as a missing one. A second test
 * feeds values longer than the contact's limits and checks the cut in UTF-16 units, not bytes.
 */
#include "crm/customers/CrmVCardReader.h"

#include "platform/foundation/Utf16.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

namespace {

using Phones = std::vector<std::string>;

// What a card's text gives, field by field; the fields a case leaves out
// stay empty.
struct Expected {
    std::string name {};
    std::string duty {};
    std::string organization {};
    std::string department {};
    std::string address {};
    std::string email {};
    std::string url {};
    std::string fax {};
    // Expected to end in one empty entry once a number line has been read: a single cell number
    // gives { "13800138000", "" }. A card without a number line gives an empty list.
    Phones phones {};
    std::string remark {};
    std::string zipcode {};
};

// The case name is streamed into every check because all cases share these lines, and a failure
// would otherwise not tell which card it came from.
void expectCard(const CrmContactForCheck& c, const Expected& e, const std::string& what)
{
    EXPECT_EQ(c.contactName(), e.name) << what;
    EXPECT_EQ(c.duty(), e.duty) << what;
    EXPECT_EQ(c.organization(), e.organization) << what;
    EXPECT_EQ(c.department(), e.department) << what;
    EXPECT_EQ(c.address(), e.address) << what;
    EXPECT_EQ(c.email(), e.email) << what;
    EXPECT_EQ(c.url(), e.url) << what;
    EXPECT_EQ(c.fax(), e.fax) << what;
    EXPECT_EQ(c.contactPhones(), e.phones) << what;
    EXPECT_EQ(c.remark(), e.remark) << what;
    EXPECT_EQ(c.zipcode(), e.zipcode) << what;
}

// The cases also fix which line wins. A later e-mail replaces the earlier one, but the first
// postal code found stays: 200120 is kept over 100080. Lines are skipped on the bare prefix, so
// "ENDFN;X:乙" counts as an END line and sets no name. Account lines lose their parameters and keep
// the last two parts: "X-IS-IM;CHARSET=utf-8;WORK:微信:wxm001" gives "微信:wxm001".
TEST(CrmVCardReaderTest, EachLineFillsItsField)
{
    struct Case {
        const char* name;
        std::string text;
        Expected expected;
    } cases[] = {
        { "a whole card",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN;CHARSET=utf-8:王;小明\r\nFN;CHARSET=utf-8:王小明\r\n"
            "TITLE;CHARSET=utf-8:销售经理\r\nORG;CHARSET=utf-8:艾克姆科技;华东销售部\r\n"
            "TEL;CELL;VOICE:13800138000\r\nTEL;WORK;FAX:021-55501235\r\nEMAIL;PREF;INTERNET:wxm@acme.cn\r\n"
            "URL;WORK:https://www.acme.cn/about?x=1\r\nEND:VCARD",
            { "王小明", "销售经理", "艾克姆科技", "华东销售部", "", "wxm@acme.cn", "https://www.acme.cn/about?x=1",
                "021-55501235", { "13800138000", "" }, "" } },
        { "a name line without parameters fills nothing", "FN:王小明\r\nTITLE:经理", {} },
        { "a recognised line without a colon fills nothing", "FN;CHARSET=utf-8\r\nTEL;CELL", {} },
        { "matching is case-sensitive", "fn;x:王小明\r\nTel;CELL:138", {} },
        { "the last of two e-mail lines wins", "EMAIL;A:a@x.cn\r\nEMAIL;B:b@x.cn", { .email = "b@x.cn" } },
        { "an organisation alone keeps the earlier department", "ORG;X:甲公司;一部\r\nORG;X:乙公司",
            { .organization = "乙公司", .department = "一部" } },
        { "only the second part of an organisation is its department", "ORG;X:甲;一部;二组",
            { .organization = "甲", .department = "一部" } },
        { "two addresses run together without their separators, the first postal code apart",
            "ADR;WORK:;;浦东新区;上海市;;200120;中国\r\nADR;HOME:;;海淀区;北京;; 100080 ;",
            { .address = "浦东新区上海市中国海淀区北京", .zipcode = "200120" } },
        { "a postal code of a later line when the first has none",
            "ADR;WORK:;;上海市浦东新区张江路88号;;;;\r\nADR;HOME:;;北京市海淀区;;; 100080 ;",
            { .address = "上海市浦东新区张江路88号北京市海淀区", .zipcode = "100080" } },
        { "an address written whole, without parts", "ADR;WORK:上海市浦东新区张江路88号 201203",
            { .address = "上海市浦东新区张江路88号 201203" } },
        { "numbers are trimmed, a fax anywhere in the parameters is the fax",
            "TEL;CELL: 138 0013 8000 \t\r\nTEL;TYPE=FAX,WORK:\u3000010-1\r\nTEL;WORK:010-2",
            { .fax = "010-1", .phones = { "138 0013 8000", "010-2", "" } } },
        { "the remark lines in order, joined by CRLF",
            "X-QQ;X:12345\r\nNICKNAME;X:小明\r\nX-IS-IM;CHARSET=utf-8;WORK:微信:wxm001\r\n"
            "X-IS-SNS;CHARSET=utf-8:微博:acme\r\nX-MS-IMADDRESS;WORK:Skype:wxm.acme",
            { .remark = "X-QQ:12345\r\nNICKNAME:小明\r\n微信:wxm001\r\n微博:acme\r\nSkype:wxm.acme" } },
        { "an account line with fewer than two parts left adds nothing",
            "X-IS-SNS;CHARSET=utf-8:微博\r\nX-IS-IM;WORK:CHARSET", {} },
        { "a value keeps every colon after the first", "URL;WORK:http://a.cn:8080/x", { .url = "http://a.cn:8080/x" } },
        { "lines ending at a lone LF are read as well",
            "BEGIN:VCARD\nFN;CHARSET=utf-8:李娜\nTEL;CELL:13900139000\r\nEMAIL;X:ln@x.cn\nEND:VCARD\n",
            { .name = "李娜", .email = "ln@x.cn", .phones = { "13900139000", "" } } },
        { "BEGIN and END lines are skipped whatever follows", "BEGIN;FN;X:甲\r\nENDFN;X:乙", {} },
        { "a lone CR stays inside the line", "FN;X:甲\rTITLE;X:乙", { .name = "甲\rTITLE;X:乙" } },
        { "nothing recognised", "", {} },
    };
    // One image serves every case, since the reader is only expected to hand it on with the
    // contact, whatever the text holds.
    auto image = platform::Image::solid({ 10, 10 }, platform::Color::whiteColor());
    for (const auto& c : cases) {
        const auto contact = CrmVCardReader::contactFromVCard(c.text, image);
        expectCard(*contact, c.expected, c.name);
        EXPECT_TRUE(contact->isForCheck()) << c.name;
        EXPECT_EQ(contact->cardImage(), image) << c.name;
    }
}

TEST(CrmVCardReaderTest, OversizedFieldsAreCutToTheirRowsWithoutSplittingACharacter)
{
    // 150 characters of one text unit but three UTF-8 bytes each, so a cut that counted bytes
    // would keep too few of them.
    std::string longName;
    for (int i = 0; i < 150; ++i)
        longName += "名";
    // After 499 letters the emoji takes units 500 and 501. A cut at 500 would leave half of it, so
    // the whole character goes and 499 letters remain.
    const std::string emoji = "😀";  // two text units
    // 41 digits. They are ASCII, so the byte size checked below equals the length in text units.
    std::string longPhone = "1" + std::string(40, '3');
    std::string text = "FN;X:" + longName + "\r\nTEL;CELL:" + longPhone + "\r\nADR;X:" + std::string(499, 'a') + emoji +
        "\r\nNICKNAME;X:" + std::string(2000, 'n') + "\r\nEMAIL;X:" + std::string(300, 'e');
    const auto contact = CrmVCardReader::contactFromVCard(text, nullptr);
    EXPECT_EQ(platform::utf16Length(contact->contactName()), CrmContactForCheck::kNameLimit);
    EXPECT_EQ(contact->contactPhones().at(0).size(), CrmContactForCheck::kPhoneLimit);
    EXPECT_EQ(contact->address(), std::string(499, 'a'));
    EXPECT_EQ(platform::utf16Length(contact->remark()), CrmContactForCheck::kRemarkLimit);
    EXPECT_EQ(contact->email().size(), CrmContactForCheck::kCompanyLimit);
    EXPECT_EQ(contact->cardImage(), nullptr);

    // A number that is nothing but a huge run of spaces is empty, and quick.
    const auto spaces = CrmVCardReader::contactFromVCard("TEL;CELL:" + std::string(1 << 20, ' '), nullptr);
    // The 1,048,576 spaces trim to an empty number, which still takes its place in the list ahead
    // of the closing empty entry.
    EXPECT_EQ(spaces->contactPhones(), (Phones { "", "" }));
}

} // namespace
