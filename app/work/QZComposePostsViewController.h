#pragma once
#include <optional>
#include <string>

#include "work/QZComposeBaseViewController.h"

// The share-post composer (objectType 105): a text with pictures, files,
// mentions and a vote, seen by the users, departments and chat groups picked
// as its scope. Main thread.
class QZComposePostsViewController : public QZComposeBaseViewController {
public:
    // Pictures, files, mentions and a vote: no customer, no read receipt.
    static constexpr std::int64_t kPostInputMode = 23;
    static constexpr std::int64_t kContentLimit = 2147483647;

    QZComposePostsViewController();

    void viewDidLoad() override;
    std::optional<std::string> checkContent() override;
    std::optional<std::string> getPostApi() override { return std::string("posts"); }
    void buildSpecificJson(Json& body) override;
    void buildWorkType(Json& body) override;
    bool checkNeedSaveDraft() override;
    void restoreDraft() override;
};
