#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"

namespace nw {

// A component class as scene files know it: its name, how to make one, its field table,
// its operations and the hooks it overrides.
struct ComponentType {
    std::string name;
    std::uint32_t hooks = 0;
    std::function<std::unique_ptr<Component>()> make;  // empty for abstract names
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<std::pair<std::string, std::function<void(Component&)>>> operations;

    const FieldInfo* field(std::string_view n) const;
    const std::function<void(Component&)>* operation(std::string_view n) const;
};

// Every component type scene files can name, built-in and game ones alike. Facilities and
// the game register theirs explicitly at start-up (registerXxxComponents functions), so no
// registration is lost to the linker.
struct ComponentRegistry {
    template <class T>
    ComponentType& add(std::string name) {
        ComponentType& t = types_[name];
        t.name = name;
        t.hooks = hooksOf<T>();
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            t.make = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        t.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        t.fields.clear();
        t.operations.clear();
        if constexpr (requires(FieldTable<T>& ft) { T::describe(ft); }) {
            FieldTable<T> ft(t.fields, t.operations);
            T::describe(ft);
        }
        return t;
    }
    // A name for a base class (for example "Collider"), usable in references but not made.
    template <class T>
    ComponentType& addAbstract(std::string name) {
        ComponentType& t = types_[name];
        t.name = name;
        t.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        return t;
    }

    const ComponentType* find(std::string_view name) const;
    // Makes a component of that type and attaches it, with the type recorded.
    Component* create(const ComponentType& type, GameObject& obj) const;
    template <class T>
    T& create(GameObject& obj, std::string_view name) const {
        return *static_cast<T*>(create(*find(name), obj));
    }
    const std::map<std::string, ComponentType, std::less<>>& types() const { return types_; }

private:
    std::map<std::string, ComponentType, std::less<>> types_;
};

}  // namespace nw
