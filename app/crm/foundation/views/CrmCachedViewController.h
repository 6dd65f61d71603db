#pragma once

// A CRM screen that the CRM home keeps and shows again: each time it is
// shown again it is sent refreshData, so it can bring its data up to date.
class CrmCachedViewController {
public:
    virtual ~CrmCachedViewController() = default;
    virtual void refreshData() = 0;
};
