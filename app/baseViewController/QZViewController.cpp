/*
 * Gives screens built on it common layout defaults, resets their flags and routes tapped links by
 * kind. mzEmojiLabelDidSelectLink passes straight to routeLink, which pushes a browser screen for
 * web links and sends phone and mail links to the system, provided qzFormsUrl accepts the finished
 * address.
 */
#include "baseViewController/QZViewController.h"

#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

namespace {

// Whether the text can stand as a URL: no spaces, controls, non-ASCII or the
// characters a URL never carries unescaped. Link texts are opened as they
// were tapped, without escaping, so what would not parse opens nothing.
bool qzFormsUrl(const std::string& text)
{
    if (text.empty())
        return false;
    // Read as unsigned so that the bytes of non-ASCII UTF-8 text compare as 0x80 and above and are
    // refused. A number such as "010 1234" fails on its space.
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F)
            return false;
        switch (c) {
        case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
            return false;
        default:
            break;
        }
    }
    return true;
}

void qzOpenSystemUrl(const std::string& url)
{
    if (qzFormsUrl(url))
        platform::UrlOpener::shared().openURL(url);
}

} // namespace

QZViewController::QZViewController(std::string nibName)
    : platform::ViewController(std::move(nibName))
{
    setAutomaticallyAdjustsScrollViewInsets(false);
    setEdgesForExtendedLayout(platform::RectEdge::None);
}

void QZViewController::viewDidLoad()
{
    // The recorder is optional and runs before the rest of the loading done here.
    if (viewDidLoadRecorder)
        viewDidLoadRecorder(*this);
    platform::ViewController::viewDidLoad();
    if (auto nav = navigationController())
        nav->navigationBar()->setOpaque(true);
    submited_ = false;
}

void QZViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    // Cleared on each appearance, whereas submited_ is reset only when the view loads.
    bPushingVC_ = false;
}

void QZViewController::mzEmojiLabelDidSelectLink(MZEmojiLabel&, const std::string& link, EmojiLabelLinkKind kind)
{
    routeLink(link, kind);
}

void QZViewController::routeLink(const std::string& link, EmojiLabelLinkKind kind)
{
    switch (kind) {
    case EmojiLabelLinkKind::url: {
        auto nav = navigationController();
        if (!nav)
            return;
        auto browser = ScreenFactoryRegistry::make(ScreenFactoryRegistry::kWebViewController, link);
        if (!browser)
            return;
        browser->setTitle("");
        nav->pushViewController(browser, true);
        break;
    }
    case EmojiLabelLinkKind::phoneNumber:
        qzOpenSystemUrl("tel://" + link);
        break;
    case EmojiLabelLinkKind::email:
        qzOpenSystemUrl("mailto://" + link);
        break;
    // Ignored here, but listed without a default so that compilers can warn when a new kind is not
    // handled.
    case EmojiLabelLinkKind::custom:
    case EmojiLabelLinkKind::at:
    case EmojiLabelLinkKind::poundSign:
        break;
    }
}
