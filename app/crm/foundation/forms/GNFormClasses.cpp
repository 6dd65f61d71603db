/*
 * Resolves the class names used by forms against one process-wide registry. Form classes and
 * transformers are looked up in maps, while questions about cells, screens and views are passed to
 * the installed resolver and answered false without one. classNamed builds on these lookups and on
 * the platform's built-in names. superclassName also makes an instance of a form class to read its
 * ancestry, and keeps the answer until that name is registered again.
 */
#include "crm/foundation/forms/GNFormClasses.h"

#include <map>

#include "crm/foundation/forms/GNForm.h"

namespace {

struct GNClassRegistry {
    std::map<std::string, std::function<std::shared_ptr<GNForm>()>, std::less<>> forms;
    // The base class of each form class, worked out once from a new
    // instance's accessor table.
    std::map<std::string, std::string, std::less<>> formBases;
    std::map<std::string, GNTransformer, std::less<>> transformers;
    GNFormClasses::ViewResolver resolver;
    std::string bundleName = "QuorbelApp";
};

GNClassRegistry& gnClassRegistry()
{
    // Built on first use, so registrations made while other statics are being initialized still
    // find a constructed registry.
    static GNClassRegistry r;
    return r;
}

GNValueClass gnLookUpClass(const std::string& name)
{
    // Built-in names win: a form or screen registered under one of them is not reached from here.
    auto builtin = GNValueClass::fromBuiltinName(name);
    if (!builtin.isNone())
        return builtin;
    if (GNFormClasses::isFormClass(name) || GNFormClasses::isScreenClass(name))
        return GNValueClass::named(name);
    return {};
}

} // namespace

void GNFormClasses::registerFormClass(const std::string& name, std::function<std::shared_ptr<GNForm>()> make)
{
    gnClassRegistry().forms[name] = std::move(make);
    // The remembered base came from the factory just replaced, so it is dropped and worked out
    // again on the next superclassName call.
    gnClassRegistry().formBases.erase(name);
}

bool GNFormClasses::isFormClass(const std::string& name)
{
    return gnClassRegistry().forms.count(name) > 0;
}

std::shared_ptr<GNForm> GNFormClasses::makeForm(const std::string& name)
{
    auto it = gnClassRegistry().forms.find(name);
    // A name registered with an empty factory counts as a form class but still gives nullptr here.
    return it == gnClassRegistry().forms.end() || !it->second ? nullptr : it->second();
}

void GNFormClasses::registerTransformer(const std::string& name, GNTransformer transformer)
{
    gnClassRegistry().transformers[name] = std::move(transformer);
}

const GNTransformer* GNFormClasses::transformer(const std::string& name)
{
    // The pointer handed out refers to the map's own entry. Adding other names leaves it valid,
    // and registering the same name again changes the transformer it points to.
    auto it = gnClassRegistry().transformers.find(name);
    return it == gnClassRegistry().transformers.end() ? nullptr : &it->second;
}

void GNFormClasses::setViewResolver(ViewResolver resolver)
{
    gnClassRegistry().resolver = std::move(resolver);
}

bool GNFormClasses::hasViewResolver()
{
    // Judged by the cell check alone; a resolver without that function counts as not installed.
    return static_cast<bool>(gnClassRegistry().resolver.isCellClass);
}

bool GNFormClasses::isCellClass(const std::string& name)
{
    const auto& r = gnClassRegistry().resolver;
    return r.isCellClass && r.isCellClass(name);
}

bool GNFormClasses::isScreenClass(const std::string& name)
{
    const auto& r = gnClassRegistry().resolver;
    return r.isScreenClass && r.isScreenClass(name);
}

bool GNFormClasses::isViewClass(const std::string& name)
{
    const auto& r = gnClassRegistry().resolver;
    return r.isViewClass && r.isViewClass(name);
}

GNValueClass GNFormClasses::classNamed(const std::string& name)
{
    if (name.empty())
        return {};
    auto found = gnLookUpClass(name);
    // With the bundle name "Shop", "Order" is tried as it stands and then as "Shop.Order". A match
    // on the second try returns a class carrying the longer name.
    if (found.isNone())
        found = gnLookUpClass(gnClassRegistry().bundleName + "." + name);
    return found;
}

void GNFormClasses::setBundleName(std::string name)
{
    gnClassRegistry().bundleName = std::move(name);
}

std::string GNFormClasses::superclassName(const std::string& name)
{
    static const std::map<std::string, std::string, std::less<>> builtinBases {
        { "NSMutableString", "NSString" }, { "NSMutableArray", "NSArray" }, { "NSMutableDictionary", "NSDictionary" },
        { "NSMutableIndexSet", "NSIndexSet" }, { "NSNumber", "NSValue" },
    };
    // The order of the checks matters: the table must come before the general built-in test, or
    // "NSMutableArray" would give "NSObject" instead of "NSArray".
    if (name.empty() || name == "NSObject")
        return "";
    if (auto it = builtinBases.find(name); it != builtinBases.end())
        return it->second;
    if (!GNValueClass::fromBuiltinName(name).isNone())
        return "NSObject";
    auto& r = gnClassRegistry();
    if (auto it = r.formBases.find(name); it != r.formBases.end())
        return it->second;
    if (!isFormClass(name))
        return "";
    std::string base = "NSObject";
    if (auto form = makeForm(name)) {
        // The instance's own table may be that of a class registered under
        // another name: its base is then the instance's class itself.
        const GNFieldTable* table = &form->fieldTable();
        // If "B" is registered and its table is named "B" with base table "A", the answer is "A".
        // If "C" is registered with a factory that makes a "B", the names differ and the answer is
        // "B". A table without a base leaves "NSObject".
        if (table->className() == name)
            table = table->base();
        if (table)
            base = table->className();
    }
    // Remembered so that later calls need not make another instance.
    r.formBases[name] = base;
    return base;
}
