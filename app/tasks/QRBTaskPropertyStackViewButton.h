#pragma once
#include <memory>

#include "tasks/QRBTaskPropertyButton.h"

class SimpleStackView;

// A property row whose value is a row of chips (the principals' names, the
// priority) in a horizontal stack beside the icon. Main thread.
class QRBTaskPropertyStackViewButton : public QRBTaskPropertyButton {
public:
    static std::shared_ptr<QRBTaskPropertyStackViewButton> viewFromNib();

    explicit QRBTaskPropertyStackViewButton(platform::Rect frame = {});

    const std::shared_ptr<SimpleStackView>& stackView() const { return stackView_; }

    void layoutSubviews() override;

protected:
    void build() override;

private:
    std::shared_ptr<SimpleStackView> stackView_;
};
