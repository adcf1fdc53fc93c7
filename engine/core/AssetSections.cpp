/*
 * Holds the asset sections in one map shared by the whole program; adding a name again replaces
 * the section stored under it.
 */
#include "engine/core/AssetSections.h"

#include <map>

namespace tc {
namespace {

std::map<std::string, AssetSection>& sections() {
    // Made on first use, because sections are added during static initialization, whose order
    // across source files is not fixed.
    static std::map<std::string, AssetSection> s;
    return s;
}

}  // namespace

const AssetSection::Key* AssetSection::key(const std::string& n) const {
    for (auto& k : keys)
        if (k.name == n) return &k;
    return nullptr;
}

void AssetSections::add(AssetSection section) {
    std::string name = section.name;
    sections()[name] = std::move(section);
}

const AssetSection* AssetSections::find(const std::string& name) {
    auto it = sections().find(name);
    return it == sections().end() ? nullptr : &it->second;
}

std::vector<const AssetSection*> AssetSections::all() {
    std::vector<const AssetSection*> out;
    for (auto& [n, s] : sections()) out.push_back(&s);
    return out;
}

}  // namespace tc
