#include "shell/QZPlaceholderViewController.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

QZPlaceholderViewController::QZPlaceholderViewController(std::string title, std::string missingScreen)
    : missingScreen_(std::move(missingScreen))
{
    setTitle(std::move(title));
}

std::string QZPlaceholderViewController::missingLine() const
{
    return missingScreen_ + kMissingSuffix;
}

void QZPlaceholderViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(240, 242, 245));
    const double width = root->bounds().size.width;
    const double height = root->bounds().size.height;

    titleLabel_ = std::make_shared<platform::Label>(platform::Rect { { 20, height * 0.35 }, { width - 40, 30 } });
    titleLabel_->setFont(platform::Font::boldSystemFont(20));
    titleLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    titleLabel_->setText(title());
    titleLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin
        | platform::Autoresizing::FlexibleBottomMargin);
    root->addSubview(titleLabel_);

    missingLabel_ = std::make_shared<platform::Label>(platform::Rect { { 20, height * 0.35 + 40 }, { width - 40, 44 } });
    missingLabel_->setFont(platform::Font::systemFont(14));
    missingLabel_->setTextColor(platform::Color::rgb(153, 153, 153));
    missingLabel_->setTextAlignment(platform::TextAlignment::Center);
    missingLabel_->setNumberOfLines(2);
    // The newline puts the hint on the second of the two lines allowed above; an empty hint adds
    // no blank line.
    missingLabel_->setText(hint_.empty() ? missingLine() : missingLine() + "\n" + hint_);
    missingLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin
        | platform::Autoresizing::FlexibleBottomMargin);
    root->addSubview(missingLabel_);
}
