#pragma once
// Where the game's content (scenes, templates, meshes, films) is read from.
#include <string>
#include <vector>

namespace tc {

// --content when given. Otherwise the first folder holding scenes/ among: the install
// layout beside the executable (<exe dir>/../share/games/transport-cadet, wherever the
// tree was installed or unpacked), the source tree's content/ in a development build,
// and <install prefix>/share/games/transport-cadet. "content" when none does.
std::string findContentFolder(const std::string& given, const char* argv0);

// The candidates in the order they are tried, for the executable at exe.
std::vector<std::string> contentCandidates(const std::string& exe);

}  // namespace tc
