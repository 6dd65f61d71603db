/*
 * Builds a one-line text of the five media switches, each written as YES or NO and always in the
 * same order.
 */
#include "calls/QRBVchatSettings.h"

std::string QRBVchatSettings::description() const
{
    auto b = [](bool on) { return on ? "YES" : "NO"; };
    return std::string("<QRBVchatSettings videoDownloadEnabled:") + b(videoDownloadEnabled)
        + " videoUploadEnabled:" + b(videoUploadEnabled) + " audioDownloadEnabled:" + b(audioDownloadEnabled)
        + " audioUploadEnabled:" + b(audioUploadEnabled) + " speakerEnabled:" + b(speakerEnabled) + ">";
}
