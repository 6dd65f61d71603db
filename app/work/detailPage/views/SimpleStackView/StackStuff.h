#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform {
class View;
}

// One entry of a stack view's content: a spacing in points, a view, or a
// list; a stack's triple is a list of three (inset, view or "-" for a
// separator line, inset). Texts only mean something as a triple's middle.
class StackStuff {
public:
    using List = std::vector<StackStuff>;

    StackStuff(double spacing) : value_(spacing) { }
    StackStuff(int spacing) : value_(double(spacing)) { }
    template<class V>
        requires std::is_base_of_v<platform::View, V>
    StackStuff(std::shared_ptr<V> view) : value_(std::shared_ptr<platform::View>(std::move(view)))
    {
    }
    StackStuff(const char* text) : value_(std::string(text)) { }
    StackStuff(std::string text) : value_(std::move(text)) { }

    static StackStuff list(List items);
    // (leading or top inset, view or "-", trailing or bottom inset)
    static StackStuff triple(StackStuff first, StackStuff middle, StackStuff last);

    bool isNumber() const { return std::holds_alternative<double>(value_); }
    bool isView() const { return std::holds_alternative<std::shared_ptr<platform::View>>(value_); }
    bool isText() const { return std::holds_alternative<std::string>(value_); }
    bool isList() const { return std::holds_alternative<List>(value_); }
    // A list of three whose ends are numbers and whose middle is a view.
    bool isTriple() const;

    double number() const;                          // 0 when not a number
    std::shared_ptr<platform::View> view() const;   // none when not a view
    const std::string& text() const;                // empty when not a text
    const List& items() const;                      // empty when not a list

    // How error reports name the entry.
    std::string describe() const;

private:
    StackStuff() = default;

    std::variant<double, std::shared_ptr<platform::View>, std::string, List> value_;
};
