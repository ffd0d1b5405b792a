#pragma once
// Field tables: each component class lists its scene-authored fields once, by their
// documented names, in a static describe():
//
//   static void describe(FieldTable<Door>& t) {
//       t.field("smooth", &Door::smooth);
//       t.field("DoorOpen", &Door::DoorOpen).required();
//       t.operation("OnClickDoor", &Door::OnClickDoor);
//   }
//
// The scene loader, its error messages and the debug inspector all read these tables.
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace nw {

using json = nlohmann::json;
class GameObject;
class Transform;
struct ComponentType;

// What the scene loader offers a field while it reads: objects by scene id, assets,
// components by type name.
class FieldContext {
  public:
    virtual ~FieldContext() = default;
    virtual GameObject* object(std::string_view id) = 0;
    virtual std::shared_ptr<Asset> asset(std::string_view kind, std::string_view name,
                                         std::string& err) = 0;
    virtual const ComponentType* componentType(std::string_view name) = 0;
};

// "#id", "#id:Type" or "#id:Type[1]" (the second component of that type).
struct ReferenceText {
    std::string id, type;
    int index = 0;
    static bool parse(std::string_view text, ReferenceText& out);
};
// Finds the component a reference names on obj: by type name if given, else the first
// that matches the wanted C++ type (checked by `matches`).
Component* resolveComponent(GameObject& obj, const ReferenceText& ref, FieldContext& ctx,
                            const std::function<bool(Component*)>& matches, std::string& err);

// A bound click handler: a public operation of a component, named in the scene file as
// "#id:Type.Operation".
struct Handler {
    Component* target = nullptr;
    const std::function<void(Component&)>* call = nullptr;
    std::string text;  // as written, for messages
    void operator()() const {
        if (target && call) (*call)(*target);
    }
    bool bound() const { return target && call; }
};

template <class T, class = void>
struct FieldCodec;  // read(json, T&, ctx, err) -> bool; typeName(); write(T) -> json

// Numbers and text ---------------------------------------------------------------------
template <>
struct FieldCodec<bool> {
    static const char* typeName() { return "bool"; }
    static bool read(const json& j, bool& v, FieldContext&, std::string& err) {
        if (!j.is_boolean()) return err = "expected true or false", false;
        v = j.get<bool>();
        return true;
    }
    static json write(bool v) { return v; }
};
template <>
struct FieldCodec<int> {
    static const char* typeName() { return "int"; }
    static bool read(const json& j, int& v, FieldContext&, std::string& err) {
        if (!j.is_number_integer()) return err = "expected a whole number", false;
        // Never wrapped: 99999999999 is not 1215752191.
        if (j.is_number_unsigned() ? j.get<std::uint64_t>() > std::numeric_limits<int>::max()
                                   : j.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                         j.get<std::int64_t>() > std::numeric_limits<int>::max())
            return err = "expected a whole number that fits an int, not " + j.dump(), false;
        v = j.get<int>();
        return true;
    }
    static json write(int v) { return v; }
};
template <>
struct FieldCodec<float> {
    static const char* typeName() { return "float"; }
    static bool read(const json& j, float& v, FieldContext&, std::string& err);
    static json write(float v) { return v; }
};
template <>
struct FieldCodec<std::string> {
    static const char* typeName() { return "string"; }
    static bool read(const json& j, std::string& v, FieldContext&, std::string& err) {
        if (!j.is_string()) return err = "expected a string", false;
        v = j.get<std::string>();
        return true;
    }
    static json write(const std::string& v) { return v; }
};
template <>
struct FieldCodec<vec2> {
    static const char* typeName() { return "vector2"; }
    static bool read(const json& j, vec2& v, FieldContext&, std::string& err);
    static json write(vec2 v) { return json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<vec3> {
    static const char* typeName() { return "vector3"; }
    static bool read(const json& j, vec3& v, FieldContext&, std::string& err);
    static json write(vec3 v) { return json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<vec4> {
    static const char* typeName() { return "vector4"; }
    static bool read(const json& j, vec4& v, FieldContext&, std::string& err);
    static json write(vec4 v) { return json::array({v.x, v.y, v.z, v.w}); }
};
template <>
struct FieldCodec<Color> {
    static const char* typeName() { return "colour"; }
    // [r, g, b], [r, g, b, a] on 0..1, or "#rrggbb" / "#rrggbbaa".
    static bool read(const json& j, Color& v, FieldContext&, std::string& err);
    static json write(Color c) { return json::array({c.r, c.g, c.b, c.a}); }
};
template <>
struct FieldCodec<quat> {
    static const char* typeName() { return "rotation (Euler degrees)"; }
    static bool read(const json& j, quat& v, FieldContext& c, std::string& err) {
        vec3 e;
        if (!FieldCodec<vec3>::read(j, e, c, err)) return false;
        v = eulerToQuat(e);
        return true;
    }
    static json write(const quat& q) { return FieldCodec<vec3>::write(quatToEuler(q)); }
};

// References ---------------------------------------------------------------------------
template <>
struct FieldCodec<GameObject*> {
    static const char* typeName() { return "scene object"; }
    static bool read(const json& j, GameObject*& v, FieldContext& ctx, std::string& err);
    static json write(GameObject* v);
};
template <>
struct FieldCodec<Transform*> {
    static const char* typeName() { return "transform"; }
    static bool read(const json& j, Transform*& v, FieldContext& ctx, std::string& err);
    static json write(Transform* v);
};
json writeComponentRef(const Component* c);
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static const char* typeName() { return "component"; }
    static bool read(const json& j, T*& v, FieldContext& ctx, std::string& err) {
        if (j.is_null()) return v = nullptr, true;
        ReferenceText ref;
        if (!j.is_string() || !ReferenceText::parse(j.get<std::string>(), ref))
            return err = "expected a reference \"#id\" or \"#id:Type\"", false;
        GameObject* obj = ctx.object(ref.id);
        if (!obj) return err = "reference \"" + j.get<std::string>() + "\" does not resolve", false;
        Component* c = resolveComponent(
            *obj, ref, ctx, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; }, err);
        if (!c) return false;
        v = dynamic_cast<T*>(c);
        return true;
    }
    static json write(T* v) { return writeComponentRef(v); }
};
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static const char* typeName() { return "asset"; }
    static bool read(const json& j, T*& v, FieldContext& ctx, std::string& err) {
        if (j.is_null()) return v = nullptr, true;
        const std::string prefix = std::string("asset:") + T::kKind + "/";
        if (!j.is_string() || j.get<std::string>().rfind(prefix, 0) != 0)
            return err = "expected \"" + prefix + "NAME\"", false;
        const std::string name = j.get<std::string>().substr(prefix.size());
        auto a = ctx.asset(T::kKind, name, err);
        if (!a) return false;
        v = dynamic_cast<T*>(a.get());
        if (!v) return err = "asset \"" + j.get<std::string>() + "\" is of another kind", false;
        return true;
    }
    static json write(T* v) {
        return v ? json("asset:" + std::string(T::kKind) + "/" + v->assetName()) : json();
    }
};
template <>
struct FieldCodec<Handler> {
    static const char* typeName() { return "handler"; }
    // "#id:Type.Operation" or "#id.Operation" (the first component that has it).
    static bool read(const json& j, Handler& v, FieldContext& ctx, std::string& err);
    static json write(const Handler& h) { return h.text.empty() ? json() : json(h.text); }
};
template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string typeNameStr() { return std::string("list of ") + FieldCodec<T>::typeName(); }
    static const char* typeName() { return "list"; }
    static bool read(const json& j, std::vector<T>& v, FieldContext& ctx, std::string& err) {
        if (!j.is_array()) return err = "expected a list", false;
        std::vector<T> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!FieldCodec<T>::read(j[i], out[i], ctx, err)) {
                err = "item " + std::to_string(i) + ": " + err;
                return false;
            }
        v = std::move(out);
        return true;
    }
    static json write(const std::vector<T>& v) {
        json a = json::array();
        for (const auto& x : v) a.push_back(FieldCodec<T>::write(x));
        return a;
    }
};

