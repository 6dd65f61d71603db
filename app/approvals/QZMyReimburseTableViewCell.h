#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
}
class MLSCircleRemoteImageButton;

// The expense-claim row: the filer's avatar and name, the amount without
// trailing zero decimals, the claim's state and when it started, on a
// speech-bubble background.
class QZMyReimburseTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "QZMyReimburseTableViewCell";
    static constexpr const char* kBackgroundImage = "me_approval_info";
    static constexpr const char* kInProgress = "处理中";
    // The base height under the state, which can wrap.
    static constexpr double kBaseHeight = 120;

    explicit QZMyReimburseTableViewCell(std::string reuseIdentifier = kIdentifier);
    ~QZMyReimburseTableViewCell() override;

    // An expense-claim record as the server sends it.
    void setDataDic(const Json& record);
    const Json& dataDic() const { return dataDic_; }
    // The row's height follows the state's text.
    void resizeContent();
    // Hands the filer's id to `iconClick`.
    void iconButtonClick();
    std::function<void(const std::string& userId)> iconClick;

    // The state names of codes 0 to 5.
    std::vector<std::string> statuses;

    std::shared_ptr<platform::Label> name;
    std::shared_ptr<platform::Label> type;
    std::shared_ptr<platform::Label> time;
    std::shared_ptr<MLSCircleRemoteImageButton> icon;
    std::shared_ptr<platform::Label> money;
    std::shared_ptr<platform::Label> status;
    std::shared_ptr<platform::ImageView> backImageView;

    void layoutSubviews() override;

private:
    Json dataDic_;
};

// The amount text without a trailing ".00", else without a trailing ".0"
// ("120.00" and "120.0" give "120"; "120.50" stays).
std::string reimburseRowMoneyText(std::string amount);
