/*
 * Keeps one table of assets for the whole program, by kind and name, and makes missing ones on
 * demand. findAny looks in the table, then asks the kind's single maker, then the added makers in
 * the order they were added. The first result that is not null is named, stored and returned, so
 * later lookups share it.
 */
#include "engine/scene/Assets.h"

namespace tc {
namespace {
struct AssetState {
    std::map<std::string, std::map<std::string, std::shared_ptr<Asset>>> byKind;
    std::map<std::string, Assets::Maker> makers;
    std::map<std::string, std::vector<Assets::Maker>> moreMakers;
};
AssetState& st() {
    static AssetState s;
    return s;
}
}  // namespace

std::shared_ptr<Asset> Assets::findAny(const std::string& kind, const std::string& name) {
    auto& s = st();
    // The reference stays valid if a maker adds other assets meanwhile, because map nodes do not
    // move.
    auto& m = s.byKind[kind];
    if (auto it = m.find(name); it != m.end()) return it->second;
    auto keep = [&](std::shared_ptr<Asset> made) {
        made->name = name;
        m[name] = made;
        return made;
    };
    if (auto mk = s.makers.find(kind); mk != s.makers.end())
        if (auto made = mk->second(name)) return keep(made);
    if (auto more = s.moreMakers.find(kind); more != s.moreMakers.end())
        for (auto& maker : more->second)
            if (auto made = maker(name)) return keep(made);
    return nullptr;
}

void Assets::addAny(const std::string& kind, std::shared_ptr<Asset> a) {
    if (!a) return;
    // Replaces an asset of the same name in the table.
    st().byKind[kind][a->name] = std::move(a);
}

void Assets::setMaker(const std::string& kind, Maker maker) { st().makers[kind] = std::move(maker); }

void Assets::addMaker(const std::string& kind, Maker maker) { st().moreMakers[kind].push_back(std::move(maker)); }

std::vector<std::string> Assets::names(const std::string& kind) {
    std::vector<std::string> out;
    for (auto& [n, a] : st().byKind[kind]) out.push_back(n);
    return out;
}

void Assets::clearKind(const std::string& kind) { st().byKind[kind].clear(); }

}  // namespace tc
