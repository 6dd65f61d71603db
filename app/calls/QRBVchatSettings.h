#pragma once
#include <string>

// The user's five media switches for calls.
class QRBVchatSettings {
public:
    bool videoDownloadEnabled = false;
    bool videoUploadEnabled = false;
    bool audioDownloadEnabled = false;
    bool audioUploadEnabled = false;
    bool speakerEnabled = false;

    bool operator==(const QRBVchatSettings&) const = default;
    std::string description() const;
};
