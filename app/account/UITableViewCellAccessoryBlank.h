#pragma once
#include "platform/ui/Button.h"

// An empty accessory that keeps the values of rows without an indicator in
// line with the rows that have one.
class UITableViewCellAccessoryBlank : public platform::Button {
public:
    UITableViewCellAccessoryBlank();
    explicit UITableViewCellAccessoryBlank(int width);
};