// Enumerations named by strings: NW_ENUM_FIELD(CollisionMode, {{"discrete", ...}, ...})
template <class E>
struct EnumNames;
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const char* typeName() { return "name"; }
    static bool read(const json& j, E& v, FieldContext&, std::string& err) {
        if (j.is_string())
            for (const auto& [n, e] : EnumNames<E>::names)
                if (j.get<std::string>() == n) return v = e, true;
        err = "expected one of";
        for (const auto& [n, e] : EnumNames<E>::names) err += std::string(" \"") + n + "\"";
        return false;
    }
    static json write(E v) {
        for (const auto& [n, e] : EnumNames<E>::names)
            if (e == v) return n;
        return nullptr;
    }
};
#define NW_ENUM_FIELD(E, ...)                                             \
    template <>                                                           \
    struct nw::EnumNames<E> {                                             \
        static constexpr std::pair<const char*, E> names[] = __VA_ARGS__; \
    }

// The largest magnitude a number of a float field may have unless the field says otherwise:
// far beyond any real distance, speed or time of the game, and far below where float
// arithmetic breaks (a collider of radius 1e18 flings the player out of the world).
inline constexpr double kMaxFieldMagnitude = 1e6;
// Sane ranges the field tables give their kinds of numbers.
inline constexpr double kPositionRange = 100000;  // metres either way
inline constexpr double kScaleRange = 10000;      // times, either sign
inline constexpr double kSizeRange = 10000;       // metres: sizes, radii, heights
inline constexpr double kSpeedRange = 1000;       // metres per second
inline constexpr double kGravityRange = 10000;    // the game's gravities, in its own units

