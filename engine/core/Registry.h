/*
 * Turns typed members and member functions into type-erased entries that can be read, written and
 * called by name with JSON. TC_COMPONENT runs Registry::add during static initialisation; it
 * creates a TypeInfo, lets the class fill it through a TypeBuilder, works out which callbacks the
 * class overrides and files the result. Each field entry goes through the Codec chosen by the
 * member's C++ type. The stored functions cast Component& to the registered class without a check,
 * so an entry may only be used on a component of the class it was made for.
 */
#pragma once
// The component registry: each component class describes itself once (type name,
// factory, fields, named methods and routines). The same description serves the scene
// loader, the state dump, scenario scripts, control bindings, start-by-name and the
// scene checker. Values travel as JSON.
//
//   TC_COMPONENT(Parking, {
//       t.field("last", &Parking::last);
//       t.field("ParkingBar", &Parking::ParkingBar);
//       t.method("Parking_Done", &LevelsArchitecture::Parking_Done);
//       t.routine("simplestart", &LevelsArchitecture::simplestart);
//   })
//
// Use the macro in the class's .cpp file, in the class's namespace, with the
// unqualified class name: that name is the type name used by scene files.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/routines/Routine.h"
#include "engine/core/Assets.h"

namespace tc {

using json = nlohmann::json;

// A value that does not fit the field; the loader adds file, line and JSON path.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a field setter needs from its caller: resolving reference paths relative to
// the component's object.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // nullptr when the path does not resolve.
    virtual SceneObject* resolve(const std::string& path, SceneObject& from) = 0;
};

// Resolves against the component's own scene (absolute "/A/B", relative "B/C",
// "..", "."). Used by scripts and tests.
class SceneFieldContext : public FieldContext {
public:
    SceneObject* resolve(const std::string& path, SceneObject& from) override;
};

// Codec<T>::kind derives this from the C++ type of a member. Ref<Transform> counts as ObjectRef,
// because it is written as the path of the object that owns the transform.
enum class FieldType { Bool, Int, Float, String, Vec2, Vec3, Color, Enum, ObjectRef, ComponentRef, Asset, Array, Other };
// None is both "takes no argument" for a method and the answer of argTypeOf() for null, arrays and
// objects.
enum class ArgType { None, Bool, Int, Float, String };

// One named value of a component. Properties made from functions use the same structure as real
// members, so callers need not tell them apart.
struct FieldInfo {
    std::string name;
    FieldType type = FieldType::Other;
    FieldType elementType = FieldType::Other;  // for arrays
    // TypeBuilder::field() stores the asset kind for assets and arrays of assets, and "ref" for
    // arrays of references.
    std::string detail;                         // referenced component type, asset kind or enum
    // Filled by enumField() only; the numbers are the enumerator values, not positions in the
    // list.
    std::vector<std::pair<std::string, int>> enumNames;
    std::function<json(const Component&)> get;
    std::function<void(Component&, const json&, FieldContext&)> set;  // empty: read-only
};

// A callable entry. The argument pointer may be null, which stands for a call without argument;
// entries that take one check it themselves before the call.
struct MethodInfo {
    std::string name;
    ArgType arg = ArgType::None;
    bool routine = false;
    std::function<void(Component&, const json* arg)> invoke;
};

struct TypeInfo {
    std::string name;
    // type_index has no default constructor, so void stands in until Registry::add sets the real
    // class.
    std::type_index type = typeid(void);
    // Makes an unattached component whose reference fields already carry their names.
    std::function<std::unique_ptr<Component>()> factory;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // Bit set of the engine callbacks the class overrides. Registry::add replaces the default,
    // which claims all of them.
    unsigned callbacks = kAllCallbacks;

    const FieldInfo* field(const std::string& n) const;
    const MethodInfo* method(const std::string& n) const;
};

// ---- value codecs ------------------------------------------------------------------

template <class T, class = void>
struct Codec;  // specialised below

