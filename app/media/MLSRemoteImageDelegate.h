#pragma once

class MLSRemoteImage;

// Told once when a loader object has its picture or gave up.
class MLSRemoteImageDelegate {
public:
    virtual ~MLSRemoteImageDelegate() = default;
    virtual void remoteImageDidFinishLoading(MLSRemoteImage& /*image*/) { }
    virtual void remoteImageDidFailToLoad(MLSRemoteImage& /*image*/) { }
};
