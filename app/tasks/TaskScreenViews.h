#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Color.h"

namespace platform {
class ImageView;
class Label;
class TableView;
class View;
class ViewController;
}

// Pieces the task property screens build alike. Main thread.
namespace taskscreens {

constexpr platform::Color kScreenBackground = platform::Color::rgb(244, 246, 248);
constexpr platform::Color kListBackground = platform::Color::rgb(242, 244, 247);
constexpr platform::Color kHeaderText = platform::Color::rgb(102, 102, 102);
constexpr const char* kAddImage = "project_task_accessory_more.png";

// The picture and two texts a screen shows when it has nothing to list.
struct EmptyState {
    std::shared_ptr<platform::ImageView> image;
    std::shared_ptr<platform::Label> title;
    std::shared_ptr<platform::Label> content;
    void setHidden(bool hidden) const;
};
EmptyState makeEmptyState(platform::View& root, const std::string& imageName, const std::string& title,
                          const std::string& content);

// A plain table filling the view, without the system's separators.
std::shared_ptr<platform::TableView> makeTable(platform::View& root, platform::Color background);

// A section header of the width: the text in grey 12 points, 14 from the left.
std::shared_ptr<platform::View> sectionHeader(double width, const std::string& text, platform::Color background);

// The add button at the right of the screen's bar, running the action.
void setAddButton(platform::ViewController& screen, std::function<void()> action);
void removeAddButton(platform::ViewController& screen);

// A confirmation with "取消" and "确定", over the top screen.
void confirm(const std::string& title, const std::string& message, std::function<void()> onConfirm);

} // namespace taskscreens
