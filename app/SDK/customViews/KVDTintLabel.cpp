#include "SDK/customViews/KVDTintLabel.h"

#include "SDK/NetClient/screen/DeviceUtility.h"

void KVDTintLabel::tintColorDidChange()
{
    // Tint colours came with system 7; older systems keep the text colour.
    if (!isIOS7OrLater())
        return;
    platform::Label::tintColorDidChange();
    setTextColor(tintColor());
}
