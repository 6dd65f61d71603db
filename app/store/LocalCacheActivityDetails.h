#pragma once

// The activity details of the Common database.
class LocalCacheActivityDetails {
public:
    void removeAllActivityDetails();

protected:
    LocalCacheActivityDetails() = default;
    ~LocalCacheActivityDetails() = default;
};
