#pragma once
#include <memory>

class QRBModel;

// A row of the project module that its data sources fill and size from a
// record alone. Each row class also offers heightForObject(object) and
// heightForObject(object, width) of its own. Main thread.
class KVDGenericCell {
public:
    virtual ~KVDGenericCell() = default;
    // Records of another kind leave the row as it was.
    virtual void setObject(const std::shared_ptr<QRBModel>& object) = 0;
    virtual std::shared_ptr<QRBModel> object() const = 0;
};
