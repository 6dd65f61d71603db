#pragma once

class VorlixAlertView;

// Hears the taps on a dialog's buttons (not on its checkbox) and on its
// backdrop (as index 0).
class VorlixAlertViewDelegate {
public:
    virtual ~VorlixAlertViewDelegate() = default;
    virtual void vorlixdialogButtonTouchUpInside(VorlixAlertView& alertView, int buttonIndex) = 0;
};
