/*
 * Declares the password form's screen, which acts as its own text field and scroll view delegate.
 * The interface builder fills the outlets through setOutlets, and the handlers reach them through
 * accessors that lock weak pointers. An accessor can therefore return null, before the outlets are
 * set or after the views are gone, and callers have to test the result.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class View;
}

// The first password of a newly registered member, typed twice; leads on to
// the first profile set-up. Laid out by the interface "SetPasswordVC". Main
// thread.
class SetPasswordVC : public platform::ViewController, public platform::TextFieldDelegate,
                      public platform::ScrollViewDelegate {
public:
    static constexpr const char* kInterfaceName = "SetPasswordVC";
    // The next screen, made with the reply of "profile/password".
    static constexpr const char* kContactInitScreen = "ContactInitVC";

    // Registers the interface builder under kInterfaceName if that has not been done yet.
    SetPasswordVC();

    void viewDidLoad() override;

    // The button's action; public so that the builder's closure can call it.
    void onNext();

    // --- Outlets ---
    std::shared_ptr<platform::TextField> password() const { return password_.lock(); }
    std::shared_ptr<platform::TextField> repassword() const { return repassword_.lock(); }
    std::shared_ptr<platform::Button> btnNext() const { return btnNext_.lock(); }
    std::shared_ptr<platform::View> bg1() const { return bg1_.lock(); }
    std::shared_ptr<platform::View> bg2() const { return bg2_.lock(); }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    // Called by the interface builder once the views are joined in a tree; the views passed here
    // need another owner, except the scroll view.
    void setOutlets(std::shared_ptr<platform::TextField> password, std::shared_ptr<platform::TextField> repassword,
                    std::shared_ptr<platform::Button> next, std::shared_ptr<platform::View> bg1,
                    std::shared_ptr<platform::View> bg2, std::shared_ptr<platform::ScrollView> scrollView);

    bool textFieldShouldReturn(platform::TextField& field) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

private:
    void closeKeyboard();
    void setInputsEnabled(bool enabled);

    // Weak, because the view tree owns these views; the screen only looks them up.
    std::weak_ptr<platform::TextField> password_;
    std::weak_ptr<platform::TextField> repassword_;
    std::weak_ptr<platform::Button> btnNext_;
    std::weak_ptr<platform::View> bg1_;
    std::weak_ptr<platform::View> bg2_;
    // The one outlet held strongly, so it lasts as long as the screen does.
    std::shared_ptr<platform::ScrollView> scrollView_;
};
