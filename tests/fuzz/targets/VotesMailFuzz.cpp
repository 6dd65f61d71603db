// What the vote and mail pages hand the app as addresses: the screen a vote
// page opens, a shared or created vote, and a mail attachment's name and
// cache path, read as the vote and mail screens read them.
#include "FuzzTarget.h"

#include <string>

#include "files/WorkFile.h"
#include "workbench/QRBH5MailViewController.h"
#include "workbench/VoteModelPages.h"

namespace {

// The text is tried bare and behind the page addresses, so short input still gets past the prefix
// to the part that reads the query.
void fuzzVotesMail(std::string_view data)
{
    const std::string text(data);
    const std::string base = "https://oa.example.com/api/web-static/voting/";
    for (const auto& url : { text, base + text, base + "sharevotingsuccess?" + text, base + "addvotingsuccess?" + text }) {
        VoteModelPages::Roles roles;
        // The lowest bit of the last byte picks the role, so the input itself reaches both: a URL
        // ending in "a" (0x61) sets it, one ending in "b" does not. The empty test guards back().
        roles.detailedPage = !url.empty() && (url.back() & 1);
        const auto step = VoteModelPages::stepFor(url, roles);
        // Read as an implication: cancel without an opening is the one combination refused.
        fuzzCheck(step.opening != VoteModelPages::Opening::None || !step.cancel, "only an opened screen cancels the load");
        fuzzCheck(step.opening == VoteModelPages::Opening::None || !step.url.empty(), "an opened screen has an address");
        if (const auto share = VoteModelPages::shareOf(url))
            fuzzCheck(!share->vote.voteId().empty() && !share->vote.voteTitle().empty(), "a shared vote has an id and a title");
        if (const auto added = VoteModelPages::addedVoteOf(url))
            fuzzCheck(!added->voteId().empty() && !added->voteTitle().empty(), "a created vote has an id and a title");
    }

    const std::string mail = "https://mail.example.com/attachDownload.do?" + text;
    const auto attachment = QRBH5MailViewController::attachmentOf(mail);
    // Two dots are refused anywhere in the name, so even "a..b" would fail.
    fuzzCheck(attachment.fileName.find_first_of("/\\") == std::string::npos
            && attachment.fileName.find("..") == std::string::npos,
        "an attachment name is a plain file name");
    fuzzCheck(attachment.extension.size() <= 10, "an extension is short");
    for (char c : attachment.extension)
        fuzzCheck((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'), "an extension is letters and digits");
    const auto file = QRBH5MailViewController::attachmentFile(mail);
    // An empty id passes, as there is no character to object to.
    fuzzCheck(file->fileId().find_first_not_of("0123456789") == std::string::npos, "the cache key is a number");
    const std::string path = file->cachePath();
    // Looks for a path part that begins with two dots; dots inside a name are left alone here.
    fuzzCheck(path.find("/..") == std::string::npos, "the cached copy stays in the cache folder");
}

[[maybe_unused]] const bool registeredVotesMail = registerFuzzTarget("votesmail", fuzzVotesMail);

} // namespace
