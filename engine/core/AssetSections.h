#pragma once
// Sections of a scene file's "assets" object, each a list of one kind of asset:
//
//   "assets": {"materials": [{"name": "Road", "color": "#333333", "lit": true}]}
//
// The layer that owns the kind describes its section once, in a .cpp file, as a
// component describes its fields:
//
//   TC_ASSET_SECTION(Material, "materials", {
//       t.field("color", &Material::color);
//       t.field("texture", &Material::texture);
//   })
//
// Every entry is an object with a "name" (the asset's) and the listed keys; the scene
// loader reports any other key and each value that does not fit.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Registry.h"

namespace tc {

struct AssetSection {
    std::string name;  // the key in "assets", e.g. "materials"
    std::string kind;  // the asset kind of its entries, e.g. "material"
    std::function<std::shared_ptr<Asset>()> make;
    struct Key {
        std::string name;
        std::function<void(Asset&, const json&, FieldContext&, SceneObject& from)> set;  // throws FieldError
    };
    std::vector<Key> keys;  // "name" first
    const Key* key(const std::string& n) const;
};

class AssetSections {
public:
    static void add(AssetSection section);
    static const AssetSection* find(const std::string& name);
    static std::vector<const AssetSection*> all();  // by name
};

template <class A>
class AssetSectionBuilder {
public:
    explicit AssetSectionBuilder(AssetSection& s) : s_(s) {}
    template <class C, class F>
    AssetSectionBuilder& field(const std::string& name, F C::*member) {
        static_assert(std::is_base_of_v<C, A>, "member of another class");
        s_.keys.push_back({name, [member](Asset& a, const json& j, FieldContext& ctx, SceneObject& from) {
                               Codec<F>::set(static_cast<A&>(a).*member, j, ctx, from);
                           }});
        return *this;
    }

private:
    AssetSection& s_;
};

template <class A, class Build>
bool addAssetSection(const char* name, Build&& build) {
    AssetSection s;
    s.name = name;
    s.kind = A::kKind;
    s.make = [] { return std::make_shared<A>(); };
    AssetSectionBuilder<A> b(s);
    b.field("name", &Asset::name);
    build(b);
    AssetSections::add(std::move(s));
    return true;
}

#define TC_ASSET_SECTION(Type, Section, ...)                                                \
    [[maybe_unused]] static const bool TC_CONCAT(tc_asset_section_, __COUNTER__) =           \
        ::tc::addAssetSection<Type>(Section, []([[maybe_unused]] ::tc::AssetSectionBuilder<Type>& t) __VA_ARGS__);

}  // namespace tc
