#pragma once
#include <string>
#include <vector>

namespace game {

class LevelsArchitecture;

// Which director fields each mission's flow reaches, so that a scene can be checked
// mission by mission before anyone plays it. Entries are field names, or
// "vehicle[k]" for a slot; "vehicle[k]/7" asks for the opening camera shot child.
class MissionReferences {
public:
    static std::vector<std::string> requiredFields(int mission);
    // Problems of the director's group for that mission: unset references, a missing
    // camera under the chase-camera rig, zones that are not direct children of the
    // group root or lack a Parking, a last zone that is not marked last.
    static std::vector<std::string> check(const LevelsArchitecture& director, int mission);
};

}  // namespace game
