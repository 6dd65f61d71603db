#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {

class View;

enum class LayoutAttribute {
    NotAnAttribute, Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY,
    LastBaseline, FirstBaseline
};
enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };
enum class LayoutConstraintAxis : int { Horizontal = 0, Vertical = 1 };

namespace LayoutPriority {
constexpr float Required = 1000;
constexpr float DefaultHigh = 750;
constexpr float DefaultLow = 250;
constexpr float FittingSizeLevel = 50;
}

// One relation between two views' attributes, recorded as data:
// first.attribute (relation) second.attribute * multiplier + constant, at a
// priority (Required always holds when it can; lower ones give way to
// higher ones). The view that holds it (its common ancestor) solves it when
// it lays out. Items are held weakly: views own their constraints, not the
// other way round.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    static std::shared_ptr<LayoutConstraint> create(const std::shared_ptr<View>& first, LayoutAttribute firstAttribute,
        LayoutRelation relation, const std::shared_ptr<View>& second, LayoutAttribute secondAttribute,
        double multiplier = 1, double constant = 0);
    // A size or position against a constant only (no second item).
    static std::shared_ptr<LayoutConstraint> create(const std::shared_ptr<View>& first, LayoutAttribute attribute,
        LayoutRelation relation, double constant);

    LayoutConstraint(const LayoutConstraint&) = delete;
    LayoutConstraint& operator=(const LayoutConstraint&) = delete;

    std::shared_ptr<View> firstItem() const { return first_.lock(); }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutRelation relation() const { return relation_; }
    std::shared_ptr<View> secondItem() const { return second_.lock(); }
    bool hasSecondItem() const { return hasSecond_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    double multiplier() const { return multiplier_; }
    double constant() const { return constant_; }
    void setConstant(double constant);
    float priority() const { return priority_; }
    // Takes effect at the holder's next layout pass, as a new constant does.
    void setPriority(float priority);
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string id) { identifier_ = std::move(id); }

    // Active = installed on a view. Activating installs it on the closest
    // common ancestor of its items; it stays inactive when there is none.
    bool isActive() const { return !holder_.expired(); }
    void setActive(bool active);
    static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    std::shared_ptr<View> holder() const { return holder_.lock(); }
    void setHolder(const std::shared_ptr<View>& view) { holder_ = view; }

private:
    LayoutConstraint() = default;
    void relayout() const;

    std::weak_ptr<View> first_;
    std::weak_ptr<View> second_;
    std::weak_ptr<View> holder_;
    LayoutAttribute firstAttribute_ = LayoutAttribute::NotAnAttribute;
    LayoutAttribute secondAttribute_ = LayoutAttribute::NotAnAttribute;
    LayoutRelation relation_ = LayoutRelation::Equal;
    bool hasSecond_ = false;
    double multiplier_ = 1;
    double constant_ = 0;
    float priority_ = LayoutPriority::Required;
    std::string identifier_;
};

} // namespace platform
