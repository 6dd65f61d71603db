#pragma once
#include <memory>

#include "search/SubSearchViewController.h"

// The project search: the document search for projects, with a hint in
// the middle until the first keystroke. A hit opens the project's board.
class KVDSearchProjectViewController : public SubSearchViewController {
public:
    static constexpr const char* kHintText = "输入项目名称，搜索项目";
    static constexpr double kHintTop = 135;

    KVDSearchProjectViewController();

    const std::shared_ptr<platform::View>& initialView() const { return initialView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Searches, then hides the hint for good (also when the text is erased).
    void searchBarTextDidChange(platform::SearchBar& bar, const std::string& text) override;

private:
    std::shared_ptr<platform::View> initialView_;
};
