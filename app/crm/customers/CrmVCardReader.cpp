#include "crm/customers/CrmVCardReader.h"

#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

// Where an address line holds its postal code.
constexpr std::size_t kPostalCodePart = 5;

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Lines end at CRLF, and at a lone LF: some recognisers write LF alone, and
// a card split only at CRLF would then be one line, skipped whole.
std::vector<std::string_view> cardLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (true) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos) {
            lines.push_back(text);
            return lines;
        }
        auto line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(lf + 1);
    }
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find_first_of(separators);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

bool isWhiteOrNewline(UChar32 c)
{
    return u_isUWhiteSpace(c) || c == 0x85;
}

// Without white space and line breaks at either end; bytes that are no UTF-8
// stay.
std::string_view trimmed(std::string_view text)
{
    auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(text.data(), next, length, c);
        if (c < 0 || !isWhiteOrNewline(c))
            break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(text.data(), start, previous, c);
        if (c < 0 || !isWhiteOrNewline(c))
            break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// The remark line of a messenger account ("X-IS-SNS;CHARSET=utf-8:微博:acme"
// gives "微博:acme"): the line's parts at ":" and ";" without the ones that
// name the property or its parameters; the first two left, when there are two.
void addAccountLine(std::string_view line, std::initializer_list<std::string_view> dropped,
    std::vector<std::string>& remarks)
{
    std::vector<std::string_view> kept;
    for (auto part : split(line, ":;")) {
        bool drop = false;
        for (auto prefix : dropped)
            drop = drop || startsWith(part, prefix);
        if (!drop)
            kept.push_back(part);
    }
    if (kept.size() >= 2)
        remarks.push_back(std::string(kept[0]) + ":" + std::string(kept[1]));
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

} // namespace

std::shared_ptr<CrmContactForCheck> CrmVCardReader::contactFromVCard(std::string_view text,
    std::shared_ptr<platform::Image> cardImage)
{
    CrmContactForCheck::Card card;
    std::vector<std::string> phones;
    std::vector<std::string> remarks;
    std::vector<std::string> addresses;
    for (const auto line : cardLines(text)) {
        if (startsWith(line, "BEGIN") || startsWith(line, "END"))
            continue;
        if (startsWith(line, "X-IS-SNS")) {
            addAccountLine(line, { "X-IS-SNS", "CHARSET" }, remarks);
            continue;
        }
        if (startsWith(line, "X-IS-IM")) {
            addAccountLine(line, { "X-IS-IM", "CHARSET", "WORK" }, remarks);
            continue;
        }
        if (startsWith(line, "X-MS-IMADDRESS")) {
            addAccountLine(line, { "X-MS-IMADDRESS", "CHARSET", "WORK" }, remarks);
            continue;
        }
        // The rest are "NAME;PARAMETERS:value" lines; one without a colon
        // fills nothing.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const auto value = line.substr(colon + 1);
        if (startsWith(line, "N;")) {
            // The name comes from the formatted name.
        } else if (startsWith(line, "FN;")) {
            card.name = value;
        } else if (startsWith(line, "TITLE;")) {
            card.duty = value;
        } else if (startsWith(line, "ORG;")) {
            const auto parts = split(value, ";");
            card.organization = parts[0];
            if (parts.size() > 1)
                card.department = parts[1];
        } else if (startsWith(line, "ADR;")) {
            // The parts in their order: post box, extended address, street,
            // city, region, postal code, country. The postal code is the
            // card's 邮编, not a piece of the address: glued in, it would
            // run the digits into the street and leave 邮编 empty. The first
            // card line that has one gives it.
            const auto parts = split(value, ";");
            std::string address;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                if (i == kPostalCodePart) {
                    if (card.zipcode.empty())
                        card.zipcode = trimmed(parts[i]);
                    continue;
                }
                address += parts[i];
            }
            addresses.push_back(std::move(address));
        } else if (startsWith(line, "EMAIL;")) {
            card.email = value;
        } else if (startsWith(line, "URL;")) {
            card.url = value;
        } else if (startsWith(line, "X-QQ;")) {
            remarks.push_back("X-QQ:" + std::string(value));
        } else if (startsWith(line, "NICKNAME;")) {
            remarks.push_back("NICKNAME:" + std::string(value));
        } else if (startsWith(line, "TEL;")) {
            const auto number = trimmed(value);
            if (line.find("FAX") != std::string_view::npos)
                card.fax = number;
            else
                phones.emplace_back(number);
        }
    }
    card.address = joined(addresses, "");
    card.remark = joined(remarks, "\r\n");
    // The form's empty row for one more number follows the card's.
    if (!phones.empty())
        phones.emplace_back();
    card.phones = std::move(phones);
    auto contact = CrmContactForCheck::fromCard(card);
    contact->setCardImage(std::move(cardImage));
    return contact;
}
