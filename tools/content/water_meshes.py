"""Foam where the sea meets what stands in it: along the quay wall of the whole coast
and round the piles of the island's pier (the island's own shore ring is drawn with
the island). The foam texture (world_foam) is thick at v = 0 and thins out to v = 1,
so each strip starts at the wall or pile and fades toward the open water."""
import math

from level_layout import WORLD_HALF, SEA_LEVEL, COAST_X
import world_meshes as wm

FOAM_Y = SEA_LEVEL + 0.04     # just over the water, under the wakes
QUAY_FACE = COAST_X + 1       # the quay block's face over the water (world_meshes.quay_block)
QUAY_FOAM_WIDTH = 3.5
PIECE = 20.0                  # metres of quay per quad: the texture repeats along it


def quay_foam_mesh(slot="Foam"):
    """A strip along the quay face from the south edge of the world to the north."""
    m = wm.Mesh([slot])
    n = int(2 * WORLD_HALF / PIECE)
    for k in range(n):
        z0, z1 = -WORLD_HALF + k * PIECE, -WORLD_HALF + (k + 1) * PIECE
        x0, x1 = QUAY_FACE, QUAY_FACE + QUAY_FOAM_WIDTH
        m.quad(slot, [(x0, FOAM_Y, z0), (x1, FOAM_Y, z0), (x1, FOAM_Y, z1), (x0, FOAM_Y, z1)],
               [(0, 0), (0, 1), (PIECE / 8, 1), (PIECE / 8, 0)], (0, 1, 0))
    return m


def pile_foam(m, slot, x, z, inner, outer, sides=6):
    """A ring of foam round a pile or post standing in the water."""
    for k in range(sides):
        a0, a1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
        pts = [(x + inner * math.sin(a0), FOAM_Y, z + inner * math.cos(a0)),
               (x + outer * math.sin(a0), FOAM_Y, z + outer * math.cos(a0)),
               (x + outer * math.sin(a1), FOAM_Y, z + outer * math.cos(a1)),
               (x + inner * math.sin(a1), FOAM_Y, z + inner * math.cos(a1))]
        m.quad(slot, pts, [(k / sides, 0), (k / sides, 1), ((k + 1) / sides, 1), ((k + 1) / sides, 0)], (0, 1, 0))
