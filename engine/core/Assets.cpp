/*
 * Keeps one process-wide store of assets by kind and name and fills it on demand. A lookup returns
 * the stored asset or asks the kind's makers in turn, then names and stores the first result, so
 * later lookups share that object. Prefetching fills the same store ahead of lookups.
 */
#include "engine/core/Assets.h"

#include <algorithm>

namespace tc {
namespace {
struct AssetState {
    std::map<std::string, std::map<std::string, std::shared_ptr<Asset>>> byKind;
    std::map<std::string, Assets::Maker> makers;
    std::map<std::string, std::vector<Assets::Maker>> moreMakers;
    std::map<std::string, Assets::BatchMaker> batchMakers;
};
AssetState& st() {
    static AssetState s;
    return s;
}
}  // namespace

std::shared_ptr<Asset> Assets::findAny(const std::string& kind, const std::string& name) {
    auto& s = st();
    // Indexing creates an empty map for a new kind. The reference survives later insertions, so a
    // maker may add other assets meanwhile.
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
    // A miss is not stored, so the next lookup of this name asks the makers again.
    return nullptr;
}

void Assets::addAny(const std::string& kind, std::shared_ptr<Asset> a) {
    if (!a) return;
    st().byKind[kind][a->name] = std::move(a);
}

void Assets::setMaker(const std::string& kind, Maker maker) {
    st().makers[kind] = std::move(maker);
    st().batchMakers.erase(kind);
}

void Assets::setBatchMaker(const std::string& kind, BatchMaker maker) { st().batchMakers[kind] = std::move(maker); }

void Assets::prefetch(const std::string& kind, const std::vector<std::string>& names) {
    auto& s = st();
    auto bm = s.batchMakers.find(kind);
    if (bm == s.batchMakers.end() || !bm->second) return;
    auto& m = s.byKind[kind];
    std::vector<std::string> wanted;
    // With "b" already stored, {"a", "b", "a"} leaves just {"a"}.
    for (const std::string& n : names)
        if (!m.count(n) && std::find(wanted.begin(), wanted.end(), n) == wanted.end()) wanted.push_back(n);
    if (wanted.empty()) return;
    std::vector<std::shared_ptr<Asset>> made = bm->second(wanted);
    // Results pair with names by position; a short list or a null entry leaves those names
    // unstored.
    for (size_t i = 0; i < wanted.size() && i < made.size(); ++i)
        if (made[i]) {
            made[i]->name = wanted[i];
            m[wanted[i]] = std::move(made[i]);
        }
}

void Assets::addMaker(const std::string& kind, Maker maker) { st().moreMakers[kind].push_back(std::move(maker)); }

std::vector<std::string> Assets::names(const std::string& kind) {
    std::vector<std::string> out;
    for (auto& [n, a] : st().byKind[kind]) out.push_back(n);
    return out;
}

// The makers stay, so a later lookup can make the assets anew.
void Assets::clearKind(const std::string& kind) { st().byKind[kind].clear(); }

}  // namespace tc
