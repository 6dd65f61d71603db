#pragma once
#include "platform/ui/View.h"

#include <memory>

namespace platform {
class ActivityIndicatorView;
class Label;
}

// The band under a list while its next page loads: a turning grey spinner
// beside "正在加载...". Everything in it comes from its interface file; the
// list that owns it shows it while a page is on its way and hides it after.
class LoadMoreFooter : public platform::View {
public:
    static constexpr const char* kInterfaceName = "LoadMoreFooter";
    static constexpr const char* kLoadingText = "正在加载...";

    // A new footer from the interface file "LoadMoreFooter" (its last
    // top-level view).
    static std::shared_ptr<LoadMoreFooter> loadMoreFooter();

    explicit LoadMoreFooter(platform::Rect frame = {});

    std::shared_ptr<platform::ActivityIndicatorView> spinner() const { return spinner_.lock(); }
    std::shared_ptr<platform::Label> label() const { return label_.lock(); }

    void layoutSubviews() override;

private:
    static void registerInterface();

    std::weak_ptr<platform::ActivityIndicatorView> spinner_;
    std::weak_ptr<platform::Label> label_;
};
