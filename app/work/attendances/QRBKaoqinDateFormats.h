#pragma once
#include <optional>
#include <string>

// QRBKaoqinViewController(Util): the punch clock's date texts, in the app
// calendar's zone; "--:--" for an absent date.
std::string formatedDateWithShortStyle1(std::optional<double> date);  // "HH:mm"
std::string formatedDateWithShortStyle2(std::optional<double> date);  // "HH mm"
std::string formatedDateWithFullStyle(std::optional<double> date);    // "yyyy年M月d日 EEEE"