// These traits let TypeBuilder::field() choose extra steps at compile time: naming references, and
// recording element types and asset kinds.
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsAssetPtr : std::false_type {};
// True only for pointers to Asset types, so that kKind is read from element types that are meant
// to have one.
template <class T>
struct IsAssetPtr<std::shared_ptr<T>> : std::bool_constant<std::is_base_of_v<Asset, T>> {};

std::string jsonTypeName(const json& v);
// Returns a reference, so for an unregistered class it refers to a static empty string rather than
// to a temporary.
const std::string& registeredName(std::type_index t);  // "" when not registered

// Every codec offers kind, get and set. A setter checks, converts or resolves its whole input
// before it writes, so a FieldError leaves the old value in place; keep that order when adding a
// codec. Checks are strict: a boolean field takes true, but not 1 or "true".
template <>
struct Codec<bool> {
    static constexpr FieldType kind = FieldType::Bool;
    static json get(const bool& v) { return v; }
    static void set(bool& v, const json& j, FieldContext&, SceneObject&) {
        if (!j.is_boolean()) throw FieldError("expected a boolean, got " + jsonTypeName(j));
        v = j.get<bool>();
    }
};
template <>
struct Codec<int> {
    static constexpr FieldType kind = FieldType::Int;
    static json get(const int& v) { return v; }
    static void set(int& v, const json& j, FieldContext&, SceneObject&);
};
// Accepts integers too, so 3 and 3.0 load alike, whereas the int codec refuses 3.0.
template <>
struct Codec<float> {
    static constexpr FieldType kind = FieldType::Float;
    static json get(const float& v);
    static void set(float& v, const json& j, FieldContext&, SceneObject&);
};
template <>
struct Codec<std::string> {
    static constexpr FieldType kind = FieldType::String;
    static json get(const std::string& v) { return v; }
    static void set(std::string& v, const json& j, FieldContext&, SceneObject&) {
        if (!j.is_string()) throw FieldError("expected a string, got " + jsonTypeName(j));
        v = j.get<std::string>();
    }
};
template <>
struct Codec<Vec2> {
    static constexpr FieldType kind = FieldType::Vec2;
    static json get(const Vec2& v) { return json::array({v.x, v.y}); }
    static void set(Vec2& v, const json& j, FieldContext&, SceneObject&);
};
template <>
struct Codec<Vec3> {
    static constexpr FieldType kind = FieldType::Vec3;
    static json get(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
    static void set(Vec3& v, const json& j, FieldContext&, SceneObject&);
};
// Reads "#rrggbb", "#rrggbbaa" or an array of three or four numbers, with alpha 1 when left out.
// It is written back as four numbers.
template <>
struct Codec<Color> {
    static constexpr FieldType kind = FieldType::Color;
    static json get(const Color& c) { return json::array({c.r, c.g, c.b, c.a}); }
    static void set(Color& c, const json& j, FieldContext&, SceneObject&);
};

SceneObject* resolveRefValue(const json& j, FieldContext& ctx, SceneObject& from);  // throws FieldError
json refValue(const SceneObject* o);

template <>
struct Codec<Ref<SceneObject>> {
    static constexpr FieldType kind = FieldType::ObjectRef;
    static json get(const Ref<SceneObject>& r) { return refValue(r.get()); }
    static void set(Ref<SceneObject>& r, const json& j, FieldContext& ctx, SceneObject& from) {
        std::string keep = r.name();
        r.reset(resolveRefValue(j, ctx, from));
        r.setName(keep);
    }
};
template <>
struct Codec<Ref<Transform>> {
    static constexpr FieldType kind = FieldType::ObjectRef;
    static json get(const Ref<Transform>& r) { return refValue(r.get() ? &r.get()->object() : nullptr); }
    static void set(Ref<Transform>& r, const json& j, FieldContext& ctx, SceneObject& from) {
        std::string keep = r.name();
        SceneObject* o = resolveRefValue(j, ctx, from);
        // The path names an object and the reference then takes that object's transform; JSON null
        // gives an empty reference.
        r.reset(o ? &o->transform() : nullptr);
        r.setName(keep);
    }
};
// The JSON value names only the object; the component is looked up on it by the type C of the
// field. A field of type Ref<C> holding "/A/B" therefore loads the C found on /A/B, and an object
// without one is an error, not an empty reference. Reading gives the object's path again.
template <class C>
struct Codec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static constexpr FieldType kind = FieldType::ComponentRef;
    static json get(const Ref<C>& r) { return refValue(r.get() ? &r.get()->object() : nullptr); }
    static void set(Ref<C>& r, const json& j, FieldContext& ctx, SceneObject& from) {
        std::string keep = r.name();
        SceneObject* o = resolveRefValue(j, ctx, from);
        C* c = nullptr;
        if (o) {
            c = o->getComponent<C>();
            if (!c) throw FieldError("object " + o->path() + " has no component of the referenced type");
        }
        r.reset(c);
        r.setName(keep);
    }
};
// Assets travel by name, with null for an empty pointer. The field shares ownership of the asset
// it finds, and an unknown name is an error that includes the kind, so that a name of the wrong
// kind can be recognised.
template <class A>
struct Codec<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    static constexpr FieldType kind = FieldType::Asset;
    static json get(const std::shared_ptr<A>& a) { return a ? json(a->name) : json(nullptr); }
    static void set(std::shared_ptr<A>& a, const json& j, FieldContext&, SceneObject&) {
        if (j.is_null()) {
            a.reset();
            return;
        }
        if (!j.is_string()) throw FieldError("expected an asset name, got " + jsonTypeName(j));
        auto found = Assets::find<A>(j.get<std::string>());
        if (!found) throw FieldError("unknown " + std::string(A::kKind) + " asset: " + j.get<std::string>());
        a = found;
    }
};
// Handles numbers only. Names are the business of TypeBuilder::enumField(), which puts its own
// setter in place of this one.
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr FieldType kind = FieldType::Enum;
    static json get(const E& v) { return int(v); }
    static void set(E& v, const json& j, FieldContext&, SceneObject&) {
        if (!j.is_number_integer()) throw FieldError("expected an enum value, got " + jsonTypeName(j));
        v = E(j.get<int>());
    }
};
template <class T>
struct Codec<std::vector<T>> {
    static constexpr FieldType kind = FieldType::Array;
    static json get(const std::vector<T>& v) {
        json a = json::array();
        for (auto& e : v) a.push_back(Codec<T>::get(e));
        return a;
    }
    static void set(std::vector<T>& v, const json& j, FieldContext& ctx, SceneObject& from) {
        if (!j.is_array()) throw FieldError("expected an array, got " + jsonTypeName(j));
        // Filled separately and moved into the field at the end, so one bad element leaves the
        // whole old array as it was.
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                Codec<T>::set(out[i], j[i], ctx, from);
            } catch (const FieldError& e) {
                // The index is put in front at each level, so an error in nested arrays reads from
                // the outside in, such as "[1]: [0]: expected ...".
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        // Keep the field names of references for their messages.
        for (size_t i = 0; i < out.size() && i < v.size(); ++i) {
            // Names are carried over by position. When the new array is longer than the old one,
            // the additional references have no name and report themselves as plain "reference".
            if constexpr (IsRef<T>::value) out[i].setName(v[i].name());
        }
        v = std::move(out);
    }
};

