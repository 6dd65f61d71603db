#include "work/detailPage/views/SimpleStackView/StackStuff.h"

#include "platform/ui/View.h"

#include <cstdio>

StackStuff StackStuff::list(List items)
{
    StackStuff stuff;
    stuff.value_ = std::move(items);
    return stuff;
}

StackStuff StackStuff::triple(StackStuff first, StackStuff middle, StackStuff last)
{
    return list({ std::move(first), std::move(middle), std::move(last) });
}

bool StackStuff::isTriple() const
{
    if (!isList())
        return false;
    auto& l = items();
    return l.size() == 3 && l[0].isNumber() && l[1].isView() && l[1].view() && l[2].isNumber();
}

double StackStuff::number() const
{
    auto* n = std::get_if<double>(&value_);
    return n ? *n : 0;
}

std::shared_ptr<platform::View> StackStuff::view() const
{
    auto* v = std::get_if<std::shared_ptr<platform::View>>(&value_);
    return v ? *v : nullptr;
}

const std::string& StackStuff::text() const
{
    static const std::string none;
    auto* t = std::get_if<std::string>(&value_);
    return t ? *t : none;
}

const StackStuff::List& StackStuff::items() const
{
    static const List none;
    auto* l = std::get_if<List>(&value_);
    return l ? *l : none;
}

std::string StackStuff::describe() const
{
    if (isNumber()) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", number());
        return buffer;
    }
    if (isView()) {
        auto v = view();
        return v ? "<" + v->className() + " " + platform::describeRect(v->frame()) + ">" : "(null)";
    }
    if (isText())
        return text();
    std::string out = "(";
    for (auto& item : items())
        out += (out.size() > 1 ? ", " : "") + item.describe();
    return out + ")";
}
