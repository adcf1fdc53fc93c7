#pragma once
// The lettering of the world's signs. Every sign's face is one cell of the world_signs
// texture (drawn by the world's texture makers): white capitals and a white rim on
// the street signs' blue. The content generator (tools/content/world_meshes.py,
// SIGN_LABELS) maps each face onto its cell by the label's place in this list, so the
// two lists are the same list.
#include <array>
#include <string_view>

namespace game {

inline constexpr std::array<std::string_view, 10> kSignLabels = {
    "MAIN ST", "SOUTH RD", "NORTH RD", "WEST AVE", "CENTRE AVE", "EAST AVE", "PORT", "^ PORT", "< PORT", "PORT >",
};

// The atlas: 2 columns by 8 rows of 128 x 32 pixel cells, label k in column k % 2,
// row k / 2 from the top.
inline constexpr int kSignColumns = 2, kSignRows = 8, kSignCellWidth = 128, kSignCellHeight = 32;
static_assert(kSignLabels.size() <= size_t(kSignColumns * kSignRows));

// The place of a label in the list, -1 when it has none.
constexpr int signLabelIndex(std::string_view label) {
    for (size_t k = 0; k < kSignLabels.size(); ++k)
        if (kSignLabels[k] == label) return int(k);
    return -1;
}

// Whether the sign font draws this character ('A'-'Z', space and the arrows < > ^).
bool signFontHas(char c);

}  // namespace game