// ---- the registry --------------------------------------------------------------------

class Registry {
public:
    static const TypeInfo* find(const std::string& name);
    static const TypeInfo* find(std::type_index t);
    // Looks up the class of the live object, not the static type of the argument.
    static const TypeInfo* findByInstance(const Component& c);
    // Sorted by name, with one entry per name; a class that came second under a taken name is not
    // listed.
    static std::vector<const TypeInfo*> all();
    static void add(std::unique_ptr<TypeInfo> info);

    template <class T, class Build>
    static bool add(const char* name, Build&& build);

    // Invokes a registered method (or starts a registered routine) by name; arg may
    // be null. False when the method is unknown. Throws FieldError on a bad argument.
    static bool invoke(Component& c, const std::string& method, const json* arg);
    // Writes a registered field from JSON; throws FieldError.
    static bool setField(Component& c, const std::string& field, const json& value, FieldContext& ctx);
    // nullopt means that the class or field is unknown. An empty reference is a known field and
    // gives JSON null instead.
    static std::optional<json> getField(const Component& c, const std::string& field);
    // Every registered field of the component, as one JSON object.
    static json fields(const Component& c);
};

// Picks the argument type that matches a JSON value: 2 is Int and 2.0 is Float.
ArgType argTypeOf(const json& j);
// Must not return. The method wrappers below read through the argument pointer right after calling
// it, and that pointer may be null.
void invokeArgError(const std::string& method, ArgType want, const json* got);

