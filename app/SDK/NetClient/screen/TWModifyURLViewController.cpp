/*
 * Builds and runs the editor for two server addresses. The constructor registers a builder that
 * lays out the page and hands its text views to the controller, and viewDidLoad fills them from
 * the stored texts. A tap on the button reaches Save, which has checkContent copy the fields back
 * and validate them, and runs successBlock_ only when both pass. The text helpers at the top serve
 * that validation and keep no state.
 */
#include "SDK/NetClient/screen/TWModifyURLViewController.h"

#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/net/UrlOrigin.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"

#include <algorithm>
#include <cctype>

namespace {

// The result is a view into the caller's text, so it must not outlive it. checkContent uses it
// only to detect blank input; the stored text keeps its spaces.
std::string_view trimmedOfSpacesAndTabs(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool hasSpaceOrControl(std::string_view text)
{
    return platform::hasControlCharacter(text) || text.find(' ') != std::string_view::npos;
}

bool isAsciiDigits(std::string_view text)
{
    // Empty text is refused explicitly, since all_of accepts an empty range. The cast matters for
    // bytes above 127, which may be negative as char and are then undefined input for isdigit.
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool isIpv4Address(std::string_view text)
{
    int parts = 0;
    for (;;) {
        const auto dot = text.find('.');
        const auto part = text.substr(0, dot);
        if (!isAsciiDigits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return parts == 4;
}

bool isHostName(std::string_view text)
{
    // DNS limits: 253 characters for the name and, below, 63 for each label.
    if (text.empty() || text.size() > 253)
        return false;
    bool allDigits = true;
    for (;;) {
        const auto dot = text.find('.');
        const auto label = text.substr(0, dot);
        // The empty test must precede front() and back(), which are undefined on an empty view. It
        // also refuses "a..b" and a trailing dot.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                return false;
        allDigits = allDigits && isAsciiDigits(label);
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    // Digits and dots only are an address, and then a bad one.
    return !allDigits;
}

bool isIpv6Address(std::string_view text)
{
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    if (text.find(':') == std::string_view::npos)
        return false;
    // Runs before the URL is built so that a character such as "]" or "/" cannot end the bracketed
    // part early and change what the parser reads.
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
            return false;
    // The transport's own parser has the last word on the address's form.
    return platform::UrlOrigin::of("http://[" + std::string(text) + "]/").has_value();
}

std::shared_ptr<platform::Label> modifyUrlCaption(const std::string& text, double top)
{
    auto label = std::make_shared<platform::Label>(platform::Rect(15, top, 200, 20));
    label->setText(text);
    label->setFont(platform::Font::systemFont(14));
    label->setTextColor(platform::Color::rgb(102, 102, 102));
    return label;
}

std::shared_ptr<platform::TextView> modifyUrlTextView(double top, double width)
{
    // The 30 leaves a margin of 15 on each side: a width of 320 gives a field 290 wide.
    auto textView = std::make_shared<platform::TextView>(platform::Rect(15, top, width - 30, 80));
    textView->setFont(platform::Font::systemFont(15));
    textView->setBackgroundColor(platform::Color::whiteColor());
    textView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    textView->setKeyboardType(platform::KeyboardType::URL);
    textView->setBorderWidth(1);
    textView->setBorderColor(platform::Color::white(0.5, 0.2));
    return textView;
}

// The interface file of the editor, played in code: a caption and a text
// view for each address on a light grey page.
std::shared_ptr<platform::Responder> buildModifyUrlInterface(platform::Responder* owner)
{
    auto* editor = dynamic_cast<TWModifyURLViewController*>(owner);
    if (!editor)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    // A control behind the fields: a tap beside them puts the keyboard away.
    auto root = std::make_shared<platform::Control>(bounds);
    root->setBackgroundColor(platform::Color::rgb(240, 240, 244));
    // The fields are 80 high, so this one covers 46 to 126 and the next 170 to 250, with the
    // second caption between them at 144 to 164.
    auto api = modifyUrlTextView(46, bounds.width());
    auto mqtt = modifyUrlTextView(170, bounds.width());
    api->setAccessibilityIdentifier("TWModifyURL.api");
    mqtt->setAccessibilityIdentifier("TWModifyURL.mqtt");
    root->addSubview(modifyUrlCaption("API地址", 20));
    root->addSubview(api);
    root->addSubview(modifyUrlCaption("MQTT服务器", 144));
    root->addSubview(mqtt);
    // Held weakly because a strong pointer in the action would let the view keep its own
    // controller alive.
    std::weak_ptr<TWModifyURLViewController> weak =
        std::static_pointer_cast<TWModifyURLViewController>(editor->sharedFromThis());
    root->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->backgroundTap();
    });
    // The controller holds these outlets weakly; it is the root's subviews that keep the fields
    // alive after this returns.
    editor->setAPITextField(api);
    editor->setMQTTTextField(mqtt);
    return root;
}

} // namespace

TWModifyURLViewController::TWModifyURLViewController()
    : ViewController(kInterfaceName)
{
    // The registry works by name, so the first editor created registers the builder and later ones
    // find it there.
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, buildModifyUrlInterface);
}

TWModifyURLViewController::~TWModifyURLViewController() = default;

void TWModifyURLViewController::viewDidLoad()
{
    auto self = std::static_pointer_cast<TWModifyURLViewController>(sharedFromThis());
    // The texts are read once, so they must be set before the view loads; a later setMyAPIText
    // does not reach the field.
    for (const auto& [field, text] : { std::pair { APITextField(), &myAPIText_ }, std::pair { MQTTTextField(), &myMQTTText_ } }) {
        if (!field)
            continue;
        field->setText(*text);
        field->setDelegate(std::weak_ptr<platform::TextViewDelegate>(self));
    }
    // The controller owns saveItem_, which owns the action; a strong pointer here would close a
    // cycle and neither would be freed.
    std::weak_ptr<TWModifyURLViewController> weak = self;
    saveItem_ = std::make_shared<platform::BarButtonItem>("确认", platform::BarButtonItemStyle::Plain,
        [weak](platform::BarButtonItem&) {
            if (auto editor = weak.lock())
                editor->Save();
        });
    navigationItem().setRightBarButtonItem(saveItem_);
    setTitle("自定义URL");
    setEdgesForExtendedLayout(platform::RectEdge::None);
}

void TWModifyURLViewController::Save()
{
    const double now = platform::RunLoop::main().now();
    // The interval runs from the last accepted tap, as ignored taps do not update it: after a tap
    // at 10.0, one at 10.3 is dropped and one at 10.6 counts. hasSaveTap_ lets the first tap
    // through even when the clock is still below the interval.
    if (hasSaveTap_ && now - lastSaveTap_ < kSaveTapInterval)
        return;
    hasSaveTap_ = true;
    lastSaveTap_ = now;
    if (!checkContent())
        return;
    // Disabled before the block runs, so one successful check hands over once; nothing in this
    // class enables the button again.
    if (saveItem_)
        saveItem_->setEnabled(false);
    if (successBlock_)
        successBlock_();
}

bool TWModifyURLViewController::checkContent()
{
    // The text is taken over even if the check then fails. Without a field the text set earlier is
    // kept and checked.
    if (auto field = APITextField())
        myAPIText_ = field->text();
    if (auto field = MQTTTextField())
        myMQTTText_ = field->text();
    // Only the first problem is shown, and blank fields come before malformed ones: a bad API
    // address with a blank MQTT field reports the blank field.
    const char* problem = nullptr;
    if (trimmedOfSpacesAndTabs(myAPIText_).empty())
        problem = kEmptyApiText;
    else if (trimmedOfSpacesAndTabs(myMQTTText_).empty())
        problem = kEmptyMqttText;
    else if (!isValidApiAddress(myAPIText_))
        problem = kInvalidApiText;
    else if (!isValidBrokerHost(myMQTTText_))
        problem = kInvalidMqttText;
    if (!problem)
        return true;
    AlertBox::showMessage(problem, 1);
    return false;
}

void TWModifyURLViewController::textFieldDidEndEditing()
{
    if (auto field = APITextField())
        field->resignFirstResponder();
}

void TWModifyURLViewController::backgroundTap()
{
    for (const auto& field : { APITextField(), MQTTTextField() })
        if (field)
            field->resignFirstResponder();
}

bool TWModifyURLViewController::isValidApiAddress(std::string_view text)
{
    // Nothing is trimmed here, so an address with a leading space is refused although it passed
    // the blank check.
    return !hasSpaceOrControl(text) && platform::UrlOrigin::of(text).has_value();
}

bool TWModifyURLViewController::isValidBrokerHost(std::string_view text)
{
    if (hasSpaceOrControl(text))
        return false;
    // Neither a host name nor an IPv4 address may contain a colon, so such text is judged as IPv6
    // alone. This is also what refuses a port: "broker:1883" fails on the "r", which is no hex
    // digit.
    if (text.find(':') != std::string_view::npos)
        return isIpv6Address(text);
    // Text of digits and dots gets no second chance as a host name. Empty text skips this branch
    // and is refused by isHostName.
    if (!text.empty() && std::all_of(text.begin(), text.end(),
            [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); }))
        return isIpv4Address(text);
    return isHostName(text);
}
