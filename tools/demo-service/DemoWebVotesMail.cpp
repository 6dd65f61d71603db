/*
 * Renders the voting and mail pages as HTML from two JSON lists in the world's state, webVotes and
 * webMails. The seed reader fills the lists, and each request then runs its page function under
 * the state lock through withWebVotesMailState. Most pages look up an entry by the id in the query
 * and answer 404 when it is absent; addPage is the only one that changes the state. Stored text is
 * HTML-escaped where it is shown and percent-encoded where it goes into a link, so a value used
 * both ways is converted separately for each.
 */
#include "DemoWebVotesMail.h"

#include "DemoRoutes.h"
#include "DemoWorldState.h"

#include <string>
#include <string_view>

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using State = DemoWorld::State;

namespace {

constexpr const char* kVotePageStyle = R"(<meta charset="utf-8">
<style>
body { margin: 0; font: 16px "WenQuanYi Micro Hei", sans-serif; color: #333; background: #f4f5f7; }
h1 { margin: 0; padding: 16px; font-size: 19px; font-weight: normal; background: #fff; border-bottom: 1px solid #e3e5e8; }
.meta { padding: 8px 16px; font-size: 13px; color: #999; }
ul { list-style: none; margin: 0; padding: 0; }
li { background: #fff; border-bottom: 1px solid #eceef0; }
li a, li span { display: block; padding: 14px 16px; color: #333; text-decoration: none; }
.tag { float: right; font-size: 12px; padding: 2px 8px; border-radius: 10px; background: #e8f4ff; color: #2d8cf0; }
.tag.closed { background: #f0f0f0; color: #999; }
.count { float: right; color: #2d8cf0; }
.bar { height: 6px; margin: 0 16px 12px; background: #eceef0; border-radius: 3px; }
.bar div { height: 6px; background: #2d8cf0; border-radius: 3px; }
.actions { padding: 12px 16px; }
.button { display: block; margin: 10px 0; height: 44px; line-height: 44px; border-radius: 6px; background: #2d8cf0;
          color: #fff; text-align: center; text-decoration: none; }
.button.light { background: #fff; color: #2d8cf0; border: 1px solid #2d8cf0; }
.share { display: flex; gap: 8px; padding: 0 16px 16px; }
.share a { flex: 1; padding: 8px 0; text-align: center; font-size: 14px; color: #2d8cf0; background: #fff; border-radius: 6px; text-decoration: none; }
input { box-sizing: border-box; width: calc(100% - 32px); margin: 12px 16px; height: 44px; padding: 0 12px; font-size: 16px;
        border: 1px solid #d7dbe0; border-radius: 6px; }
.body { padding: 16px; background: #fff; line-height: 1.6; }
.attachment { margin: 12px 16px; padding: 12px; background: #fff; border: 1px solid #e3e5e8; border-radius: 6px; }
</style>)";

// A query value as a link carries it: everything but unreserved bytes escaped.
std::string queryEncoded(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned so that bytes above 127 give a valid index into kHex. A space, 0x20,
    // becomes "%20", and the byte 0xE6 becomes "%E6" from 14 and 6.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Shared frame for the voting and mail pages. The title is escaped here, but the body is inserted
// as markup, so callers escape the text they put in it.
FakeRestReply votePage(const std::string& title, const std::string& body, int status = 200)
{
    return FakeRestReply::text("<!DOCTYPE html>\n<html><head>" + std::string(kVotePageStyle) + "<title>" + demoworld::htmlEscaped(title)
            + "</title></head><body>" + body + "</body></html>\n",
        status, "text/html; charset=utf-8");
}

// The result points into webVotes, so it is good only under the state lock and until the list
// changes; a vote added by addPage may move the entries. With duplicate ids the first one wins.
const Json* voteById(const State& s, const std::string& id)
{
    for (const auto& vote : s.webVotes)
        if (demoworld::textOf(vote, "id") == id)
            return &vote;
    return nullptr;
}

// Computed from the voter lists on each request, so there is no stored total to keep in step.
// Lists of 3, 1 and 0 voters give 4, and an option without a list adds nothing.
std::size_t voterCount(const Json& vote)
{
    std::size_t count = 0;
    for (const auto& option : vote.value("options", Json::array()))
        count += option.value("voters", Json::array()).size();
    return count;
}

FakeRestReply listPage(const State& s, const FakeRestRequest& request)
{
    const std::string type = request.queryValue("type");
    std::string items;
    for (const auto& vote : s.webVotes) {
        const bool closed = vote.value("closed", false);
        // Type "1" leaves the open votes and "0" the closed ones; another value, or none, lists
        // both kinds. A vote without the "closed" field counts as open.
        if ((type == "1" && closed) || (type == "0" && !closed))
            continue;
        const std::string id = demoworld::textOf(vote, "id");
        items += "<li><a class=\"vote\" href=\"votingDetail.html?votingId=" + queryEncoded(id) + "\">"
            + std::string("<span class=\"tag") + (closed ? " closed\">已截止" : "\">进行中") + "</span>"
            + demoworld::htmlEscaped(demoworld::textOf(vote, "title")) + "</a></li>";
    }
    // Also reached when votes exist but the filter has dropped them.
    if (items.empty())
        items = "<li><span>暂无投票</span></li>";
    return votePage("投票", "<h1>投票</h1><ul id=\"votes\">" + items
            + "</ul><div class=\"actions\"><a class=\"button\" id=\"create\" href=\"addVoting.html\">发起投票</a></div>");
}

// Shows the options without their counts; those are on the result page it links to.
FakeRestReply detailPage(const State& s, const FakeRestRequest& request)
{
    const std::string id = request.queryValue("votingId");
    const Json* vote = voteById(s, id);
    if (!vote)
        return votePage("投票不存在", "<h1>投票不存在</h1>", 404);
    const std::string title = demoworld::textOf(*vote, "title");
    // The id is encoded once for the several links below, while the title is escaped for the
    // heading and encoded for the share links.
    const std::string encodedId = queryEncoded(id);
    std::string options;
    for (const auto& option : vote->value("options", Json::array()))
        options += "<li><span>○ " + demoworld::htmlEscaped(demoworld::textOf(option, "text")) + "</span></li>";
    std::string body = "<h1 id=\"title\">" + demoworld::htmlEscaped(title) + "</h1><p class=\"meta\">发起人 "
        + demoworld::htmlEscaped(s.nameOf(demoworld::textOf(*vote, "creator"))) + " · 截止 "
        + demoworld::htmlEscaped(demoworld::textOf(*vote, "deadline")) + " · " + std::to_string(voterCount(*vote)) + "人已投</p><ul>"
        + options + "</ul><div class=\"actions\">";
    // A closed vote loses the vote button but keeps the link to its results.
    if (!vote->value("closed", false))
        body += "<a class=\"button\" id=\"vote\" href=\"votingResult.html?votingId=" + encodedId + "&closePage=1\">投票</a>";
    body += "<a class=\"button light\" id=\"result\" href=\"votingResult.html?votingId=" + encodedId + "\">查看结果</a></div>";
    // The success addresses the app turns into sharing, one per target.
    const std::string share = "../sharevotingsuccess?a=" + encodedId + "&c=" + queryEncoded(title) + "&b=";
    // The shared prefix ends in "&b=", so each link only appends its target number: 0, 1, 2 or 4.
    // The "../" leads from the mobile folder up to web-static/voting/.
    body += "<div class=\"share\"><a id=\"share-chat\" href=\"" + share + "0\">发给同事</a><a id=\"share-post\" href=\"" + share
        + "1\">分享到动态</a><a id=\"share-announcement\" href=\"" + share + "2\">发公告</a><a id=\"share-report\" href=\"" + share
        + "4\">写汇报</a></div>";
    return votePage(title, body);
}

FakeRestReply resultPage(const State& s, const FakeRestRequest& request)
{
    const std::string id = request.queryValue("votingId");
    const Json* vote = voteById(s, id);
    if (!vote)
        return votePage("投票不存在", "<h1>投票不存在</h1>", 404);
    // Taken before the loop because each bar needs the full total for its share.
    const std::size_t total = voterCount(*vote);
    std::string rows;
    std::size_t index = 0;
    for (const auto& option : vote->value("options", Json::array())) {
        const std::size_t count = option.value("voters", Json::array()).size();
        // The test avoids dividing by zero while nobody has voted. Integer division rounds down,
        // so one of three votes gives 33, and three equal options add up to 99.
        const std::size_t percent = total ? count * 100 / total : 0;
        // The link carries the option's position, counted from 0, which resultDetailPage uses as
        // an index into the same array. Both pages have to keep the stored order of the options.
        rows += "<li><a href=\"resultDetail.html?votingId=" + queryEncoded(id) + "&option=" + std::to_string(index++)
            + "\"><span class=\"count\">" + std::to_string(count) + "票</span>" + demoworld::htmlEscaped(demoworld::textOf(option, "text"))
            + "</a><div class=\"bar\"><div style=\"width:" + std::to_string(percent) + "%\"></div></div></li>";
    }
    return votePage("投票结果", "<h1>" + demoworld::htmlEscaped(demoworld::textOf(*vote, "title")) + "</h1><p class=\"meta\">共"
            + std::to_string(total) + "人参与</p><ul id=\"results\">" + rows + "</ul>");
}

FakeRestReply resultDetailPage(const State& s, const FakeRestRequest& request)
{
    const Json* vote = voteById(s, request.queryValue("votingId"));
    // An unknown vote gives an empty array, so the index below can be worked out without touching
    // the null pointer.
    const auto options = vote ? vote->value("options", Json::array()) : Json::array();
    const std::string which = request.queryValue("option");
    // A missing option number is mapped to the size, which the range check rejects; strtoul would
    // turn the empty text into 0 and show the first option.
    const std::size_t index = which.empty() ? options.size() : std::size_t(std::strtoul(which.c_str(), nullptr, 10));
    if (!vote || index >= options.size())
        return votePage("投票不存在", "<h1>投票不存在</h1>", 404);
    std::string voters;
    // An entry that is not a string is looked up as an empty id, since get would throw on it.
    for (const auto& voter : options[index].value("voters", Json::array()))
        voters += "<li><span>" + demoworld::htmlEscaped(s.nameOf(voter.is_string() ? voter.get<std::string>() : std::string())) + "</span></li>";
    if (voters.empty())
        voters = "<li><span>还没有人选择</span></li>";
    return votePage("投票详情", "<h1>" + demoworld::htmlEscaped(demoworld::textOf(options[index], "text")) + "</h1><ul>" + voters + "</ul>");
}

// The create page: its form comes back here with a title, the vote is made
// and the page goes on to the success address the app waits for.
FakeRestReply addPage(State& s, const FakeRestRequest& request, const std::string& userId)
{
    const std::string title = request.queryValue("title");
    // Without a title nothing is stored, so a form sent with an empty title simply appears again.
    // The form uses GET because its values are read back from the query of this same address.
    if (title.empty())
        return votePage("发起投票", "<h1>发起投票</h1><form id=\"add\" action=\"addVoting.html\" method=\"get\">"
                "<input id=\"voteTitle\" name=\"title\" placeholder=\"投票主题\">"
                "<input name=\"option1\" placeholder=\"选项一\" value=\"同意\"><input name=\"option2\" placeholder=\"选项二\" value=\"不同意\">"
                "<div class=\"actions\"><button class=\"button\" id=\"save\" type=\"submit\">发布</button></div></form>");
    // The counter is raised before use and so holds the last id given out: from 20 the new vote
    // becomes "21".
    const std::string id = std::to_string(++s.nextVoteId);
    Json options = Json::array();
    // Options left empty are dropped, so a vote can end up with two, one or no options.
    for (const char* key : { "option1", "option2" })
        if (const std::string text = request.queryValue(key); !text.empty())
            options.push_back({ { "text", text }, { "voters", Json::array() } });
    // Field names match those the seed supplies, so the other pages treat a new vote like a seeded
    // one. The deadline is a fixed text, and an empty userId makes "1001" the creator.
    s.webVotes.push_back({ { "id", id }, { "title", title }, { "creator", userId.empty() ? "1001" : userId }, { "closed", false },
        { "deadline", "2026-12-31 18:00" }, { "options", options } });
    // The id consists of digits and needs no encoding, unlike the title.
    const std::string success = "../addvotingsuccess?a=" + id + "&b=" + queryEncoded(title);
    // The script moves on by itself, and the button leads to the same address. dump() adds the
    // quotes and escapes that make the address a JavaScript string literal.
    return votePage("发起投票", "<h1>已发布</h1><div class=\"actions\"><a class=\"button\" id=\"done\" href=\"" + success
            + "\">完成</a></div><script>location.href = " + Json(success).dump() + ";</script>");
}

// Like voteById, it returns a pointer into the state's list, to be used only while the lock is
// held.
const Json* mailById(const State& s, const std::string& id)
{
    for (const auto& mail : s.webMails)
        if (demoworld::textOf(mail, "id") == id)
            return &mail;
    return nullptr;
}

FakeRestReply inboxPage(const State& s)
{
    std::string items;
    // Mails appear in stored order, and the clip is added only where the mail has an "attachment"
    // field.
    for (const auto& mail : s.webMails)
        items += "<li><a class=\"mail\" href=\"read.html?id=" + queryEncoded(demoworld::textOf(mail, "id"))
            + "\"><span class=\"count\">" + demoworld::htmlEscaped(demoworld::textOf(mail, "time")) + "</span><b>"
            + demoworld::htmlEscaped(demoworld::textOf(mail, "from")) + "</b><br>" + demoworld::htmlEscaped(demoworld::textOf(mail, "subject"))
            + (mail.contains("attachment") ? " 📎" : "") + "</a></li>";
    return votePage("收件箱", "<h1>收件箱</h1><ul id=\"inbox\">" + items
            + "</ul><div class=\"actions\"><a class=\"button light\" id=\"exit\" href=\"exitweb\">退出邮箱</a></div>");
}

FakeRestReply readPage(const State& s, const FakeRestRequest& request)
{
    const Json* mail = mailById(s, request.queryValue("id"));
    if (!mail)
        return votePage("邮件不存在", "<h1>邮件不存在</h1>", 404);
    std::string body = "<h1 id=\"subject\">" + demoworld::htmlEscaped(demoworld::textOf(*mail, "subject")) + "</h1><p class=\"meta\">"
        + demoworld::htmlEscaped(demoworld::textOf(*mail, "from")) + " · " + demoworld::htmlEscaped(demoworld::textOf(*mail, "time"))
        + "</p><div class=\"body\">" + demoworld::htmlEscaped(demoworld::textOf(*mail, "body")) + "</div>";
    // The field is optional; a mail without it gets no attachment box. Of the link's parameters,
    // attachmentBytes reads emailIdentity and fid, while the name and size are only carried along.
    if (const auto attachment = mail->find("attachment"); attachment != mail->end()) {
        const std::string name = demoworld::textOf(*attachment, "fileName");
        // Each parameter followed by "&", as the mail server writes them.
        body += "<div class=\"attachment\"><a id=\"attachment\" href=\"attachDownload.do?emailIdentity="
            + queryEncoded(demoworld::textOf(*mail, "id")) + "&fid="
            + queryEncoded(demoworld::textOf(*attachment, "fid")) + "&fileName=" + queryEncoded(name)
            + "&size=" + queryEncoded(demoworld::textOf(*attachment, "size")) + "\">📎 " + demoworld::htmlEscaped(name)
            + "</a> <span class=\"meta\">" + demoworld::htmlEscaped(demoworld::textOf(*attachment, "size")) + "</span></div>";
    }
    body += "<div class=\"actions\"><a class=\"button light\" id=\"inbox\" href=\"index.html\">返回收件箱</a></div>";
    return votePage(demoworld::textOf(*mail, "subject"), body);
}

FakeRestReply attachmentBytes(const State& s, const FakeRestRequest& request)
{
    const Json* mail = mailById(s, request.queryValue("emailIdentity"));
    // With no mail the iterator is only a placeholder. The check below tests the mail first, so
    // the placeholder is neither compared nor read.
    const auto attachment = mail ? mail->find("attachment") : Json::const_iterator();
    // Both the mail id and the attachment's fid have to match, otherwise the answer is a
    // plain-text 404.
    if (!mail || attachment == mail->end() || demoworld::textOf(*attachment, "fid") != request.queryValue("fid"))
        return FakeRestReply::text("no such attachment", 404);
    // The content is made up on the spot: a PDF header line and the file name as a PDF comment.
    // Its length has nothing to do with the "size" shown on the mail page.
    return FakeRestReply::text("%PDF-1.4\n% " + demoworld::textOf(*attachment, "fileName") + "\n", 200, "application/pdf");
}

} // namespace

// Runs work while the state is locked. References or pointers taken from the state must not be
// kept after work returns.
void DemoWorld::withWebVotesMailState(const std::function<void(State&)>& work)
{
    state_->withLock([&](State& s) { work(s); });
}

// Each key is optional, and a missing one leaves its list as it was. Entries are checked before
// the list is assigned, and assigning replaces the previous list instead of adding to it.
void readWebVotesMailSeed(demoworld::Seed& seed, DemoWorld::State& state)
{
    if (seed.json.contains("webVotes")) {
        if (!seed.json["webVotes"].is_array())
            demoworld::fail("webVotes", "a list of votes is needed");
        for (const auto& vote : seed.json["webVotes"]) {
            // Only id and title are demanded here; the pages read "closed", "options" and "voters"
            // with defaults.
            demoworld::requiredText(vote, "id", "webVotes");
            demoworld::requiredText(vote, "title", "webVotes");
        }
        state.webVotes = seed.json["webVotes"];
    }
    if (seed.json.contains("webMail")) {
        if (!seed.json["webMail"].is_array())
            demoworld::fail("webMail", "a list of mails is needed");
        for (const auto& mail : seed.json["webMail"]) {
            demoworld::requiredText(mail, "id", "webMail");
            demoworld::requiredText(mail, "subject", "webMail");
        }
        state.webMails = seed.json["webMail"];
    }
}

void addWebVotesMailRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // Wraps a page function into a route handler: it takes the lock, runs the function on the
    // state and hands its reply out. The hooks and the function are captured by value because the
    // handler outlives this call.
    auto page = [service](auto answer) {
        return [service, answer](const DemoCall& c) {
            // The locked call returns nothing, so the reply is passed out through this variable;
            // the 500 would be sent only if the work did not run.
            FakeRestReply reply = FakeRestReply::text("", 500);
            service.world.withWebVotesMailState([&](State& s) { reply = answer(s, c); });
            return reply;
        };
    };
    // Each row ties an address to its page function under one common signature, so a new page
    // needs only a new row. The adding page also gets the query's "id" as the user id.
    const struct {
        const char* pattern;
        std::function<FakeRestReply(State&, const DemoCall&)> answer;
    } pages[] = {
        { "web-static/voting/mobile/votingList.html", [](State& s, const DemoCall& c) { return listPage(s, c.request); } },
        { "web-static/voting/mobile/votingDetail.html", [](State& s, const DemoCall& c) { return detailPage(s, c.request); } },
        { "web-static/voting/mobile/votingResult.html", [](State& s, const DemoCall& c) { return resultPage(s, c.request); } },
        { "web-static/voting/mobile/resultDetail.html", [](State& s, const DemoCall& c) { return resultDetailPage(s, c.request); } },
        { "web-static/voting/mobile/addVoting.html",
            [](State& s, const DemoCall& c) { return addPage(s, c.request, c.request.queryValue("id")); } },
        { "mail/index.html", [](State& s, const DemoCall&) { return inboxPage(s); } },
        { "mail/read.html", [](State& s, const DemoCall& c) { return readPage(s, c.request); } },
        { "mail/attachDownload.do", [](State& s, const DemoCall& c) { return attachmentBytes(s, c.request); } },
    };
    // Each pattern is opened and then given its answer. The wrapper copies the function, so the
    // local table may vanish afterwards.
    for (const auto& p : pages) {
        routes.open(p.pattern);
        routes.add("GET", p.pattern, page(p.answer));
    }
}
