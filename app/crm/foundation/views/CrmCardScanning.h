#pragma once

namespace platform {
struct Notification;
}

// A CRM contact list that scans business cards for a screen that shows no
// list of its own (the CRM home's card tile). The home keeps the list that
// started the scan and hands it the card app's answer, so one answer opens
// one check form.
class CrmCardScanning {
public:
    // Posted by the card app's interface with its recognition response as
    // object.
    static constexpr const char* kCamCardResponseNotification = "CamCardOpenAPIDidReceiveResponseNotification";

    virtual ~CrmCardScanning() = default;
    // Starts scanning a card the way the user's shooting mode says.
    virtual void CamCardExec() = 0;
    // The card app's answer, as posted: the check form for its card text, or
    // the failure message when it holds none.
    virtual void didReceiveResponseFromCamCardOpenAPI(const platform::Notification& notice) = 0;
};
