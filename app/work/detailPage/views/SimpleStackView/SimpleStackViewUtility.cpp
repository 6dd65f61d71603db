#include "work/detailPage/views/SimpleStackView/SimpleStackViewUtility.h"

#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

namespace {
const StackStuff& stackElementAt(const StackStuff& triple, std::size_t i)
{
    static const StackStuff none(0.0);
    auto& items = triple.items();
    return i < items.size() ? items[i] : none;
}
}

double qzssLeft(const StackStuff& triple)
{
    return stackElementAt(triple, 0).number();
}

double qzssTop(const StackStuff& triple)
{
    return qzssLeft(triple);
}

std::shared_ptr<platform::View> qzssMid(const StackStuff& triple)
{
    return stackElementAt(triple, 1).view();
}

double qzssRight(const StackStuff& triple)
{
    return stackElementAt(triple, 2).number();
}

double qzssBottom(const StackStuff& triple)
{
    return qzssRight(triple);
}

void qzAddZeroPaddingsIfNeeded(std::vector<StackStuff>& list)
{
    if (list.empty() || !list.front().isNumber())
        list.insert(list.begin(), StackStuff(0.0));
    if (!list.back().isNumber())
        list.push_back(StackStuff(0.0));
}

std::shared_ptr<SimpleStackView> qzTopmostStackView(const platform::View& view)
{
    std::shared_ptr<SimpleStackView> outermost;
    for (const platform::View* v = &view; v; v = v->superviewPtr())
        if (auto* stack = dynamic_cast<const SimpleStackView*>(v))
            outermost = std::static_pointer_cast<SimpleStackView>(const_cast<SimpleStackView*>(stack)->sharedFromThis());
    return outermost;
}