// Collects the description of one class. Calls return the builder so that they can be chained, and
// entries keep the order in which they are made.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // C is deduced separately from T because a member inherited from a base has a pointer type
    // that names the base. The assertion then rejects members of unrelated classes.
    template <class C, class F>
    TypeBuilder& field(const std::string& name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "member of another class");
        FieldInfo f;
        f.name = name;
        f.type = Codec<F>::kind;
        if constexpr (IsVector<F>::value) f.elementType = Codec<typename F::value_type>::kind;
        if constexpr (IsRef<F>::value) {
            // Name the reference after its field, for MissingReference messages.
            nameRefs_.push_back([member, name](Component& c) { (static_cast<T&>(c).*member).setName(name); });
        }
        if constexpr (IsVector<F>::value) {
            if constexpr (IsRef<typename F::value_type>::value) f.detail = "ref";
            if constexpr (IsAssetPtr<typename F::value_type>::value) f.detail = F::value_type::element_type::kKind;
        }
        if constexpr (IsAssetPtr<F>::value) f.detail = F::element_type::kKind;
        f.get = [member](const Component& c) { return Codec<F>::get(static_cast<const T&>(c).*member); };
        // The component's own object is the starting point for relative paths, so the component
        // must already be attached to an object when a field is set.
        f.set = [member](Component& c, const json& j, FieldContext& ctx) {
            Codec<F>::set(static_cast<T&>(c).*member, j, ctx, c.object());
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // An enum field whose values may also be written by name.
    template <class C, class E>
    TypeBuilder& enumField(const std::string& name, E C::*member, std::vector<std::pair<std::string, int>> names) {
        // Registers the field the ordinary way and then replaces the setter of the entry just
        // added. The getter stays, so with {"Open", 1} both "Open" and 1 store the value 1, and a
        // dump shows 1.
        field(name, member);
        // This reference points into the vector and holds only until the next entry is added.
        FieldInfo& f = info_.fields.back();
        f.enumNames = names;
        // The names are captured by value, as the setter outlives this call.
        f.set = [member, names](Component& c, const json& j, FieldContext&) {
            if (j.is_string()) {
                for (auto& [n, v] : names)
                    if (n == j.get<std::string>()) {
                        static_cast<T&>(c).*member = E(v);
                        return;
                    }
                throw FieldError("unknown enum name: " + j.get<std::string>());
            }
            if (!j.is_number_integer()) throw FieldError("expected an enum name or number, got " + jsonTypeName(j));
            static_cast<T&>(c).*member = E(j.get<int>());
        };
        return *this;
    }

    // A value reached through functions (engine component state). Without a setter it
    // is read-only: dumped, never loaded.
    TypeBuilder& property(const std::string& name, FieldType type, std::function<json(const T&)> get,
                          std::function<void(T&, const json&)> set = {}) {
        FieldInfo f;
        f.name = name;
        f.type = type;
        f.get = [get](const Component& c) { return get(static_cast<const T&>(c)); };
        // The setter is stored only if one was given; wrapping an empty function would make the
        // property look writable and defeat the read-only check in Registry::setField().
        if (set) f.set = [set](Component& c, const json& j, FieldContext&) { set(static_cast<T&>(c), j); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // "enabled": the component's own switch, as a scene file or a script sets it.
    TypeBuilder& enabledProperty() {
        // Uses the component's functions instead of a member pointer, so a change made from JSON
        // takes the same way as one made in code.
        return property("enabled", FieldType::Bool, [](const T& c) { return json(c.enabled()); },
                        [](T& c, const json& j) {
                            if (!j.is_boolean()) throw FieldError("expected a boolean, got " + jsonTypeName(j));
                            c.setEnabled(j.get<bool>());
                        });
    }

    // The overloads choose the argument type from the signature of the function. With none
    // declared, an argument passed by the caller is ignored.
    template <class C>
    TypeBuilder& method(const std::string& name, void (C::*fn)()) {
        return addMethod(name, ArgType::None, false, [fn](Component& c, const json*) { (static_cast<T&>(c).*fn)(); });
    }
    template <class C>
    TypeBuilder& method(const std::string& name, void (C::*fn)(bool)) {
        return addMethod(name, ArgType::Bool, false, [fn, name](Component& c, const json* a) {
            if (!a || !a->is_boolean()) invokeArgError(name, ArgType::Bool, a);
            (static_cast<T&>(c).*fn)(a->get<bool>());
        });
    }
    // Needs a JSON integer, so 2.0 is refused.
    template <class C>
    TypeBuilder& method(const std::string& name, void (C::*fn)(int)) {
        return addMethod(name, ArgType::Int, false, [fn, name](Component& c, const json* a) {
            if (!a || !a->is_number_integer()) invokeArgError(name, ArgType::Int, a);
            (static_cast<T&>(c).*fn)(a->get<int>());
        });
    }
    // Takes any JSON number: an integer 2 arrives as 2.0f.
    template <class C>
    TypeBuilder& method(const std::string& name, void (C::*fn)(float)) {
        return addMethod(name, ArgType::Float, false, [fn, name](Component& c, const json* a) {
            if (!a || !a->is_number()) invokeArgError(name, ArgType::Float, a);
            (static_cast<T&>(c).*fn)(a->get<float>());
        });
    }
    template <class C>
    TypeBuilder& method(const std::string& name, void (C::*fn)(std::string)) {
        return addMethod(name, ArgType::String, false, [fn, name](Component& c, const json* a) {
            if (!a || !a->is_string()) invokeArgError(name, ArgType::String, a);
            (static_cast<T&>(c).*fn)(a->get<std::string>());
        });
    }
    // A separate overload is needed because a member pointer must match exactly; one taking const
    // std::string& does not convert to one taking std::string.
    template <class C>
    TypeBuilder& method(const std::string& name, void (C::*fn)(const std::string&)) {
        return addMethod(name, ArgType::String, false, [fn, name](Component& c, const json* a) {
            if (!a || !a->is_string()) invokeArgError(name, ArgType::String, a);
            (static_cast<T&>(c).*fn)(a->get<std::string>());
        });
    }
    // The Routine returned by the call is dropped, so whoever starts one by name gets no handle to
    // it.
    template <class C>
    TypeBuilder& routine(const std::string& name, Routine (C::*fn)()) {
        return addMethod(name, ArgType::None, true, [fn](Component& c, const json*) { (static_cast<T&>(c).*fn)(); });
    }
    template <class C>
    TypeBuilder& routine(const std::string& name, Routine (C::*fn)(float)) {
        return addMethod(name, ArgType::Float, true, [fn, name](Component& c, const json* a) {
            if (!a || !a->is_number()) invokeArgError(name, ArgType::Float, a);
            (static_cast<T&>(c).*fn)(a->get<float>());
        });
    }

    // One step per reference field, to be run on each new component. It is public because
    // Registry::add moves it out once the description is built.
    std::vector<std::function<void(Component&)>> nameRefs_;

private:
    TypeBuilder& addMethod(const std::string& name, ArgType arg, bool routine,
                           std::function<void(Component&, const json*)> fn) {
        // The braces fill MethodInfo in the order of its members, so reordering them there means
        // changing this line too.
        info_.methods.push_back({name, arg, routine, std::move(fn)});
        return *this;
    }
    // Not owned: the builder must not outlive the description it fills.
    TypeInfo& info_;
};

// T needs a default constructor and must derive from Component. The constant result exists so that
// the call can initialise the static variable in TC_COMPONENT.
template <class T, class Build>
bool Registry::add(const char* name, Build&& build) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = typeid(T);
    TypeBuilder<T> b(*info);
    build(b);
    // The builder ends with this function while the factory lives on, so the list moves to shared
    // storage; copies of the factory then share one list.
    auto namers = std::make_shared<std::vector<std::function<void(Component&)>>>(std::move(b.nameRefs_));
    info->factory = [namers]() -> std::unique_ptr<Component> {
        auto c = std::make_unique<T>();
        // Runs before any field is loaded, so a reference that the scene leaves empty can still
        // name its field in a MissingReference.
        for (auto& n : *namers) n(*c);
        return c;
    };
    unsigned bits = 0;
    // If T only inherits onFrame, the type of &T::onFrame still names Component as its class. An
    // override in T, or in a class between the two, changes that type, so a difference means the
    // callback is implemented. The signature has to match the one compared here, and the same test
    // serves the callbacks below.
    if (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>) bits |= kOnFrame;
    if (!std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>) bits |= kOnPhysicsStep;
    if (!std::is_same_v<decltype(&T::onAfterFrame), void (Component::*)()>) bits |= kOnAfterFrame;
    if (!std::is_same_v<decltype(&T::onGui), void (Component::*)()>) bits |= kOnGui;
    using OnCollider = void (Component::*)(Collider&);
    using OnCollision = void (Component::*)(Collision&);
    // All the trigger and collision callbacks share a single bit; overriding one of them is enough
    // to set it.
    if (!std::is_same_v<decltype(&T::onTriggerEnter), OnCollider> || !std::is_same_v<decltype(&T::onTriggerStay), OnCollider> ||
        !std::is_same_v<decltype(&T::onTriggerLeave), OnCollider> ||
        !std::is_same_v<decltype(&T::onCollisionBegin), OnCollision> ||
        !std::is_same_v<decltype(&T::onCollisionEnd), OnCollision>)
        bits |= kOnPhysicsEvents;
    // A class may declare a static hearsStaticGeometry to decide for itself. One without that
    // member gets the bit whenever it has a physics callback, and a class with no such callback
    // never gets it.
    if constexpr (requires { T::hearsStaticGeometry; }) {
        if ((bits & kOnPhysicsEvents) && T::hearsStaticGeometry) bits |= kHearsStaticGeometry;
    } else if (bits & kOnPhysicsEvents) {
        bits |= kHearsStaticGeometry;
    }
    info->callbacks = bits;
    add(std::move(info));
    return true;
}

// Two levels are needed so that __COUNTER__ is expanded before the tokens are joined. Joined
// directly, each use would give the same variable name, and a second component in one .cpp file
// would not compile.
#define TC_CONCAT_INNER(a, b) a##b
#define TC_CONCAT(a, b) TC_CONCAT_INNER(a, b)
// The body is variadic because its commas would otherwise split it into several macro arguments.
// It becomes the body of a lambda whose parameter is called t, the name that the body has to use.
// #Type is the text exactly as written, so a qualified name would become part of the registered
// name.
#define TC_COMPONENT(Type, ...)                                                         \
    [[maybe_unused]] static const bool TC_CONCAT(tc_registered_, __COUNTER__) =        \
        ::tc::Registry::add<Type>(#Type, []([[maybe_unused]] ::tc::TypeBuilder<Type>& t) __VA_ARGS__);

}  // namespace tc
