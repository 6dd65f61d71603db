#pragma once
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class Contact;
class MZEmojiLabel;
class QPAddressBookUser;
class QZUser;

// Mentions of people named by id in a rich label. Call after each setText.
namespace qrb {

// "@" and the name of each id become a custom link wherever they show.
void qrb_addAtScopeForUserIds(MZEmojiLabel& label, const std::vector<std::string>& userIds);

// Whatever a list of mentioned people may hold.
using MentionedPerson = std::variant<std::string, std::shared_ptr<QPAddressBookUser>, std::shared_ptr<Contact>,
                                     std::reference_wrapper<const QZUser>, std::monostate>;
// Each element's name, when there is one, as a mention; other elements and
// empty names are skipped.
void qrb_addAtScopeForAnyArray(MZEmojiLabel& label, const std::vector<MentionedPerson>& people);

} // namespace qrb
