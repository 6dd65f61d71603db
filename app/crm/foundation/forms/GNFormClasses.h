#pragma once
#include <functional>
#include <memory>
#include <string>

#include "crm/foundation/forms/GNValue.h"

// The names a field dictionary may use for classes, resolved here: form-model
// classes (records that adopt GNForm) register a factory; value transformers
// register by name; cells, screens and views are known only to the layer that
// has views, which installs a resolver at start-up. Main thread.
class GNFormClasses {
public:
    static void registerFormClass(const std::string& name, std::function<std::shared_ptr<GNForm>()> make);
    static bool isFormClass(const std::string& name);
    // A new empty instance of the class; nullptr for a name not registered.
    static std::shared_ptr<GNForm> makeForm(const std::string& name);

    static void registerTransformer(const std::string& name, GNTransformer transformer);
    // nullptr when no transformer has the name.
    static const GNTransformer* transformer(const std::string& name);

    struct ViewResolver {
        std::function<bool(const std::string& name)> isCellClass;
        std::function<bool(const std::string& name)> isScreenClass;
        std::function<bool(const std::string& name)> isViewClass;
    };
    static void setViewResolver(ViewResolver resolver);
    static bool hasViewResolver();
    static bool isCellClass(const std::string& name);
    static bool isScreenClass(const std::string& name);
    static bool isViewClass(const std::string& name);

    // The class a "class" text names: a class of the platform ("NSArray"), a
    // form class or a screen class, tried again with the application's
    // bundle name and "."; None when nothing has the name.
    static GNValueClass classNamed(const std::string& name);
    // The class a class of that name derives from ("NSMutableArray" gives
    // "NSArray", a record its base record, a platform class "NSObject");
    // "" for the root class and for names whose ancestry is not known.
    static std::string superclassName(const std::string& name);
    // The application's bundle name (for "Bundle.Class" names).
    static void setBundleName(std::string name);
};
