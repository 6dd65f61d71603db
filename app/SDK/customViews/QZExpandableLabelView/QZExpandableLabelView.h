#pragma once
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Button;
class Label;
class LayoutConstraint;
}

// A caption on the left and a one-line text on the right; when the text does
// not fit, a small button beside it switches between one line and the whole
// text and turns upside down while expanded. Load it with create(): its
// layout lives in the interface file of its name.
class QZExpandableLabelView : public platform::View {
public:
    using Constraints = std::vector<std::shared_ptr<platform::LayoutConstraint>>;
    static constexpr const char* kInterfaceName = "QZExpandableLabelView";
    static constexpr double kToggleSeconds = 0.5;
    static constexpr double kTurnedRotation = 3.14;

    static std::shared_ptr<QZExpandableLabelView> create();

    QZExpandableLabelView();
    ~QZExpandableLabelView() override;

    // --- Texts ---
    std::string leftLabelText() const;
    void setLeftLabelText(const std::string& text);
    std::string rightLabelText() const;
    void setRightLabelText(const std::string& text);

    // --- State ---
    void toggleExpand();
    bool expanding() const { return expanding_; }
    void setExpanding(bool expanding);
    bool expandButtonShowing() const { return expandButtonShowing_; }
    // A change asks for a constraint update; the same value does nothing.
    void setExpandButtonShowing(bool showing);
    void debugClick() { setExpandButtonShowing(!expandButtonShowing_); }
    // The button's turn in radians: 3.14 while expanded, else 0.
    double expandButtonRotation() const { return expandButtonRotation_; }

    // --- Parts (outlets of the interface file) ---
    std::shared_ptr<platform::Label> leftLabel() const { return leftLabel_; }
    std::shared_ptr<platform::Label> rightLabel() const { return rightLabel_; }
    std::shared_ptr<platform::Button> expandButton() const { return expandButton_; }
    void setOutlets(std::shared_ptr<platform::Label> left, std::shared_ptr<platform::Label> right,
        std::shared_ptr<platform::Button> button);

    // Each group is made on first read and kept.
    const Constraints& showAllContentsConstraints();
    const Constraints& hideAllContentsConstraints();
    const Constraints& showExpandButtonConstraints();
    const Constraints& hideExpandButtonConstraints();

    // Puts the constraint groups in step with the state.
    void updateConstraints();
    void layoutSubviews() override;

    // Registers the interface file's layout; create() does it on first use.
    static void registerInterface();

private:
    void awakeFromNib();
    void showButtonTurn();

    bool expanding_ = false;
    bool expandButtonShowing_ = false;
    double expandButtonRotation_ = 0;
    std::shared_ptr<platform::Label> leftLabel_;
    std::shared_ptr<platform::Label> rightLabel_;
    std::shared_ptr<platform::Button> expandButton_;
    std::optional<Constraints> showAllContentsConstraints_;
    std::optional<Constraints> hideAllContentsConstraints_;
    std::optional<Constraints> showExpandButtonConstraints_;
    std::optional<Constraints> hideExpandButtonConstraints_;
};

// With true the second group leaves the view and the first one joins it;
// with false the other way round.
void qzelvToggleConstrainsWithFirstGroup(platform::View& view, const QZExpandableLabelView::Constraints& firstGroup,
    const QZExpandableLabelView::Constraints& secondGroup, bool yesForActivateFristGroup);
