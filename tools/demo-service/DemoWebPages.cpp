/*
 * Builds a small set of browser pages and registers them as routes. The sign-up form is the only
 * one that changes the world: its fields are decoded from the posted body, handed to signUp, and
 * answered with either a redirect to the success page or the form again with the error. The other
 * pages are constant texts whose style mark is filled in on each request. The handlers take only
 * the request, so the route wrapper unpacks it from the call.
 */
#include "DemoWebPages.h"

#include "DemoRoutes.h"
#include "DemoWorldState.h"
#include "platform/foundation/HexDigits.h"

#include "DemoWorld.h"

#include <string>
#include <string_view>
#include <utility>

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;

namespace {

constexpr const char* kPageStyle = R"(<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
body { margin: 0; font: 16px "WenQuanYi Micro Hei", sans-serif; color: #333; background: #f4f5f7; }
header { background: #2d8cf0; color: #fff; padding: 20px 16px 16px; }
header h1 { margin: 0; font-size: 22px; font-weight: normal; }
header p { margin: 6px 0 0; font-size: 14px; opacity: .85; }
main { padding: 12px 16px; }
label { display: block; margin: 14px 0 6px; font-size: 14px; color: #666; }
input { box-sizing: border-box; width: 100%; height: 44px; padding: 0 12px; font-size: 16px;
        border: 1px solid #d7dbe0; border-radius: 6px; background: #fff; }
button, .button { display: block; box-sizing: border-box; width: 100%; height: 46px; margin-top: 24px; border: 0;
        border-radius: 6px; background: #2d8cf0; color: #fff; font-size: 17px; text-align: center;
        line-height: 46px; text-decoration: none; }
.error { margin: 12px 0 0; padding: 10px 12px; border-radius: 6px; background: #fdecea; color: #c0392b; font-size: 14px; }
.note { margin-top: 16px; font-size: 13px; color: #999; text-align: center; }
section { margin: 12px 0; padding: 4px 14px; background: #fff; border-radius: 8px; }
section h2 { font-size: 16px; margin: 12px 0 6px; }
section p { font-size: 14px; line-height: 1.6; margin: 0 0 12px; color: #555; }
a { color: #2d8cf0; }
</style>)";

// One field of a form posted as application/x-www-form-urlencoded.
std::string formValue(std::string_view body, std::string_view key)
{
    std::size_t at = 0;
    // The bound includes body.size(), so a last empty piece is still looked at; the step past the
    // end then stops the loop. For "a=1&b=2" the pieces start at 0 and 4, and at becomes 8, beyond
    // the size of 7.
    while (at <= body.size()) {
        std::size_t end = body.find('&', at);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(at, end - at);
        // Only the first "=" separates name and value, so later ones stay part of the value.
        const std::size_t eq = pair.find('=');
        // Without "=" the whole piece is the name and its value is empty. Names are compared
        // undecoded, which suits the plain names of this form, and the first match wins.
        if (pair.substr(0, eq) == key) {
            std::string value;
            const std::string_view raw = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                // Decoding runs in a single pass, so a typed plus sent as "%2B" comes out as "+"
                // and is not turned into a space afterwards.
                if (raw[i] == '+') {
                    value += ' ';
                } else if (raw[i] == '%' && i + 2 < raw.size() + 0 && platform::hexDigitValue(raw[i + 1]) >= 0 && platform::hexDigitValue(raw[i + 2]) >= 0) {
                    // Two hex digits make one byte: "%41" gives 4 * 16 + 1 = 65, the letter A.
                    // UTF-8 text is rebuilt byte by byte this way. A "%" without two hex digits
                    // after it is kept as it stands.
                    value += char(platform::hexDigitValue(raw[i + 1]) * 16 + platform::hexDigitValue(raw[i + 2]));
                    // Skips the two digits; the loop's own step moves past the "%".
                    i += 2;
                } else {
                    value += raw[i];
                }
            }
            return value;
        }
        at = end + 1;
    }
    // A missing field and an empty one look the same to the caller.
    return {};
}

FakeRestReply html(std::string body, int status = 200)
{
    return FakeRestReply::text(std::move(body), status, "text/html; charset=utf-8");
}

// Called without arguments for a first visit, and with the error and the typed name and number
// after a failed post. The password is not filled in again.
std::string signUpPage(const std::string& error = {}, const std::string& fullname = {}, const std::string& mobile = {})
{
    std::string page = std::string("<!DOCTYPE html>\n<html><head>") + kPageStyle + "<title>免费试用</title></head><body>"
        "<header><h1>免费试用</h1><p>创建你的团队，马上开始协同办公</p></header><main>";
    if (!error.empty())
        page += "<p class=\"error\" id=\"error\">" + demoworld::htmlEscaped(error) + "</p>";
    // The relative action "form" resolves to h5/organizations/form both from new.html and from the
    // failed form, which is served at that address itself. The input names have to match the keys
    // the POST handler passes to formValue, and the typed values are escaped because they land
    // inside attributes.
    page += "<form id=\"signup\" action=\"form\" method=\"post\">"
            "<label for=\"fullname\">姓名</label><input id=\"fullname\" name=\"fullname\" placeholder=\"你的姓名\" value=\"" +
        demoworld::htmlEscaped(fullname) + "\">"
        "<label for=\"mobile\">手机号</label><input id=\"mobile\" name=\"mobile\" type=\"tel\" placeholder=\"11位手机号\" value=\"" +
        demoworld::htmlEscaped(mobile) + "\">"
        "<label for=\"password\">密码</label><input id=\"password\" name=\"password\" type=\"password\" placeholder=\"6-20位密码\">"
        "<button type=\"submit\" id=\"send\">注册</button></form>"
        "<p class=\"note\">注册即表示同意《服务协议》</p></main></body></html>\n";
    return page;
}

// Holds a style mark, so it has to go through styled before it is sent; the same goes for the
// constant pages below.
constexpr const char* kSignUpDonePage = R"(<!DOCTYPE html>
<html><head>%STYLE%<title>注册成功</title></head><body>
<header><h1>注册成功</h1><p>你的团队已经创建</p></header>
<main><section><p>用刚才的手机号和密码即可登录。</p></section>
<a class="button" id="enter" href="app://enterapp">进入应用</a></main></body></html>
)";

// The link to account.html is relative and depends on both help pages being served under h5/faq/.
constexpr const char* kFaqPage = R"(<!DOCTYPE html>
<html><head>%STYLE%<title>帮助</title></head><body>
<header><h1>常见问题</h1><p>使用中遇到问题？先看看这里</p></header>
<main>
<section><h2>如何修改头像？</h2><p>在“我”页面点击头像，进入个人信息后点击头像一栏。</p></section>
<section><h2>如何设置勿扰时段？</h2><p>设置 → 消息通知 → 勿扰模式。</p></section>
<section><h2>忘记密码怎么办？</h2><p>在登录页点击“忘记密码”，用手机收到的验证码重新设置。</p></section>
<section><h2>更多帮助</h2><p><a href="account.html" id="more">账号与安全</a></p></section>
</main></body></html>
)";

constexpr const char* kFaqAccountPage = R"(<!DOCTYPE html>
<html><head>%STYLE%<title>账号与安全</title></head><body>
<header><h1>账号与安全</h1></header>
<main>
<section><h2>如何更换登录手机号？</h2><p>我 → 设置 → 账号与安全 → 手机号，验证当前密码后填写新号码。</p></section>
<section><h2>可以在多个组织使用吗？</h2><p>可以。同一手机号加入的组织都会列在“切换组织”中。</p></section>
<section><p><a href="index.html">返回常见问题</a></p></section>
</main></body></html>
)";

constexpr const char* kIntroPage = R"(<!DOCTYPE html>
<html><head>%STYLE%<title>开始使用</title></head><body>
<header><h1>开始使用 Quorbel</h1><p>消息、通讯录、工作，一个应用</p></header>
<main>
<section><h2>消息</h2><p>和同事单聊、群聊，发送图片、语音和文件。</p></section>
<section><h2>通讯录</h2><p>按部门找到同事，一键拨打电话。</p></section>
<section><h2>工作</h2><p>审批、任务和日程都在这里。</p></section>
</main></body></html>
)";

// Works on a fresh copy, so the constant stays unchanged. Only the first mark is replaced, and a
// page without one comes back as it was.
std::string styled(const char* page)
{
    std::string text = page;
    const std::string mark = "%STYLE%";
    if (auto at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), kPageStyle);
    return text;
}

} // namespace

// The sign-up handler keeps a reference to world, which therefore has to outlive the returned
// pages; tellConsole is copied into it.
std::vector<DemoWebPage> demoWebPages(DemoWorld& world, std::function<void(const std::string& line)> tellConsole)
{
    std::vector<DemoWebPage> pages;
    pages.push_back({ "GET", "h5/organizations/new.html", [](const FakeRestRequest&) { return html(signUpPage()); } });
    // The form as a browser posts it: the account made, then the page that
    // leads into the app; else the form again with what was typed and why.
    pages.push_back({ "POST", "h5/organizations/form", [&world, tellConsole](const FakeRestRequest& request) {
        const std::string fullname = formValue(request.body, "fullname");
        const std::string mobile = formValue(request.body, "mobile");
        const std::string password = formValue(request.body, "password");
        std::string error;
        const auto user = world.signUp(mobile, password, fullname, error);
        // The form is shown again with status 200; a general message stands in when signUp gives
        // no reason.
        if (!user)
            return html(signUpPage(error.empty() ? "注册失败，请检查填写的内容" : error, fullname, mobile));
        // The callback is optional, and calling an empty std::function would throw.
        if (tellConsole)
            tellConsole("signed up: " + mobile + " (user " + *user + ")");
        // With 303 the browser fetches the next page by GET, so reloading that page does not post
        // the form a second time. The relative Location resolves to h5/organizations/success.html.
        FakeRestReply moved = html("", 303);
        moved.headers.push_back({ "Location", "success.html" });
        return moved;
    } });
    pages.push_back({ "GET", "h5/organizations/success.html", [](const FakeRestRequest&) { return html(styled(kSignUpDonePage)); } });
    pages.push_back({ "GET", "h5/faq/index.html", [](const FakeRestRequest&) { return html(styled(kFaqPage)); } });
    pages.push_back({ "GET", "h5/faq/account.html", [](const FakeRestRequest&) { return html(styled(kFaqAccountPage)); } });
    pages.push_back({ "GET", "h5/qrbinfo/index.html", [](const FakeRestRequest&) { return html(styled(kIntroPage)); } });
    return pages;
}

void readWebPagesSeed(demoworld::Seed&, DemoWorld::State&) { }

void addWebPageRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // The temporary vector lives until the loop ends, so each answer can be moved out of it into
    // its route. The patterns are string literals and stay valid after the vector is gone.
    for (auto& page : demoWebPages(service.world, service.tellConsole)) {
        routes.open(page.pattern);
        routes.add(page.method, page.pattern,
            [answer = std::move(page.answer)](const DemoCall& c) { return answer(c.request); });
    }
}
