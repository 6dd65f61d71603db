/*
 * Serves one constant HTML page that exercises the app's script bridge. In the page, callApp packs
 * a function name and a nested JSON string of arguments into a bridge-js address and navigates to
 * it. The arguments name show as the callback, and show adds one line to the answer list: the
 * result for status 0, otherwise the status and the message.
 */
#include "DemoWebApps.h"

#include "DemoRoutes.h"

using testsupport::FakeRestReply;

namespace {

// Each button sends one bridge call; the container's answer lands in the
// page's list, so whoever tries the app sees what came back. The header
// leaves room on its left for the container's back button.
constexpr const char* kWebAppPage = R"page(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>演示应用</title>
<style>
body { margin: 0; font: 16px "WenQuanYi Micro Hei", sans-serif; color: #333; background: #f4f5f7; }
header { background: #6ace81; color: #fff; padding: 20px 16px 16px 60px; }
header h1 { margin: 0; font-size: 22px; font-weight: normal; }
header p { margin: 6px 0 0; font-size: 14px; opacity: .9; }
main { padding: 4px 16px; }
button, a.button { display: block; box-sizing: border-box; width: 100%; height: 44px; margin-top: 12px; border: 0;
    border-radius: 6px; background: #fff; color: #333; font-size: 16px; line-height: 44px; text-align: center;
    text-decoration: none; box-shadow: 0 1px 2px rgba(0,0,0,.08); }
a.exit { color: #c0392b; }
h2 { font-size: 14px; color: #999; font-weight: normal; margin: 20px 0 6px; }
ol { margin: 0; padding-left: 20px; font-size: 14px; color: #555; }
</style>
<script>
function show(status, result, message) {
  var li = document.createElement('li');
  li.textContent = status == 0 ? '成功：' + result : '失败（' + status + '）：' + message;
  document.getElementById('answers').appendChild(li);
  return 1;
}
function callApp(name) {
  location.href = 'bridge-js://invoke?' + encodeURIComponent(JSON.stringify({
    functionname: name, args: JSON.stringify({ callbackFunction: 'show' }) }));
}
</script></head>
<body><header><h1>演示应用</h1><p>这个页面通过脚本桥与应用对话</p></header>
<main>
<button onclick="callApp('getLocation')">获取位置（考勤页面才有）</button>
<button id="unknown" onclick="callApp('unknownFunction')">调用不存在的功能</button>
<button onclick="callApp('close')">停止加载（close）</button>
<a class="button" href="refreshweb">重新加载（refreshweb）</a>
<a id="exit" class="button exit" href="exitweb">退出（exitweb）</a>
<h2>应用的回答</h2><ol id="answers"></ol>
</main></body></html>)page";

} // namespace

// Leaves seed and state untouched, as the page is a constant; the signature matches the other seed
// readers.
void readWebAppsSeed(demoworld::Seed&, DemoWorld::State&) { }

// The hooks stay unnamed because the answer needs nothing from the world.
void addWebAppsRoutes(DemoRouteTable& routes, const DemoServiceHooks&)
{
    // Opening the pattern and adding its answer are separate steps, so both strings have to stay
    // identical for the page to be served without a session.
    routes.open("h5/webapps/index.html");
    // The charset is stated because the page text is Chinese and goes out as UTF-8 bytes.
    routes.add("GET", "h5/webapps/index.html",
        [](const DemoCall&) { return FakeRestReply::text(kWebAppPage, 200, "text/html; charset=utf-8"); });
}
