/*
 * Shows an applicant's company, account, name and job title and offers a button that sends a
 * reminder to the administrator. initWithDictionary stores the profile JSON, the registered
 * builder creates the labels and button, and viewDidLoad copies the JSON values into string
 * members and from there into the labels. noticeAdmin later works from those members, so it
 * depends on viewDidLoad having run.
 */
#include "account/QZRegisterPendingViewController.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "baseViewController/AlertViewHelper.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kPendingMargin = 20;

// Adds a full-width label at y and moves y on to the next free position, so the order of calls is
// the order on screen. One line takes size + 8; any other count gets room for three lines. At size
// 15 with three lines the height is 63, and y goes from 30 to 99.
std::shared_ptr<platform::Label> pendingLabel(platform::View& parent, double& y, double size, platform::Color color,
    int lines = 1)
{
    const double width = parent.frame().size.width - 2 * kPendingMargin;
    auto label = std::make_shared<platform::Label>(platform::Rect { kPendingMargin, y, width, 0 });
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    const double height = lines == 1 ? size + 8 : 3 * (size + 6);
    label->setFrame({ kPendingMargin, y, width, height });
    parent.addSubview(label);
    y += height + 6;
    return label;
}

// One "caption: value" line; the value label is the outlet.
std::shared_ptr<platform::Label> pendingField(platform::View& parent, double& y, const char* caption)
{
    // On a 375 pt wide view the usable width is 335: the caption takes 20 to 100 and the value the
    // remaining 255. Each row moves y on by 32, its own 24 plus a gap of 8.
    const double width = parent.frame().size.width - 2 * kPendingMargin;
    auto left = std::make_shared<platform::Label>(platform::Rect { kPendingMargin, y, 80, 24 });
    left->setFont(platform::Font::systemFont(15));
    left->setTextColor(platform::Color::rgb(153, 153, 153));
    left->setText(caption);
    parent.addSubview(left);
    auto value = std::make_shared<platform::Label>(platform::Rect { kPendingMargin + 80, y, width - 80, 24 });
    value->setFont(platform::Font::systemFont(15));
    value->setTextColor(platform::Color::rgb(51, 51, 51));
    value->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    parent.addSubview(value);
    y += 32;
    return value;
}

// Lays the screen out from top to bottom with one running y. The explanation ends with y at 99,
// the fields start at 109, and the button lands at 257. For an owner of another type the view is
// still built, but its labels aren't handed out and the button has no action.
std::shared_ptr<platform::Responder> buildPendingView(platform::Responder* owner)
{
    auto view = std::make_shared<platform::View>(platform::MainScreen::bounds());
    view->setBackgroundColor(platform::Color::whiteColor());
    double y = 30;
    pendingLabel(*view, y, 15, platform::Color::rgb(102, 102, 102), 3)
        ->setText(QZRegisterPendingViewController::kExplanation);
    y += 10;
    auto company = pendingField(*view, y, "公司");
    auto login = pendingField(*view, y, "账号");
    auto name = pendingField(*view, y, "姓名");
    auto job = pendingField(*view, y, "职位");
    y += 20;
    auto button = std::make_shared<platform::Button>(platform::Rect { kPendingMargin, y,
        view->frame().size.width - 2 * kPendingMargin, 44 });
    button->setTitle(QZRegisterPendingViewController::kNoticeAdminTitle);
    button->setTitleColor(platform::Color::whiteColor());
    button->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    button->setCornerRadius(4);
    button->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    view->addSubview(button);
    if (auto* screen = dynamic_cast<QZRegisterPendingViewController*>(owner)) {
        screen->companyNameLabel = company;
        screen->loginIdLabel = login;
        screen->nameLabel = name;
        screen->jobTitleLabel = job;
        screen->noticeAdminButton = button;
        // The screen owns the view; the button holds it back only weakly.
        std::weak_ptr<QZRegisterPendingViewController> weak =
            std::static_pointer_cast<QZRegisterPendingViewController>(screen->sharedFromThis());
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->noticeAdmin();
        });
    }
    return view;
}

} // namespace

// infoDict_ starts as an empty object, so setInfoDict can assign through it and viewDidLoad can
// read it even when no profile was given.
QZRegisterPendingViewController::QZRegisterPendingViewController()
    : QZViewController(kNibName)
    , infoDict_(std::make_unique<Json>(Json::object()))
{
    registerInterface();
}

// Defined here, where the JSON library is included, because destroying the unique_ptr needs the
// complete Json type.
QZRegisterPendingViewController::~QZRegisterPendingViewController() = default;

void QZRegisterPendingViewController::setInfoDict(const Json& v)
{
    *infoDict_ = v;
}

void QZRegisterPendingViewController::registerInterface()
{
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildPendingView);
}

// The profile must be in place before the view loads, since viewDidLoad reads it once. A later
// setInfoDict wouldn't change the labels.
std::shared_ptr<QZRegisterPendingViewController> QZRegisterPendingViewController::initWithDictionary(const Json& profile)
{
    auto screen = std::make_shared<QZRegisterPendingViewController>();
    screen->setInfoDict(profile);
    return screen;
}

void QZRegisterPendingViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);
    // Fills just the members that are still empty, so a value set earlier wins over the profile. A
    // slash in the path steps into a nested object.
    auto fill = [this](std::string& value, const char* path) {
        if (value.empty())
            value = jsonStringAtPath(*infoDict_, path);
    };
    fill(organization_, "organization/fullname");
    fill(loginAccount_, "loginAccount");
    fill(fullname_, "fullname");
    fill(jobTitle_, "jobTitle");
    fill(organizationId_, "organization/id");
    // The labels exist only if the builder recognised this screen as its owner, hence the checks.
    if (companyNameLabel)
        companyNameLabel->setText(organization_);
    if (loginIdLabel)
        loginIdLabel->setText(loginAccount_);
    if (nameLabel)
        nameLabel->setText(fullname_);
    if (jobTitleLabel)
        jobTitleLabel->setText(jobTitle_);
}

// Asks the server to remind the administrator, passing the organisation's id and the applicant's
// name. The reply handler captures nothing, so it can run after the screen has gone. The loading
// indicator is removed on any reply, and the confirmation appears when there is data and no
// message.
void QZRegisterPendingViewController::noticeAdmin()
{
    // Without both the reminder would name nobody, or no organisation.
    if (fullname_.empty() || organizationId_.empty())
        return;
    showGlobalLoading();
    apiRequest("openaccount/noticeadmin", ApiRequestMethod::GET, { { "tenantId", organizationId_ }, { "user", fullname_ } },
        [](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideGlobalLoading();
            if (!isAbsent(data) && !message)
                showAlertWithTitle(kNoticeSentTitle, kNoticeSentMessage, kNoticeSentButton);
        });
}