// One field of a component class.
struct FieldInfo {
    std::string name;
    std::string type;
    bool required = false;   // a reference that may not be left empty
    bool reference = false;  // scene object, component, asset or handler
    // The range of every number the field holds (each component of a vector); checked at
    // load like the type.
    double min = -kMaxFieldMagnitude, max = kMaxFieldMagnitude;
    std::function<bool(Component&, const json&, FieldContext&, std::string&)> read;
    std::function<json(const Component&)> write;
    std::function<bool(const Component&)> empty;  // for required references
};

class FieldBuilder {
  public:
    explicit FieldBuilder(FieldInfo& f) : f_(&f) {}
    FieldBuilder& required() {
        f_->required = true;
        return *this;
    }
    // Every number of the field (each axis of a vector) lies in [lo, hi].
    FieldBuilder& range(double lo, double hi) {
        f_->min = lo;
        f_->max = hi;
        return *this;
    }

  private:
    FieldInfo* f_;
};

// Reads a field from the scene file: its range first, then its type.
bool readField(const FieldInfo& f, Component& c, const json& j, FieldContext& ctx,
               std::string& err);
// Whether every number in j (a number, or a list of them, nested once) lies in [lo, hi].
bool numbersInRange(const json& j, double lo, double hi, std::string& err);

template <class T>
struct IsReferenceField : std::bool_constant<std::is_pointer_v<T>> {};
template <>
struct IsReferenceField<Handler> : std::true_type {};
// Reads a field from the scene file: its range first, then its type.
bool readField(const FieldInfo& f, Component& c, const json& j, FieldContext& ctx,
               std::string& err);
// Whether every number in j (a number, or a list of them, nested once) lies in [lo, hi].
bool numbersInRange(const json& j, double lo, double hi, std::string& err);

template <class T>
struct IsReferenceField<std::vector<T>> : IsReferenceField<T> {};

template <class T>
bool isEmptyValue(const T& v) {
    if constexpr (std::is_pointer_v<T>)
        return v == nullptr;
    else if constexpr (std::is_same_v<T, Handler>)
        return !v.bound();
    else if constexpr (requires { v.empty(); })
        return v.empty();
    else
        return false;
}

template <class C>
class FieldTable {
  public:
    FieldTable(std::vector<FieldInfo>& fields,
               std::vector<std::pair<std::string, std::function<void(Component&)>>>& ops)
        : fields_(fields), ops_(ops) {}

    template <class M, class Base>
    requires std::derived_from<C, Base> FieldBuilder field(const char* name, M Base::*member) {
        FieldInfo f;
        f.name = name;
        f.type = FieldCodec<M>::typeName();
        f.reference = IsReferenceField<M>::value;
        if constexpr (std::is_same_v<M, int>) {
            f.min = std::numeric_limits<int>::min();
            f.max = std::numeric_limits<int>::max();
        }
        f.read = [member](Component& c, const json& j, FieldContext& ctx, std::string& err) {
            return FieldCodec<M>::read(j, static_cast<C&>(c).*member, ctx, err);
        };
        f.write = [member](const Component& c) {
            return json(FieldCodec<M>::write(static_cast<const C&>(c).*member));
        };
        f.empty = [member](const Component& c) {
            return isEmptyValue(static_cast<const C&>(c).*member);
        };
        fields_.push_back(std::move(f));
        return FieldBuilder(fields_.back());
    }

    // A public operation that on-screen buttons can name as their click handler.
    template <class Base>
    requires std::derived_from<C, Base>
    void operation(const char* name, void (Base::*fn)()) {
        ops_.emplace_back(name, [fn](Component& c) { (static_cast<C&>(c).*fn)(); });
    }

  private:
    std::vector<FieldInfo>& fields_;
    std::vector<std::pair<std::string, std::function<void(Component&)>>>& ops_;
};

}  // namespace nw
