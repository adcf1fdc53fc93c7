"""Static geometry of the gameplay world as Wavefront OBJ files: the terrain surface,
the roads, the buildings and the props that never move, each merged into a few
meshes so that the whole world costs a handful of draw calls.

Coordinates here are the game's own (x east, y up, z north, left-handed); the writer
turns them into the right-handed form the OBJ reader expects. Every face is given
with an outward hint, so winding mistakes cannot creep in."""
import math
import os
import random

from level_layout import WORLD_HALF, SEA_LEVEL, SEA_BED, COAST_X, ROAD_WIDTH, ROADS, PLACES

MESH_FOLDER = "meshes/world"          # inside the content folder
TERRAIN_STEP = 20                     # metres between height samples (roads and yards lie on this grid)
TERRAIN_SAMPLES = 2 * WORLD_HALF // TERRAIN_STEP + 1
TERRAIN_HEIGHT = 60.0                 # heights 0..1 span SEA_BED .. SEA_BED + this


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def rot_y(x, z, deg):
    """A heading of deg turns +z toward +x."""
    r = math.radians(deg)
    c, s = math.cos(r), math.sin(r)
    return x * c + z * s, -x * s + z * c


class Mesh:
    """Vertices with texture coordinates, faces sorted into material slots (the order
    of the slots is the order of the renderer's materials list)."""

    def __init__(self, slots):
        self.slots = list(slots)
        self.verts = []
        self.uvs = []
        self.faces = {s: [] for s in self.slots}
        self._shared = {}

    def vertex(self, p, uv=(0, 0)):
        self.verts.append(p)
        self.uvs.append(uv)
        return len(self.verts)

    def shared_vertex(self, key, p, uv):
        i = self._shared.get(key)
        if i is None:
            i = self._shared[key] = self.vertex(p, uv)
        return i

    def face(self, slot, idx, outward=None):
        """A polygon by vertex numbers; turned round when it faces away from `outward`."""
        if outward is not None:
            a, b, c = (self.verts[i - 1] for i in idx[:3])
            if _dot(_cross(_sub(b, a), _sub(c, a)), outward) < 0:
                idx = list(reversed(idx))
        self.faces[slot].append(list(idx))

    def quad(self, slot, pts, uvs, outward):
        self.face(slot, [self.vertex(p, t) for p, t in zip(pts, uvs)], outward)

    def box(self, slot, centre, size, heading=0, uv_scale=None, top_slot=None, bottom=False, side_slot=None,
            top_uv_metres=None):
        """An upright box turned by heading. uv_scale (u metres, v metres) tiles a
        texture per metre on the sides; without it every face maps 0..1. top_uv_metres
        maps the top in world metres (x, z) instead of 0..1."""
        cx, cy, cz = centre
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2

        def w(x, y, z):
            rx, rz = rot_y(x, z, heading)
            return (cx + rx, cy + y, cz + rz)

        def side_uv(length, height, u0=0):
            if not uv_scale:
                return [(0, 0), (1, 0), (1, 1), (0, 1)]
            su, sv = uv_scale
            return [(u0 / su, 0), ((u0 + length) / su, 0), ((u0 + length) / su, height / sv), (u0 / su, height / sv)]

        sides = [  # corners bottom-left, bottom-right, top-right, top-left seen from outside; outward normal
            ((-hx, -hz), (hx, -hz), (0, -1), 2 * hx),
            ((hx, -hz), (hx, hz), (1, 0), 2 * hz),
            ((hx, hz), (-hx, hz), (0, 1), 2 * hx),
            ((-hx, hz), (-hx, -hz), (-1, 0), 2 * hz),
        ]
        u0 = 0
        for (x0, z0), (x1, z1), (nx, nz), length in sides:
            pts = [w(x0, -hy, z0), w(x1, -hy, z1), w(x1, hy, z1), w(x0, hy, z0)]
            rnx, rnz = rot_y(nx, nz, heading)
            self.quad(side_slot or slot, pts, side_uv(length, 2 * hy, u0), (rnx, 0, rnz))
            u0 += length
        top = [w(-hx, hy, -hz), w(hx, hy, -hz), w(hx, hy, hz), w(-hx, hy, hz)]
        if top_uv_metres:
            top_uvs = [(p[0] / top_uv_metres, p[2] / top_uv_metres) for p in top]
        else:
            top_uvs = [(0, 0), (1, 0), (1, 1), (0, 1)]
        self.quad(top_slot or slot, top, top_uvs, (0, 1, 0))
        if bottom:
            bot = [w(-hx, -hy, -hz), w(hx, -hy, -hz), w(hx, -hy, hz), w(-hx, -hy, hz)]
            self.quad(slot, bot, [(0, 0), (1, 0), (1, 1), (0, 1)], (0, -1, 0))

    def slab(self, slot, x0, z0, x1, z1, y, uv_metres=None):
        """A flat rectangle facing up."""
        pts = [(x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1)]
        if uv_metres:
            uvs = [(p[0] / uv_metres, p[2] / uv_metres) for p in pts]
        else:
            uvs = [(0, 0), (1, 0), (1, 1), (0, 1)]
        self.quad(slot, pts, uvs, (0, 1, 0))

    def strip(self, slot, a, b, width, y, uv_metres=None, along=None, u0=0.0, world_uv=None):
        """A flat band of `width` from point a to point b (x, z). uv_metres tiles a
        texture per metre along and across; `along` maps u along the band (a tile every
        `along` metres, starting at u0) and v once across its width (a road's
        markings); world_uv maps it in world metres (x, z)."""
        dx, dz = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dz) or 1
        px, pz = -dz / n * width / 2, dx / n * width / 2
        pts = [(a[0] - px, y, a[1] - pz), (b[0] - px, y, b[1] - pz), (b[0] + px, y, b[1] + pz), (a[0] + px, y, a[1] + pz)]
        if world_uv:
            uvs = [(p[0] / world_uv, p[2] / world_uv) for p in pts]
        elif along:
            u1 = u0 + n / along
            uvs = [(u0, 0), (u1, 0), (u1, 1), (u0, 1)]
        elif uv_metres:
            uvs = [(0, 0), (n / uv_metres, 0), (n / uv_metres, width / uv_metres), (0, width / uv_metres)]
        else:
            uvs = [(0, 0), (1, 0), (1, 1), (0, 1)]
        self.quad(slot, pts, uvs, (0, 1, 0))

    def prism(self, slot, centre, radius, height, sides=8, top_slot=None, radius_top=None):
        """An upright n-sided prism (trunks, posts, tanks, funnels) standing on centre."""
        cx, cy, cz = centre
        rt = radius if radius_top is None else radius_top
        ring = [(math.sin(2 * math.pi * i / sides), math.cos(2 * math.pi * i / sides)) for i in range(sides)]
        for i in range(sides):
            (s0, c0), (s1, c1) = ring[i], ring[(i + 1) % sides]
            pts = [(cx + radius * s0, cy, cz + radius * c0), (cx + radius * s1, cy, cz + radius * c1),
                   (cx + rt * s1, cy + height, cz + rt * c1), (cx + rt * s0, cy + height, cz + rt * c0)]
            mid = ((s0 + s1) / 2, 0, (c0 + c1) / 2)
            self.quad(slot, pts, [(i / sides, 0), ((i + 1) / sides, 0), ((i + 1) / sides, 1), (i / sides, 1)], mid)
        if rt > 0:
            top = [self.vertex((cx + rt * s, cy + height, cz + rt * c), (0.5 + s / 2, 0.5 + c / 2)) for s, c in ring]
            self.face(top_slot or slot, top, (0, 1, 0))

    def cone(self, slot, centre, radius, height, sides=8):
        cx, cy, cz = centre
        apex = (cx, cy + height, cz)
        for i in range(sides):
            a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
            p0 = (cx + radius * math.sin(a0), cy, cz + radius * math.cos(a0))
            p1 = (cx + radius * math.sin(a1), cy, cz + radius * math.cos(a1))
            mid = (math.sin((a0 + a1) / 2), radius / height, math.cos((a0 + a1) / 2))
            self.face(slot, [self.vertex(p0, (0, 0)), self.vertex(p1, (1, 0)), self.vertex(apex, (0.5, 1))], mid)

    def blob(self, slot, centre, radii, rings=4, sides=8):
        """A low-poly ellipsoid (tree crowns, clouds, heads), smooth shaded."""
        cx, cy, cz = centre
        key = ("blob", len(self.verts))
        grid = {}
        for r in range(rings + 1):
            phi = math.pi * r / rings
            for s in range(sides):
                th = 2 * math.pi * s / sides
                p = (cx + radii[0] * math.sin(phi) * math.sin(th), cy + radii[1] * math.cos(phi),
                     cz + radii[2] * math.sin(phi) * math.cos(th))
                k = (key, 0 if r in (0, rings) else s, r)
                grid[(r, s)] = self.shared_vertex(k, p, (s / sides, r / rings))
        for r in range(rings):
            for s in range(sides):
                a, b = grid[(r, s)], grid[(r, (s + 1) % sides)]
                c, d = grid[(r + 1, (s + 1) % sides)], grid[(r + 1, s)]
                idx = [a, b, c, d]
                if r == 0:
                    idx = [a, c, d]
                elif r == rings - 1:
                    idx = [a, b, c]
                pa = self.verts[idx[0] - 1]
                out = _sub(pa, centre)
                self.face(slot, idx, out)

    def write(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        out = ["# Made by tools/content/world_meshes.py; edit the generator, not this file."]
        # The reader mirrors z into the game's frame and turns each face round again.
        out += ["v %.3f %.3f %.3f" % (p[0], p[1], -p[2]) for p in self.verts]
        out += ["vt %.4f %.4f" % (t[0], t[1]) for t in self.uvs]
        # An empty slot still takes its place, so the materials list lines up: it gets one
        # point of the mesh itself taken thrice, which covers no pixel and leaves the mesh's
        # bounds (what culling, shadows and the chase camera read) the model's own.
        inside = next((f[0] for s in self.slots for f in self.faces[s]), None)
        for s in self.slots:
            if not self.faces[s]:
                if inside is None:
                    inside = self.vertex((0, 0, 0))
                    p = self.verts[inside - 1]
                    out.append("v %.3f %.3f %.3f" % (p[0], p[1], -p[2]))
                    out.append("vt %.4f %.4f" % self.uvs[inside - 1])
                self.faces[s].append([inside, inside, inside])
            out.append("usemtl " + s)
            for f in self.faces[s]:
                out.append("f " + " ".join("%d/%d" % (i, i) for i in reversed(f)))
        with open(path, "w") as fh:
            fh.write("\n".join(out) + "\n")


# ---- the ground ------------------------------------------------------------------------

def _seg_dist(px, pz, a, b):
    ax, az = a
    bx, bz = b
    dx, dz = bx - ax, bz - az
    t = max(0.0, min(1.0, ((px - ax) * dx + (pz - az) * dz) / (dx * dx + dz * dz)))
    return math.hypot(px - (ax + t * dx), pz - (az + t * dz))


def _rect_dist(px, pz, r):
    x0, z0, x1, z1 = r
    dx = max(x0 - px, 0, px - x1)
    dz = max(z0 - pz, 0, pz - z1)
    return math.hypot(dx, dz)


def _smooth(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


# Flat yards (x0, z0, x1, z1), on the 10 m grid; the terrain is level there and shows
# the yard's surface.
YARDS = {
    "City":      (-300, -300, 0, 300, "Paving"),
    "Port":      (260, -300, 420, 0, "Concrete"),
    "Depot":     (-520, -380, -360, -220, "Concrete"),
    "ArmyBase":  (-560, 240, -380, 480, "Gravel"),
    "Prison":    (260, 320, 380, 440, "Concrete"),
    "Promenade": (380, 0, 420, 340, "Paving"),
    "CityPad":   (40, 220, 80, 280, "Concrete"),
    "Works":     (260, 0, 380, 300, "Concrete"),
    "EastTown":  (0, -300, 260, 300, "Lawn"),
}
ISLAND_R = 62


def ground_height(x, z):
    """Height of the ground in metres at a world point (the sea bed under water)."""
    ix, _, iz = PLACES["Island"]
    # The quay block (x COAST_X - 20 .. COAST_X) hides the drop from the land to the sea bed.
    if x >= COAST_X:
        r = math.hypot(x - ix, z - iz)
        if r < ISLAND_R:
            return 0.0 + 7.0 * _smooth(ISLAND_R * 0.7, 0, r) * _smooth(560, 610, x)
        return SEA_BED + (0 - SEA_BED) * _smooth(ISLAND_R + 25, ISLAND_R, r)
    # Gentle rolling hills, higher toward the edges of the map.
    hills = (4.0 + 3.5 * math.sin(x / 61.0) * math.cos(z / 47.0) + 2.5 * math.sin((x + 2 * z) / 53.0)
             + 2.0 * math.cos((3 * x - z) / 97.0))
    edge = max(abs(x) if x < 0 else 0, abs(z)) - 560
    hills += 38 * _smooth(0, 140, edge) * (0.75 + 0.25 * math.sin(x / 19.0 + z / 27.0))
    hills = max(0.0, hills)
    # Level along the roads and on the yards, easing into the hills.
    d = min(_seg_dist(x, z, a, b) for a, b in ROADS.values()) - ROAD_WIDTH / 2
    for x0, z0, x1, z1, _ in YARDS.values():
        d = min(d, _rect_dist(x, z, (x0, z0, x1, z1)))
    d = min(d, COAST_X - x)  # a level shore along the quay
    return hills * _smooth(12, 70, d)


def terrain_heights():
    """Row-major samples (z rows of x samples), 0..1 of TERRAIN_HEIGHT above SEA_BED."""
    n = TERRAIN_SAMPLES
    out = []
    for j in range(n):
        z = -WORLD_HALF + j * TERRAIN_STEP
        for i in range(n):
            x = -WORLD_HALF + i * TERRAIN_STEP
            out.append(round((ground_height(x, z) - SEA_BED) / TERRAIN_HEIGHT, 4))
    return out


def _yard_at(x, z):
    for x0, z0, x1, z1, surface in YARDS.values():
        if x0 <= x <= x1 and z0 <= z <= z1:
            return surface
    return None


TERRAIN_SLOTS = ["Grass", "Meadow", "Sand", "SeaBed", "Rock", "Paving", "Concrete", "Gravel", "Lawn"]


def terrain_mesh(heights):
    """The visible surface of the terrain collider, in the collider object's space,
    split along the same diagonal as the physics height field."""
    m = Mesh(TERRAIN_SLOTS)
    n = TERRAIN_SAMPLES
    step = TERRAIN_STEP

    def v(i, j):
        x = -WORLD_HALF + i * step
        z = -WORLD_HALF + j * step
        y = heights[j * n + i] * TERRAIN_HEIGHT
        return m.shared_vertex((i, j), (x, y, z), (x / 8.0, z / 8.0))

    for j in range(n - 1):
        for i in range(n - 1):
            cx = -WORLD_HALF + (i + 0.5) * step
            cz = -WORLD_HALF + (j + 0.5) * step
            hs = [heights[jj * n + ii] * TERRAIN_HEIGHT + SEA_BED for ii, jj in ((i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1))]
            h = sum(hs) / 4
            slot = _yard_at(cx, cz) if max(hs) < 0.05 and min(hs) > -0.05 else None
            if cx > COAST_X - TERRAIN_STEP and cx < COAST_X:
                slot = "SeaBed"  # under the quay block
            if slot is None:
                if h < -2.5:
                    slot = "SeaBed"
                elif h < 0.6 and (cx > COAST_X - 6 or cx > 540):
                    slot = "Sand"
                elif h > 22:
                    slot = "Rock"
                elif math.sin(cx / 83.0) * math.cos(cz / 71.0) > 0.35:
                    slot = "Meadow"
                else:
                    slot = "Grass"
            a, r, u, ur = v(i, j), v(i + 1, j), v(i, j + 1), v(i + 1, j + 1)
            # Fanned from r: triangles (r, a, u) and (r, u, ur), the physics world's split.
            m.faces[slot].append([r, a, u, ur])
    # Beyond the map: a plateau behind the edge hills on the land sides.
    far, e, top = 4000, WORLD_HALF - 1, 30.0 - SEA_BED
    for x0, z0, x1, z1 in ((-far, -far, -e, far), (-e, e, COAST_X, far), (-e, -far, COAST_X, -e)):
        m.quad("Grass", [(x0, top, z0), (x1, top, z0), (x1, top, z1), (x0, top, z1)],
               [(x0 / 8, z0 / 8), (x1 / 8, z0 / 8), (x1 / 8, z1 / 8), (x0 / 8, z1 / 8)], (0, 1, 0))
    return m


# ---- roads -------------------------------------------------------------------------------

ROAD_Y, LINE_Y, WALK_Y = 0.05, 0.075, 0.09
ROAD_SLOTS = ["Asphalt", "LineWhite", "LineYellow", "Sidewalk", "Kerb", "AsphaltPlain"]
ROAD_TILE = 16.0     # metres of road along one width of the road texture (world_road)


def _crossings(name):
    """Where other roads cross or meet this one, as distances along it."""
    (ax, az), (bx, bz) = ROADS[name]
    horizontal = az == bz
    out = []
    for other, ((cx, cz), (dx, dz)) in ROADS.items():
        if other == name or (cz == dz) == horizontal:
            continue
        if horizontal and min(cz, dz) - 7 <= az <= max(cz, dz) + 7 and min(ax, bx) - 7 <= cx <= max(ax, bx) + 7:
            out.append(abs(cx - ax))
        if not horizontal and min(cx, dx) - 7 <= ax <= max(cx, dx) + 7 and min(az, bz) - 7 <= cz <= max(az, bz) + 7:
            out.append(abs(cz - az))
    return sorted(out)


def junctions():
    """Every point where two roads meet, (x, z)."""
    pts = set()
    for name, ((ax, az), (bx, bz)) in ROADS.items():
        for d in _crossings(name):
            ux, uz = (bx - ax) / (abs(bx - ax) or 1), (bz - az) / (abs(bz - az) or 1)
            pts.add((ax + ux * d, az + uz * d))
    return sorted(pts)


def _free_spans(length, cuts, gap):
    """Pieces of [0, length] with `gap` cut out around each cut."""
    spans, start = [], 0.0
    for c in cuts:
        if c - gap > start:
            spans.append((start, c - gap))
        start = max(start, c + gap)
    if start < length:
        spans.append((start, length))
    return spans


def _in_city(x, z):
    return -310 <= x <= 260 and -310 <= z <= 310


def roads_mesh():
    m = Mesh(ROAD_SLOTS)
    half = ROAD_WIDTH / 2
    for name, ((ax, az), (bx, bz)) in ROADS.items():
        length = math.hypot(bx - ax, bz - az)
        ux, uz = (bx - ax) / length, (bz - az) / length
        px, pz = -uz, ux   # to the left of the way a -> b

        def at(s, off):
            return (ax + ux * s + px * off, az + uz * s + pz * off)

        # Between junctions the road texture carries the markings (the double yellow
        # centre line, the white edge lines) and the lanes' wear, u along the road and v
        # across it; at junctions and past the ends (half a width, so that corners
        # close) plain asphalt mapped in world metres, so the two roads' pieces that
        # overlap there draw the same texels.
        cuts = _crossings(name)
        spans = _free_spans(length, cuts, half + 3)
        for s0, s1 in spans:
            m.strip("Asphalt", at(s0, 0), at(s1, 0), ROAD_WIDTH, ROAD_Y, along=ROAD_TILE, u0=s0 / ROAD_TILE)
        edges = [-half] + [v for span in spans for v in span] + [length + half]
        for s0, s1 in zip(edges[::2], edges[1::2]):
            if s1 > s0:
                m.strip("AsphaltPlain", at(s0, 0), at(s1, 0), ROAD_WIDTH, ROAD_Y, world_uv=8)
        for c in cuts:
            # Stop lines and zebra crossings on each approach to a junction.
            for sign in (-1, 1):
                s = c + sign * (half + 2.2)
                if not (0 <= s <= length):
                    continue
                stop_off = -half / 2 if sign < 0 else half / 2  # the lane that arrives here
                m.strip("LineWhite", at(s, stop_off - half / 2 + 0.3), at(s, stop_off + half / 2 - 0.3), 0.4, LINE_Y)
                if _in_city(*at(s, 0)):
                    z0 = c + sign * (half + 3.5)
                    for k in range(7):
                        off = -half + 0.9 + k * 1.7
                        m.strip("LineWhite", at(z0, off), at(z0 + sign * 3.0, off), 0.75, LINE_Y)
        # Sidewalks with kerbs through the city.
        for s0, s1 in _free_spans(length, cuts, half + 4):
            for side in (-1, 1):
                a, b = at(s0, side * (half + 2)), at(s1, side * (half + 2))
                if not (_in_city(*a) and _in_city(*b)):
                    continue
                m.strip("Sidewalk", a, b, 4.0, WALK_Y, uv_metres=3)
                ka, kb = at(s0, side * half), at(s1, side * half)
                # The kerb stones: their face toward the road and their top along the
                # sidewalk's edge, a stone a metre.
                run = s1 - s0
                p = [(ka[0], ROAD_Y, ka[1]), (kb[0], ROAD_Y, kb[1]), (kb[0], WALK_Y, kb[1]), (ka[0], WALK_Y, ka[1])]
                m.quad("Kerb", p, [(0, 0.8), (run, 0.8), (run, 1), (0, 1)], (-side * px, 0, -side * pz))
                m.strip("Kerb", at(s0, side * (half + 0.15)), at(s1, side * (half + 0.15)), 0.3, WALK_Y + 0.004,
                        along=1.0)
    # Short drives into the yards that the roads only pass by.
    # They start at the road's edge: the road's markings stay whole beside them.
    for a, b in (((310, 300 + half), (310, 322)),      # prison gate
                 ((-440, -300 + half), (-440, -262)),  # depot ramp
                 ((60, 294), (60, 262))):       # the city helipad
        m.strip("AsphaltPlain", a, b, 8, ROAD_Y, world_uv=8)
    return m


# ---- buildings ---------------------------------------------------------------------------

FLOOR = 3.2    # a window bay of the facade textures is 3.5 m wide and one floor high
BAY = 3.5
FACADE_UV = (2 * BAY, 2 * FLOOR)   # the plaster and brick facades draw two bays by two floors
CITY_SLOTS = ["FacadeA", "FacadeB", "FacadeC", "FacadeD", "FacadeGlass", "Roof", "RoofTiles", "ShopFront", "Awning",
              "FacadeE", "FacadeBrick", "FacadeBrickDark", "GroundFloor", "Door", "DoorRed", "RoofDark", "RoofTilesDark",
              "RoofPlant"]
WALL_STYLES = ["FacadeA", "FacadeB", "FacadeC", "FacadeD", "FacadeE", "FacadeBrick", "FacadeBrickDark"]


def _uv_for(style):
    return (BAY, FLOOR) if style == "FacadeGlass" else FACADE_UV


def base_height(x0, z0, x1, z1):
    return min(ground_height(x, z) for x in (x0, x1) for z in (z0, z1))


def _building(m, cx, cz, w, d, floors, style, rng, heading=0, deco=None):
    """A block of flats or offices with a ground floor of its own (doors, a shop
    window), a roof and a few things on the roof. `deco` (a random source of its own,
    so the layout drawn from `rng` stays as it was) varies the roofs and the tops of
    tall blocks."""
    y0 = base_height(cx - w / 2, cz - d / 2, cx + w / 2, cz + d / 2) - 1.0
    h = floors * FLOOR + 1.0
    roof = "Roof" if deco is None or deco.random() < 0.6 else "RoofDark"
    # Tall blocks step back for their top floors.
    setback = deco is not None and floors >= 9 and deco.random() < 0.55
    lower = h - (3 * FLOOR if setback else 0)
    m.box(style, (cx, y0 + lower / 2, cz), (w, lower, d), heading, uv_scale=_uv_for(style), top_slot=roof,
          top_uv_metres=8)
    top = y0 + lower
    if setback:
        m.box("Roof", (cx, top + 0.35, cz), (w + 0.4, 0.7, d + 0.4), heading, top_uv_metres=8)
        uw, ud = w * 0.72, d * 0.72
        m.box(style, (cx, top + 1.5 * FLOOR, cz), (uw, 3 * FLOOR, ud), heading, uv_scale=_uv_for(style),
              top_slot=roof, top_uv_metres=8)
        top += 3 * FLOOR
        w, d = uw, ud
    if deco is not None:
        m.box("GroundFloor", (cx, y0 + (FLOOR + 1) / 2, cz), (w + 0.3 if not setback else w / 0.72 + 0.3,
                                                            FLOOR + 1, d + 0.3 if not setback else d / 0.72 + 0.3),
              heading, uv_scale=(2 * BAY, FLOOR + 1))
    # A parapet band and a stair house or plant on the roof.
    m.box("Roof", (cx, top + 0.35, cz), (w + 0.4, 0.7, d + 0.4), heading, top_uv_metres=8)
    if floors >= 4:
        sw, sd = rng.uniform(3, 6), rng.uniform(3, 6)
        ox, oz = rot_y(rng.uniform(-w / 4, w / 4), rng.uniform(-d / 4, d / 4), heading)
        m.box("Roof", (cx + ox, top + 1.6, cz + oz), (sw, 3.2, sd), heading)
    if deco is not None:
        # Plant on the roof: a water tank on legs or a row of air-conditioning units.
        if deco.random() < 0.45:
            tx, tz = rot_y(deco.uniform(-w / 3, w / 3), deco.uniform(-d / 3, d / 3), heading)
            m.prism("RoofPlant", (cx + tx, top + 0.7, cz + tz), 1.3, 2.4, sides=8, top_slot="RoofDark")
            m.box("RoofDark", (cx + tx, top + 0.35, cz + tz), (2.0, 0.7, 2.0))
        else:
            for k in range(deco.randint(2, 4)):
                ox, oz = rot_y(-w / 3 + k * 1.6, d / 3, heading)
                m.box("RoofPlant", (cx + ox, top + 0.55, cz + oz), (1.2, 0.8, 1.0), heading)
    return y0, top


def _house(m, cx, cz, w, d, heading, style, front=None, deco=None):
    """A two-storey house with a pitched roof (ridge along its width); `front` (-1 or
    1) is the side of local z its front door is on."""
    y0 = base_height(cx - w / 2, cz - d / 2, cx + w / 2, cz + d / 2) - 0.6
    h = 2 * FLOOR + 0.6
    m.box(style, (cx, y0 + h / 2, cz), (w, h, d), heading, uv_scale=FACADE_UV, top_slot="Roof")
    tiles = "RoofTiles" if deco is None or deco.random() < 0.6 else "RoofTilesDark"
    if front is not None:
        # The front door, off centre, on the street side.
        off = (deco.uniform(-0.25, 0.25) if deco else 0) * w
        dx, dz = rot_y(off, front * (d / 2 + 0.06), heading)
        door_w, door_h = 1.1, 2.2
        gy = ground_height(cx + dx, cz + dz)
        size = (door_w, door_h, 0.12) if heading % 180 == 0 else (0.12, door_h, door_w)
        m.box("Door" if deco is None or deco.random() < 0.5 else "DoorRed", (cx + dx, gy + door_h / 2, cz + dz), size,
              uv_scale=(door_w, door_h))
        door_at = (cx + dx, cz + dz)
    else:
        door_at = None
    top = y0 + h
    rise = d * 0.35

    def w3(x, y, z):
        rx, rz = rot_y(x, z, heading)
        return (cx + rx, top + y, cz + rz)

    hw, hd = w / 2 + 0.4, d / 2 + 0.5
    for sgn in (-1, 1):
        pts = [w3(-hw, 0, sgn * hd), w3(hw, 0, sgn * hd), w3(hw, rise, 0), w3(-hw, rise, 0)]
        nx, nz = rot_y(0, sgn, heading)
        m.quad(tiles, pts, [(0, 0), (w / 2, 0), (w / 2, 1), (0, 1)], (nx, 1, nz))
        gable = [m.vertex(w3(sgn * (w / 2), 0, -d / 2), (0, 0)), m.vertex(w3(sgn * (w / 2), 0, d / 2), (1, 0)),
                 m.vertex(w3(sgn * (w / 2), rise, 0), (0.5, 0.5))]
        gx, gz = rot_y(sgn, 0, heading)
        m.face(style, gable, (gx, 0, gz))
    return door_at



def city_mesh(rng):
    """The city west of CenterAve, the town east of it and the works by the port.
    Returns the mesh and the footprints (x0, z0, x1, z1) that other things avoid."""
    m = Mesh(CITY_SLOTS)
    feet = []
    # Colours, ground floors, roofs and doors come from a random source of their own,
    # so the plan drawn from `rng` (and all drawn from it after) stays as it was.
    deco = random.Random(7311)
    houses = []   # the houses' fronts, for their garden fences (street_props_mesh)
    px, _, pz = PLACES["PoliceStation"]
    keep_clear = [(px - 24, 8, px + 24, pz + 22)]   # the station and its forecourt
    # City blocks: 40 m lots between the avenues, tallest near the middle of MainStreet.
    for col in range(7):
        for row in list(range(7)) + list(range(-7, 0)):
            x0 = -290 + col * 40
            z0 = 14 + row * 40 if row >= 0 else -294 + (row + 7) * 40
            lot = (x0 + 2, z0 + 2, x0 + 38, z0 + 38)
            if any(_rect_dist((lot[0] + lot[2]) / 2, (lot[1] + lot[3]) / 2, k) < 20 for k in keep_clear):
                continue
            w, d = rng.uniform(22, 34), rng.uniform(22, 34)
            cx = x0 + 20 + rng.uniform(-(36 - w) / 2, (36 - w) / 2)
            cz = z0 + 20 + rng.uniform(-(36 - d) / 2, (36 - d) / 2)
            centre = 1 - min(1, (abs(cx + 150) / 160 + abs(cz) / 300) / 1.2)
            floors = int(3 + rng.random() * 6 + centre * rng.uniform(4, 14))
            style = "FacadeGlass" if floors > 11 and rng.random() < 0.6 else rng.choice(CITY_SLOTS[:4])
            if style != "FacadeGlass":
                style = deco.choice(WALL_STYLES)
            _building(m, cx, cz, w, d, floors, style, rng, deco=deco)
            feet.append((cx - w / 2, cz - d / 2, cx + w / 2, cz + d / 2))
            # Shop fronts with awnings on the lots facing MainStreet.
            if row in (0, -1):
                face = cz - d / 2 if row == 0 else cz + d / 2
                sgn = -1 if row == 0 else 1
                m.box("ShopFront", (cx, 1.6, face + sgn * 0.3), (w - 2, 3.0, 0.3), uv_scale=(2 * BAY, 3.0))
                m.box("Awning", (cx, 3.4, face + sgn * 1.1), (w - 1, 0.2, 2.2))
    # The town east of CenterAve: houses facing the roads, a park in the south-east.
    for street_z, sgn in ((0, 1), (0, -1), (300, -1), (-300, 1)):
        for k in range(11):
            cx = 22 + k * 20 + rng.uniform(-2, 2)
            cz = street_z + sgn * (24 + rng.uniform(0, 4))
            if any(_rect_dist(cx, cz, (30, 222, 90, 300)) < 8 for _ in (0,)):
                continue
            if street_z == -300 or (street_z == 0 and sgn < 0 and 60 < cx < 200):
                continue  # the park
            w, d = rng.uniform(10, 13), rng.uniform(9, 11)
            rng.choice(CITY_SLOTS[:4])  # the colour once drawn here; kept so the plan stays
            door = _house(m, cx, cz, w, d, 0, deco.choice(WALL_STYLES), front=-sgn, deco=deco)
            feet.append((cx - w / 2 - 1, cz - d / 2 - 1, cx + w / 2 + 1, cz + d / 2 + 1))
            houses.append({"x0": cx - w / 2 - 0.6, "x1": cx + w / 2 + 0.6, "front": cz - sgn * d / 2, "road": street_z,
                           "door": door[0], "along": "x"})
    for av_x in (0, 250):
        for k in range(12):
            cz = 28 + k * 22 if k < 6 else -40 - (k - 6) * 22
            for sgn in ((1,) if av_x == 0 else (-1,)):
                cx = av_x + sgn * 24
                if any(_rect_dist(cx, cz, f) < 3 for f in feet) or (cz < 0 and 60 < cx < 200):
                    continue
                w, d = rng.uniform(9, 11), rng.uniform(10, 13)
                rng.choice(CITY_SLOTS[:4])
                # Turned 90, local -z faces west: the avenue's side.
                door = _house(m, cx, cz, w, d, 90, deco.choice(WALL_STYLES), front=-sgn, deco=deco)
                houses.append({"x0": cz - w / 2 - 0.6, "x1": cz + w / 2 + 0.6, "front": cx - sgn * d / 2, "road": av_x,
                               "door": door[1], "along": "z"})
                feet.append((cx - d / 2 - 1, cz - w / 2 - 1, cx + d / 2 + 1, cz + w / 2 + 1))
    return m, feet, houses


# ---- street furniture --------------------------------------------------------------------

STREET_SLOTS = ["BenchWood", "LampPole", "Bin", "SignBlue", "SignFace", "FencePicket", "LeavesDark"]

# The signs' lettering: the cells of the world_signs texture, 2 columns by 8 rows, label
# k in column k % 2 and row k // 2 from the top. game/world/SignLettering.h draws the
# texture from the same list in the same order.
SIGN_LABELS = ["MAIN ST", "SOUTH RD", "NORTH RD", "WEST AVE", "CENTRE AVE", "EAST AVE", "PORT", "^ PORT", "< PORT",
               "PORT >"]
SIGN_COLUMNS, SIGN_ROWS, SIGN_ATLAS = 2, 8, (256, 256)
STREET_NAMES = {"MainStreet": "MAIN ST", "SouthRoad": "SOUTH RD", "NorthRoad": "NORTH RD", "WestAve": "WEST AVE",
                "CenterAve": "CENTRE AVE", "EastAve": "EAST AVE"}


def sign_face(m, label, centre, width, height, facing):
    """The lettered face of a sign: a width x height quad round centre, turned toward
    facing (a unit x or z direction), its label reading left to right from there."""
    k = SIGN_LABELS.index(label)
    c, r = k % SIGN_COLUMNS, k // SIGN_COLUMNS
    # Half a texel in from the cell's edge, so the neighbours' rims never bleed in.
    du, dv = 0.5 / SIGN_ATLAS[0], 0.5 / SIGN_ATLAS[1]
    u0, u1 = c / SIGN_COLUMNS + du, (c + 1) / SIGN_COLUMNS - du
    v0, v1 = 1 - (r + 1) / SIGN_ROWS + dv, 1 - r / SIGN_ROWS - dv
    fx, fz = facing
    rx, rz = -fz, fx                # the reader's right, facing the sign
    x, y, z = centre
    hw, hh = width / 2, height / 2
    pts = [(x - rx * hw, y - hh, z - rz * hw), (x + rx * hw, y - hh, z + rz * hw),
           (x + rx * hw, y + hh, z + rz * hw), (x - rx * hw, y + hh, z - rz * hw)]
    m.quad("SignFace", pts, [(u0, v0), (u1, v0), (u1, v1), (u0, v1)], (fx, 0, fz))


def sign_plate(m, label, centre, width, height, along_x, thick=0.04):
    """A blue plate lettered on both of its faces."""
    x, y, z = centre
    m.box("SignBlue", centre, (width, height, thick) if along_x else (thick, height, width))
    off = thick / 2 + 0.004
    for sgn in (1, -1):
        if along_x:
            sign_face(m, label, (x, y, z + sgn * off), width, height, (0, sgn))
        else:
            sign_face(m, label, (x + sgn * off, y, z), width, height, (sgn, 0))


# Direction boards on two posts beside the roads toward the port, and the port's name
# at its two ways in: (x, z, label, facing). Each faces the traffic that reads it,
# standing on the driver's right, off the roadway and clear of the missions' lanes.
DIRECTION_BOARDS = [
    (218, -10.5, "^ PORT", (-1, 0)),      # Main Street eastbound before East Avenue
    (218, -310.5, "^ PORT", (-1, 0)),     # South Road eastbound before East Avenue
    (239.5, 48, "< PORT", (0, 1)),        # East Avenue southbound before Main Street
    (268, -10.5, "PORT", (-1, 0)),        # the port's corner on Main Street
    (275, -310.5, "PORT", (-1, 0)),       # and on South Road
]


def direction_board(m, x, z, label, facing):
    gy = ground_height(x, z)
    along_x = facing[0] == 0
    w, h = 2.4, 0.6
    for s in (-0.95, 0.95):
        px, pz = (x + s, z) if along_x else (x, z + s)
        m.box("LampPole", (px, gy + 1.45, pz), (0.1, 2.9, 0.1))
    m.box("SignBlue", (x, gy + 2.5, z), (w, h, 0.06) if along_x else (0.06, h, w))
    fx, fz = facing
    sign_face(m, label, (x + fx * 0.034, gy + 2.5, z + fz * 0.034), w, h, facing)
# Where the roadworks of the first prop set stand on the sidewalks (level_world.props):
# no bench there.
_ROADWORKS = [(-230, -9.5, -212, -9.5), (-90, 9.5, -72, 9.5), (9.5, 150, 9.5, 168), (-9.5, -180, -9.5, -162),
              (150, 9.5, 168, 9.5)]


def bench_spots():
    """Benches on the outer half of the city's sidewalks, between the street lights
    and away from junctions, drives and the police station's forecourt, facing the
    road: (x, z, facing x, facing z)."""
    px0, _, pz0 = PLACES["PoliceStation"]
    spots = []
    for x, z, fx, fz in sidewalk_spots(first=28.0, end=10, step=72, clear=16, out=3.55):
        if abs(x - px0) < 32 and 0 < z < pz0:       # the station's forecourt
            continue
        if abs(x - 60) < 10 and 280 < z < 300:      # the city helipad's drive
            continue
        if any(_seg_dist(x, z, (r[0], r[1]), (r[2], r[3])) < 6 for r in _ROADWORKS):
            continue
        spots.append((x, z, fx, fz))
    return spots


def street_sign_spots():
    """A street-name sign on two opposite corners of every junction in the city:
    (x, z, the road along x, the road along z)."""
    out = []
    e = ROAD_WIDTH / 2 + 0.9
    for jx, jz in junctions():
        if not _in_city(jx, jz):
            continue
        along_x = next(n for n, ((ax, az), (bx, bz)) in ROADS.items() if az == bz == jz and min(ax, bx) <= jx <= max(ax, bx))
        along_z = next(n for n, ((ax, az), (bx, bz)) in ROADS.items() if ax == bx == jx and min(az, bz) <= jz <= max(az, bz))
        for sx, sz in ((1, 1), (-1, -1)):
            out.append((jx + sx * e, jz + sz * e, along_x, along_z))
    return out


def street_props_mesh(houses, rng):
    """Benches with a bin beside each, street-name signs at the junctions and the
    houses' front gardens (a picket fence or a hedge with a gap at the path). Nothing
    here has a collider: it stands off the roadway, and nothing small can catch a
    vehicle."""
    m = Mesh(STREET_SLOTS)
    for x, z, fx, fz in bench_spots():
        heading = math.degrees(math.atan2(fx, fz))   # the bench faces the road

        def at(lx, lz):
            rx, rz = rot_y(lx, lz, heading)
            return x + rx, z + rz
        y = WALK_Y
        cx, cz = at(0, 0)
        m.box("BenchWood", (cx, y + 0.45, cz), (1.8, 0.07, 0.45), heading)
        bx, bz = at(0, -0.22)
        m.box("BenchWood", (bx, y + 0.78, bz), (1.8, 0.3, 0.06), heading)
        for lx in (-0.75, 0.75):
            lx_, lz_ = at(lx, -0.05)
            m.box("LampPole", (lx_, y + 0.22, lz_), (0.08, 0.44, 0.42), heading)
        nx, nz = at(1.4, -0.05)
        m.prism("Bin", (nx, y, nz), 0.25, 0.8, sides=8)
    for x, z, road_x, road_z in street_sign_spots():
        m.box("LampPole", (x, 1.5, z), (0.09, 3.0, 0.09))
        # Each plate runs along the road it names.
        sign_plate(m, STREET_NAMES[road_x], (x, 2.75, z), 1.0, 0.26, along_x=True)
        sign_plate(m, STREET_NAMES[road_z], (x, 2.45, z), 1.0, 0.26, along_x=False)
    for x, z, label, facing in DIRECTION_BOARDS:
        direction_board(m, x, z, label, facing)
    for h in houses:
        sgn = 1 if h["front"] > h["road"] else -1
        line = h["road"] + sgn * (ROAD_WIDTH / 2 + 7.0)       # three metres behind the sidewalk
        gap0, gap1 = h["door"] - 0.8, h["door"] + 0.8

        def pt(a, lat):
            return (a, lat) if h["along"] == "x" else (lat, a)
        hedge = rng.random() < 0.35
        for a0, a1 in ((h["x0"], gap0), (gap1, h["x1"])):
            if a1 - a0 < 0.5:
                continue
            mid = (a0 + a1) / 2
            mx, mz = pt(mid, line)
            size = (a1 - a0, 0, 0.12) if h["along"] == "x" else (0.12, 0, a1 - a0)
            gy = ground_height(mx, mz)
            if hedge:
                m.box("LeavesDark", (mx, gy + 0.5, mz), (size[0] + (0.5 if size[0] < 1 else 0), 1.0,
                                                         size[2] + (0.5 if size[2] < 1 else 0)))
                continue
            for rail in (0.35, 0.75):
                m.box("FencePicket", (mx, gy + rail, mz), (size[0], 0.07, size[2]))
            n = max(1, int((a1 - a0) / 1.2))
            for k in range(n + 1):
                qx, qz = pt(a0 + (a1 - a0) * k / n, line)
                m.box("FencePicket", (qx, gy + 0.5, qz), (0.08, 1.0, 0.08))
    return m


# ---- places ------------------------------------------------------------------------------

STATION_SLOTS = ["StationWall", "StationTrim", "Roof", "Glass", "PoliceBlue", "Floor"]
STATION_W, STATION_D, STATION_H = 34.0, 26.0, 9.0
STATION_DOOR = 9.0          # the drive-in door opening, metres wide
STATION_DOOR_H = 5.5


def police_station_mesh():
    """Around its object's origin: the street (south) face at z = -STATION_D/2 with a
    door opening in the middle, a hall behind it for a truck."""
    m = Mesh(STATION_SLOTS)
    hw, hd, h, t = STATION_W / 2, STATION_D / 2, STATION_H, 0.8
    door = STATION_DOOR / 2
    # Front wall in three pieces around the door.
    side_w = hw - door
    for sx in (-1, 1):
        m.box("StationWall", (sx * (door + side_w / 2), h / 2, -hd + t / 2), (side_w, h, t), uv_scale=FACADE_UV)
    m.box("StationWall", (0, (h + STATION_DOOR_H) / 2, -hd + t / 2), (2 * door, h - STATION_DOOR_H, t))
    m.box("StationWall", (0, h / 2, hd - t / 2), (2 * hw, h, t), uv_scale=FACADE_UV)
    for sx in (-1, 1):
        m.box("StationWall", (sx * (hw - t / 2), h / 2, 0), (t, h, 2 * hd), uv_scale=FACADE_UV)
    m.box("Roof", (0, h + 0.3, 0), (2 * hw + 0.6, 0.6, 2 * hd + 0.6))
    m.slab("Floor", -hw + t, -hd + t, hw - t, hd - t, 0.06, uv_metres=4)
    # The blue band with the sign, windows beside the door, and a light bar.
    m.box("PoliceBlue", (0, STATION_DOOR_H + 1.2, -hd - 0.05), (2 * hw, 1.4, 0.2))
    m.box("StationTrim", (0, STATION_DOOR_H + 0.15, -hd - 0.1), (2 * door + 1.2, 0.3, 0.4))
    for sx in (-1, 1):
        for k in range(3):
            x = sx * (door + 2.5 + k * 3.8)
            m.box("Glass", (x, 2.4, -hd - 0.02), (2.4, 2.0, 0.1))
            m.box("Glass", (x, STATION_H - 1.4, -hd - 0.02), (2.4, 1.4, 0.1))
    m.box("PoliceBlue", (0, h + 1.4, -hd + 2), (6, 1.6, 0.6))
    return m


DOOR_SLOTS = ["DoorSteel", "DoorStripe"]


def door_leaf_mesh():
    """One leaf, hinged at its origin, reaching +x by half the opening."""
    m = Mesh(DOOR_SLOTS)
    w = STATION_DOOR / 2
    m.box("DoorSteel", (w / 2, STATION_DOOR_H / 2, 0), (w - 0.05, STATION_DOOR_H, 0.15))
    for k in range(4):
        for face in (-0.09, 0.09):
            m.box("DoorStripe", (w / 2, 0.8 + k * 1.3, face), (w - 0.3, 0.12, 0.03))
    return m


PRISON = (262, 320, 378, 430)   # wall lines x0, z0, x1, z1
PRISON_GATE = (302, 318)        # the gate opening in the south wall, x0..x1
PRISON_SLOTS = ["PrisonWall", "PrisonTop", "Roof", "CellBlock", "Glass", "Bars", "Floor"]
WALL_H, WALL_T = 6.0, 1.2


def prison_walls():
    """The wall pieces as (centre, size) boxes; shared by the mesh and the colliders."""
    x0, z0, x1, z1 = PRISON
    g0, g1 = PRISON_GATE
    cy = WALL_H / 2
    return [
        ((x0, cy, (z0 + z1) / 2), (WALL_T, WALL_H, z1 - z0 + WALL_T)),
        ((x1, cy, (z0 + z1) / 2), (WALL_T, WALL_H, z1 - z0 + WALL_T)),
        (((x0 + x1) / 2, cy, z1), (x1 - x0, WALL_H, WALL_T)),
        (((x0 + g0) / 2, cy, z0), (g0 - x0, WALL_H, WALL_T)),
        (((g1 + x1) / 2, cy, z0), (x1 - g1, WALL_H, WALL_T)),
    ]


def prison_mesh():
    m = Mesh(PRISON_SLOTS)
    for c, s in prison_walls():
        m.box("PrisonWall", c, s, uv_scale=(4, 2), top_slot="PrisonTop")
        m.box("Bars", (c[0], WALL_H + 0.5, c[2]), (s[0] * 0.3 if s[0] > 2 else 0.1, 1.0, s[2] * 0.3 if s[2] > 2 else 0.1))
    x0, z0, x1, z1 = PRISON
    # Watchtowers on the corners.
    for x, z in ((x0, z0), (x1, z0), (x0, z1), (x1, z1)):
        m.box("PrisonWall", (x, 5, z), (3.2, 10, 3.2))
        m.box("Glass", (x, 11, z), (3.6, 2, 3.6))
        m.box("Roof", (x, 12.3, z), (4.6, 0.6, 4.6))
    # Gate posts and a lamp bar over the gate.
    g0, g1 = PRISON_GATE
    for x in (g0, g1):
        m.box("PrisonTop", (x, 4, z0), (1.8, 8, 1.8))
    m.box("PrisonTop", ((g0 + g1) / 2, 7.6, z0), (g1 - g0, 0.8, 1.0))
    # The cell block in the north-west of the yard.
    m.box("CellBlock", (292, 6, 412), (50, 12, 20), uv_scale=(3, 3), top_slot="Roof")
    for k in range(12):
        for fl in range(3):
            m.box("Bars", (270 + k * 4, 2 + fl * 3.6, 401.9), (1.2, 1.6, 0.1))
    return m


def container_stacks(rng):
    """Container stacks in the port yard: (centre x, z, rows, columns, tiers, heading)."""
    stacks = []
    for bx, bz in ((285, -270), (285, -235), (335, -270), (335, -235), (285, -60), (285, -30), (335, -45)):
        stacks.append((bx, bz, 2, 3, rng.randint(1, 3), 0))
    return stacks


CONTAINER_COLOURS = 9      # Container0..Container8
PORT_SLOTS = ["Container0", "Container1", "Container2", "Container3", "Container4", "CraneYellow", "CraneDark",
              "QuayStone", "Bollard", "Shed", "ShedRoof", "Tyre", "QuayTop", "LineYellow",
              "Container5", "Container6", "Container7", "Container8"]


def quay_container_stacks():
    """Stacks on the quay apron north of the north crane and south of the south crane,
    and a block by the yard's south-east corner, where a driver arriving at the quay
    or a pilot coming in from the sea looks: (centre x, z, rows, columns, tiers, along z).
    Each is clear of the missions' lanes through the port (the drive from Main Street
    down to the berth, the diagonal from South Road to the south crane, the carrier's
    spot at the south crane) and of the quay's edge, where the bollards stand."""
    return [
        (409.5, -21, 4, 1, 3, True),      # x 404.4..414.6, z -27.1..-14.9
        (409.5, -214, 4, 3, 2, True),     # x 404.4..414.6, z -232.9..-195.1
        (377, -254, 3, 2, 3, False),      # x 364.6..389.4, z -258..-250
    ]


def _container_stack(m, colour, cx, cz, rows, cols, tiers, along_z=False, shift=None):
    """One stack of 40-foot containers (12.2 x 2.6 x 2.45 m), rows side by side and
    columns end to end; every third row-column position is a tier lower. colour() picks
    each container's slot, shift() (optional) nudges it a few centimetres so the stack
    does not look machine-made. Returns the stack's collider (centre, size)."""
    L, W, H = 12.2, 2.45, 2.6
    for r in range(rows):
        for c in range(cols):
            for t in range(tiers - (1 if (r + c) % 3 == 2 and tiers > 1 else 0)):
                a = -(cols - 1) * (L + 0.4) / 2 + c * (L + 0.4)       # along the containers
                b = -(rows - 1) * (W + 0.3) / 2 + r * (W + 0.3)       # across them
                slot = "Container%d" % colour()
                da, db = shift() if shift else (0, 0)
                if along_z:
                    m.box(slot, (cx + b + db, H / 2 + t * H, cz + a + da), (W, H, L), uv_scale=(0.6, H))
                else:
                    m.box(slot, (cx + a + da, H / 2 + t * H, cz + b + db), (L, H, W), uv_scale=(0.6, H))
    length, width = cols * (L + 0.4), rows * (W + 0.3)
    size = (width, tiers * H, length) if along_z else (length, tiers * H, width)
    return (cx, tiers * H / 2, cz), size


def quay_block():
    """The quay along the whole coast: a solid block from the sea bed to the ground,
    its top level with the land, its face a sheer wall over the water."""
    x0, x1 = COAST_X - TERRAIN_STEP, COAST_X + 1
    return ((x0 + x1) / 2, SEA_BED / 2 - 0.01, 0), (x1 - x0, -SEA_BED, 2 * WORLD_HALF)
CRANES = (-160, -40)           # z of the two quay cranes (the berth between them stays clear)


def port_mesh(rng):
    """Containers, cranes, sheds, the quay wall and its bollards. Returns the mesh and
    the collider boxes (centre, size) for what a truck can hit."""
    m = Mesh(PORT_SLOTS)
    boxes = []
    # The colours come from a source of their own: the yard's stacks still take their
    # draws from rng, so everything placed after them (trees, traffic) stays where it was.
    paint = random.Random(4127)

    def yard_colour():
        rng.randint(0, 4)
        return paint.randrange(CONTAINER_COLOURS)

    def colour():
        return paint.randrange(CONTAINER_COLOURS)

    def shift():
        return paint.uniform(-0.12, 0.12), paint.uniform(-0.06, 0.06)
    for cx, cz, rows, cols, tiers, _ in container_stacks(rng):
        boxes.append(_container_stack(m, yard_colour, cx, cz, rows, cols, tiers))
    # Ship-to-shore cranes on the quay: two legs each side straddling a lane, a boom out over the water.
    for cz in CRANES:
        for lx in (398, 414):
            for lz in (cz - 7, cz + 7):
                m.box("CraneYellow", (lx, 14, lz), (1.4, 28, 1.4))
                boxes.append(((lx, 14, lz), (1.4, 28, 1.4)))
            m.box("CraneYellow", (lx, 27, cz), (1.2, 1.6, 15.4))
        m.box("CraneYellow", (406, 29, cz - 7), (17.4, 1.8, 1.4))
        m.box("CraneYellow", (406, 29, cz + 7), (17.4, 1.8, 1.4))
        m.box("CraneYellow", (430, 33, cz), (70, 1.6, 3.0))
        m.box("CraneDark", (400, 35, cz), (8, 5, 6))
        m.box("CraneDark", (445, 31.6, cz), (3, 1.4, 3.4))
        for k in range(4):
            m.box("CraneDark", (398 + k * 5.3, 0.4, cz - 7), (1.6, 0.8, 2.2))
    # Sheds along the west of the yard.
    for sz in (-180, -130):
        m.box("Shed", (280, 5, sz), (30, 10, 36), uv_scale=(0.8, 10), top_slot="ShedRoof")
        boxes.append(((280, 5, sz), (30, 10, 36)))
    # The quay wall from the port's south end to the promenade's north end, and bollards.
    c, size = quay_block()
    m.box("QuayStone", c, size, uv_scale=(2, 1), top_slot="QuayTop", top_uv_metres=8)
    # A yellow safety line along the quay's edge.
    m.strip("LineYellow", (COAST_X - 1.2, -300), (COAST_X - 1.2, 330), 0.25, 0.02)
    for z in range(-290, 330, 18):
        m.prism("Bollard", (COAST_X + 0.2, 0, z), 0.3, 0.7, sides=6)
    for z in range(-290, -10, 24):
        m.prism("Tyre", (COAST_X + 1.5, -1.8, z), 0.55, 1.2, sides=8)
    for cx, cz, rows, cols, tiers, along_z in quay_container_stacks():
        boxes.append(_container_stack(m, colour, cx, cz, rows, cols, tiers, along_z, shift))
    return m, boxes


# The box the berth's ship stands in (its model is the drivable ship's, level_vehicles).
SHIP_LENGTH, SHIP_BEAM = 120.0, 20.0


def ship_collider():
    return (0, 3.5, -2), (SHIP_BEAM, 17, SHIP_LENGTH - 4)


DEPOT_SLOTS = ["Warehouse", "WarehouseRoof", "Office", "Glass", "FuelCanopy", "Pump", "Stripe"]


def depot_mesh():
    m = Mesh(DEPOT_SLOTS)
    boxes = []
    # A warehouse on the south side, the yard office, a fuel canopy.
    # The warehouse stands east of the helipad (DepotPad), clear of its rotor circle.
    m.box("Warehouse", (-400, 6, -356), (50, 12, 24), uv_scale=(0.8, 12), top_slot="WarehouseRoof")
    boxes.append(((-400, 6, -356), (50, 12, 24)))
    for k in range(4):
        m.box("Stripe", (-418 + k * 12, 2.5, -343.9), (8, 5, 0.1))
    m.box("Office", (-395, 3.5, -240), (16, 7, 12), uv_scale=FACADE_UV, top_slot="WarehouseRoof")
    boxes.append(((-395, 3.5, -240), (16, 7, 12)))
    m.box("FuelCanopy", (-490, 5.5, -250), (14, 0.8, 20))
    for z in (-258, -242):
        m.prism("Pump", (-490, 0, z), 0.3, 5.2, sides=6)
        m.box("Pump", (-490, 0.9, z + 2.5), (1, 1.8, 0.6))
        boxes.append(((-490, 2.6, z), (0.8, 5.2, 0.8)))
    return m, boxes


BASE_SLOTS = ["ArmyGreen", "ArmyDark", "Barracks", "BarracksRoof", "Fence", "FencePost", "Sandbag", "Track", "Glass"]
BASE = (-560, 250, -390, 470)       # fence lines
BASE_GATE_Z = 300                   # NorthRoad goes through the east fence here


def base_fences():
    """Fence runs as (centre, size) boxes; the east side has a gap for the road."""
    x0, z0, x1, z1 = BASE
    g = ROAD_WIDTH / 2 + 2
    h = 3.0
    return [
        (((x0 + x1) / 2, h / 2, z0), (x1 - x0, h, 0.3)),
        (((x0 + x1) / 2, h / 2, z1), (x1 - x0, h, 0.3)),
        ((x0, h / 2, (z0 + z1) / 2), (0.3, h, z1 - z0)),
        ((x1, h / 2, (z0 + BASE_GATE_Z - g) / 2), (0.3, h, BASE_GATE_Z - g - z0)),
        ((x1, h / 2, (BASE_GATE_Z + g + z1) / 2), (0.3, h, z1 - BASE_GATE_Z - g)),
    ]


def _tank(m, x, z, heading):
    def at(lx, lz):
        rx, rz = rot_y(lx, lz, heading)
        return (x + rx, z + rz)
    for side in (-1, 1):
        px, pz = at(side * 1.55, 0)
        m.box("Track", (px, 0.6, pz), (0.9, 1.2, 7.2), heading)
    m.box("ArmyGreen", (x, 1.5, z), (3.0, 1.2, 6.8), heading)
    m.box("ArmyDark", (x, 2.45, z), (2.4, 0.8, 3.2), heading)
    bx, bz = at(0, 3.6)
    m.box("ArmyDark", (bx, 2.5, bz), (0.25, 0.25, 4.5), heading)


def base_mesh():
    m = Mesh(BASE_SLOTS)
    boxes = []
    for c, s in base_fences():
        m.box("Fence", c, s, uv_scale=(2, 3))
        length = max(s[0], s[2])
        n = int(length // 5)
        for k in range(n + 1):
            if s[0] > s[2]:
                m.box("FencePost", (c[0] - length / 2 + k * length / n, 1.7, c[2]), (0.2, 3.4, 0.2))
            else:
                m.box("FencePost", (c[0], 1.7, c[2] - length / 2 + k * length / n), (0.2, 3.4, 0.2))
        boxes.append((c, s))
    # Barracks in a row on the north side, a hangar-like motor pool, tanks parked in a line.
    for k in range(4):
        x = -545 + k * 26
        m.box("Barracks", (x, 2.5, 450), (18, 5, 10), uv_scale=(2 * BAY, 5.0), top_slot="BarracksRoof")
        m.box("BarracksRoof", (x, 5.4, 450), (19, 0.8, 11))
        boxes.append(((x, 2.5, 450), (18, 5, 10)))
    m.box("ArmyDark", (-420, 5, 420), (30, 10, 26), top_slot="BarracksRoof")
    boxes.append(((-420, 5, 420), (30, 10, 26)))
    for k in range(5):
        _tank(m, -540 + k * 11, 280, 0)
        boxes.append(((-540 + k * 11, 1.3, 280), (4, 2.6, 7.5)))
    for k in range(3):
        _tank(m, -420, 340 + k * 14, -90)
        boxes.append(((-420, 1.3, 340 + k * 14), (7.5, 2.6, 4)))
    # A watchtower and sandbags at the gate.
    m.box("ArmyDark", (-396, 4, 318), (3, 8, 3))
    m.box("BarracksRoof", (-396, 8.4, 318), (4, 0.6, 4))
    for k in range(6):
        m.box("Sandbag", (-402, 0.45, 315 + k * 1.2), (1.0, 0.9, 1.1))
    return m, boxes


CHECKPOST_SLOTS = ["Hut", "HutRoof", "Glass", "BarrierRed", "BarrierWhite", "FencePost"]


def checkpost_hut_mesh():
    """The guard hut on the north side of NorthRoad; the object's origin is on the road's centre line."""
    m = Mesh(CHECKPOST_SLOTS)
    e = ROAD_WIDTH / 2
    m.box("Hut", (0, 1.5, e + 3.5), (3, 3, 3))
    m.box("Glass", (0, 1.9, e + 1.98), (2.4, 1.0, 0.08))
    m.box("HutRoof", (0, 3.2, e + 3.5), (3.8, 0.4, 3.8))
    m.box("FencePost", (0, 0.6, e + 0.4), (0.5, 1.2, 0.5))
    return m


def barrier_boom_mesh():
    """The boom, pivoting at its origin and reaching across the road toward -z."""
    m = Mesh(CHECKPOST_SLOTS)
    length = ROAD_WIDTH - 0.6
    n = 8
    for k in range(n):
        m.box("BarrierRed" if k % 2 == 0 else "BarrierWhite", (0, 0, -(k + 0.5) * length / n),
              (0.16, 0.16, length / n))
    return m


HELIPAD_SLOTS = ["Helipad", "PadEdge"]


def helipad_mesh():
    m = Mesh(HELIPAD_SLOTS)
    m.box("Helipad", (0, 0.15, 0), (18, 0.3, 18))
    for k in range(16):
        a = 2 * math.pi * k / 16
        m.box("PadEdge", (9.6 * math.sin(a), 0.12, 9.6 * math.cos(a)), (0.5, 0.24, 0.5))
    return m


RAMP_SLOTS = ["RampSteel", "RampStripe"]
RAMP_RISE, RAMP_RUN, RAMP_W = 1.6, 12.0, 6.0


def ramp_mesh():
    """A loading ramp rising toward +z from the ground to a dock RAMP_RISE high."""
    m = Mesh(RAMP_SLOTS)
    ang = math.atan2(RAMP_RISE, RAMP_RUN)
    L = math.hypot(RAMP_RISE, RAMP_RUN)
    hw = RAMP_W / 2
    # The sloped top and its sides as a wedge.
    pts = [(-hw, 0, 0), (hw, 0, 0), (hw, RAMP_RISE, RAMP_RUN), (-hw, RAMP_RISE, RAMP_RUN)]
    m.quad("RampSteel", pts, [(0, 0), (1, 0), (1, L / 2), (0, L / 2)], (0, math.cos(ang), -math.sin(ang)))
    for sx in (-1, 1):
        tri = [m.vertex((sx * hw, 0, 0)), m.vertex((sx * hw, 0, RAMP_RUN)), m.vertex((sx * hw, RAMP_RISE, RAMP_RUN))]
        m.face("RampStripe", tri, (sx, 0, 0))
    m.box("RampSteel", (0, RAMP_RISE / 2, RAMP_RUN + 4), (RAMP_W + 2, RAMP_RISE, 8))
    for k in range(6):
        m.strip("RampStripe", (-hw + 0.3, 1 + k * 2), (hw - 0.3, 1 + k * 2), 0.2, 0)
    return m


def ramp_slope():
    """The sloped part's collider: centre, size, pitch (degrees about x)."""
    ang = math.degrees(math.atan2(RAMP_RISE, RAMP_RUN))
    L = math.hypot(RAMP_RISE, RAMP_RUN)
    # A thin slab under the sloped face, its top on the face.
    t = 0.5
    cz = RAMP_RUN / 2 + math.sin(math.radians(ang)) * t / 2
    cy = RAMP_RISE / 2 - math.cos(math.radians(ang)) * t / 2
    return (0, cy, cz), (RAMP_W, t, L), -ang


# ---- greenery, lights, sky ---------------------------------------------------------------

TREE_SLOTS = ["Trunk", "Leaves", "LeavesDark", "Pine"]


def tree_spots(rng, feet, count=300):
    """Places for trees: on grass, clear of roads, yards, buildings and the sea."""
    spots = []
    tries = 0
    while len(spots) < count and tries < count * 40:
        tries += 1
        x = rng.uniform(-WORLD_HALF + 20, COAST_X + 260)
        z = rng.uniform(-WORLD_HALF + 20, WORLD_HALF - 20)
        if x > COAST_X - 8:
            ix, _, iz = PLACES["Island"]
            if math.hypot(x - ix, z - iz) > ISLAND_R - 12 or x < ix - 30:
                continue
        if min(_seg_dist(x, z, a, b) for a, b in ROADS.values()) < 12:
            continue
        yard = _yard_at(x, z)
        if yard and yard != "Lawn":
            continue
        if any(_rect_dist(x, z, f) < 4 for f in feet):
            continue
        if any(math.hypot(x - sx, z - sz) < 6 for sx, sz, _ in spots):
            continue
        spots.append((x, z, rng.random()))
    return spots


def trees_mesh(spots):
    m = Mesh(TREE_SLOTS)
    for x, z, r in spots:
        y = ground_height(x, z) - 0.3
        s = 0.8 + 0.5 * r
        if r < 0.35 or ground_height(x, z) > 12:
            m.prism("Trunk", (x, y, z), 0.3 * s, 2.0 * s, sides=5)
            m.cone("Pine", (x, y + 1.5 * s, z), 2.6 * s, 4.5 * s, sides=7)
            m.cone("Pine", (x, y + 4.0 * s, z), 1.9 * s, 3.8 * s, sides=7)
        else:
            m.prism("Trunk", (x, y, z), 0.3 * s, 3.0 * s, sides=5)
            m.blob("Leaves" if r < 0.7 else "LeavesDark", (x, y + 4.6 * s, z), (2.8 * s, 2.6 * s, 2.8 * s),
                   rings=3, sides=6)
    return m


LAMP_SLOTS = ["LampPole", "LampGlow"]


def sidewalk_spots(first, end, step, clear, out):
    """Places along both sidewalks of every city street: from `first` metres to `end`
    short of the street's end, every `step`, more than `clear` from a crossing street,
    `out` beyond the carriageway's edge; (x, z, facing x, facing z), facing the road."""
    spots = []
    for name, ((ax, az), (bx, bz)) in ROADS.items():
        length = math.hypot(bx - ax, bz - az)
        ux, uz = (bx - ax) / length, (bz - az) / length
        px, pz = -uz, ux
        cuts = _crossings(name)
        s = first
        while s < length - end:
            if all(abs(s - c) > clear for c in cuts):
                for side in (-1, 1):
                    x = ax + ux * s + px * side * (ROAD_WIDTH / 2 + out)
                    z = az + uz * s + pz * side * (ROAD_WIDTH / 2 + out)
                    if _in_city(x, z):
                        spots.append((x, z, -side * px, -side * pz))
            s += step
    return spots


def lamp_spots():
    """Street lights on the sidewalks of the city streets, every 36 m, both sides."""
    return sidewalk_spots(first=10.0, end=5, step=36, clear=14, out=1.2)


def lamps_mesh(spots):
    m = Mesh(LAMP_SLOTS)
    for x, z, dx, dz in spots:
        m.box("LampPole", (x, 3.75, z), (0.22, 7.5, 0.22))
        ax, az = x + dx * 1.2, z + dz * 1.2
        m.box("LampPole", ((x + ax) / 2, 7.45, (z + az) / 2), (abs(dx) * 2.4 + 0.15, 0.12, abs(dz) * 2.4 + 0.15))
        m.box("LampGlow", (ax + dx * 0.5, 7.3, az + dz * 0.5), (0.5 + abs(dx) * 0.6, 0.2, 0.5 + abs(dz) * 0.6))
    return m


CLOUD_SLOTS = ["Cloud"]


def clouds_mesh(rng):
    """Clouds high over the map, in the space of an object turned -90 about x (its
    local z is the world's up), so that turning it about its own z drifts them."""
    m = Mesh(CLOUD_SLOTS)
    for _ in range(26):
        r = rng.uniform(100, 900)
        a = rng.uniform(0, 2 * math.pi)
        cx, cz, cy = r * math.sin(a), r * math.cos(a), rng.uniform(170, 230)
        for k in range(rng.randint(2, 4)):
            ox, oz = rng.uniform(-40, 40), rng.uniform(-20, 20)
            rad = rng.uniform(22, 40)
            m.blob("Cloud", (cx + ox, cz + oz, cy), (rad, rad * 0.6, rad * 0.35), rings=3, sides=7)
    # The blob is built in world axes (x, y, z) and laid out above in (x, -z, up) order:
    # local (x, y, z) = world (x, -z, y).
    m.verts = [(p[0], -p[1], p[2]) for p in m.verts]
    return m


# ---- people and traffic ------------------------------------------------------------------

PERSON_SLOTS = ["Skin", "Shirt", "Trousers", "Hair"]


def person_mesh():
    """A standing figure about 1.8 m tall with its feet at the origin, facing +z."""
    m = Mesh(PERSON_SLOTS)
    for sx in (-1, 1):
        m.box("Trousers", (sx * 0.12, 0.45, 0), (0.2, 0.9, 0.24))
        m.box("Shirt", (sx * 0.3, 1.15, 0), (0.14, 0.55, 0.16))
        m.box("Skin", (sx * 0.3, 0.82, 0), (0.11, 0.14, 0.12))
    m.box("Shirt", (0, 1.2, 0), (0.48, 0.62, 0.28))
    m.box("Skin", (0, 1.56, 0), (0.12, 0.1, 0.12))
    m.blob("Skin", (0, 1.7, 0), (0.13, 0.15, 0.14), rings=3, sides=6)
    m.blob("Hair", (0, 1.78, -0.02), (0.14, 0.08, 0.15), rings=3, sides=6)
    return m


CAR_SLOTS = ["Paint", "CarGlass", "Trim", "Lights", "TailLights"]


def car_body_mesh():
    """A small car body, wheels not included (they spin on their own), facing +z;
    the shape is the drivable car's (vehicle_meshes)."""
    import vehicle_meshes
    return vehicle_meshes.traffic_car(CAR_SLOTS)


def lorry_body_mesh():
    """A box lorry with five axles' worth of wheel arches, facing +z."""
    import vehicle_meshes
    return vehicle_meshes.traffic_lorry(CAR_SLOTS)
