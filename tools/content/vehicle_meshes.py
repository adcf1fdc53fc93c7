"""Vehicle bodies with shape: bevelled blocks, lofted hulls and fuselages, wheel
arches, glass with pillars and frames, lamps. Used by level_vehicles.py (the vehicles
the player drives and the parked props) and world_meshes.py (the traffic).

Coordinates as in meshkit: x right, y up, z forward, metres, origin on the ground (or
the water line) under the vehicle's middle. The outlines stay inside the colliders and
wheel places that level_vehicles.py gives each vehicle, so that handling does not
change with the looks. Triangle counts are kept low: the software rasteriser pays
for every one (each model's count is printed by `python3 vehicle_meshes.py`)."""
import math

from meshkit import Model, _cross, _sub, _norm  # noqa: F401


# ---- building blocks ---------------------------------------------------------------

def _outward(pts, inside):
    """pts turned so that their normal points away from `inside`."""
    n = _cross(_sub(pts[1], pts[0]), _sub(pts[2], pts[0]))
    if n == (0, 0, 0) and len(pts) > 3:
        n = _cross(_sub(pts[2], pts[0]), _sub(pts[3], pts[0]))
    c = tuple(sum(p[k] for p in pts) / len(pts) for k in range(3))
    if sum(n[k] * (c[k] - inside[k]) for k in range(3)) < 0:
        return pts[::-1]
    return pts


# Set by light(): small parts are drawn without their bevels, arches with fewer
# segments and lamps without bezels (the traffic: many of them, mostly far away).
_LIGHT = {"on": False}


class light:
    def __enter__(self):
        _LIGHT["on"] = True

    def __exit__(self, *exc):
        _LIGHT["on"] = False


def block(m, slot, center, size, bevel=0.08, top=(1.0, 1.0), shift=(0.0, 0.0), rotation=(0, 0, 0), bottom=True):
    """A box with chamfered edges and corners (44 triangles); like meshkit's wedge, its
    top can be narrowed by `top` (x, z) and moved by `shift` (x, z)."""
    if _LIGHT["on"] and min(size) < 0.3:
        bevel = 0
    h = (size[0] / 2, size[1] / 2, size[2] / 2)
    b = max(0.0, min(bevel, h[0] * 0.45, h[1] * 0.45, h[2] * 0.45))
    inner = (h[0] - b, h[1] - b, h[2] - b)

    def shape(p):
        f = (p[1] + h[1]) / (2 * h[1]) if h[1] > 0 else 0
        return (p[0] * (1 + (top[0] - 1) * f) + shift[0] * f, p[1], p[2] * (1 + (top[1] - 1) * f) + shift[1] * f)

    pt = shape
    faces = []
    # The six faces.
    for a in range(3):
        for s in (-1, 1):
            u, v = [k for k in range(3) if k != a]
            ring = []
            for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = [0.0, 0.0, 0.0]
                p[a], p[u], p[v] = s * h[a], su * inner[u], sv * inner[v]
                ring.append(pt(p))
            if a == 1 and s < 0 and not bottom:
                continue
            faces.append(ring)
    # The twelve edge chamfers and the eight corners.
    if b > 0:
        for a, c in ((0, 1), (0, 2), (1, 2)):
            e = 3 - a - c
            for sa in (-1, 1):
                for sc in (-1, 1):
                    ring = []
                    for se, first in ((-1, True), (1, True), (1, False), (-1, False)):
                        p = [0.0, 0.0, 0.0]
                        p[e] = se * inner[e]
                        p[a] = sa * (h[a] if first else inner[a])
                        p[c] = sc * (inner[c] if first else h[c])
                        ring.append(pt(p))
                    faces.append(ring)
        for sx in (-1, 1):
            for sy in (-1, 1):
                for sz in (-1, 1):
                    faces.append([pt((sx * h[0], sy * inner[1], sz * inner[2])),
                                  pt((sx * inner[0], sy * h[1], sz * inner[2])),
                                  pt((sx * inner[0], sy * inner[1], sz * h[2]))])
    placed_center, _ = m._place([(0, 0, 0)], center, rotation)
    for ring in faces:
        pts, _ = m._place(ring, center, rotation)
        m._face(slot, _outward(pts, placed_center[0]))


def loft(m, stations, slot_of, cap_start=None, cap_end=None):
    """A skin through cross-sections: stations are (z, [(x, y), ...]) rings of the same
    length, each going round the section; slot_of(i) names the slot of the band
    between ring points i and i + 1. Caps close the ends when given a slot."""
    n = len(stations[0][1])
    cen = [(sum(p[0] for p in r) / n, sum(p[1] for p in r) / n, z) for z, r in stations]
    for k in range(len(stations) - 1):
        (z0, r0), (z1, r1) = stations[k], stations[k + 1]
        mid = tuple((cen[k][q] + cen[k + 1][q]) / 2 for q in range(3))
        for i in range(n):
            j = (i + 1) % n
            quad = [(r0[i][0], r0[i][1], z0), (r0[j][0], r0[j][1], z0), (r1[j][0], r1[j][1], z1), (r1[i][0], r1[i][1], z1)]
            # A ring point where both stations meet (a pointed end) gives a triangle.
            pts = [p for q, p in enumerate(quad) if p not in quad[:q]]
            if len(pts) >= 3:
                m._face(slot_of(i), _outward(pts, mid))
    for (z, r), slot, c in ((stations[0], cap_start, cen[0]), (stations[-1], cap_end, cen[-1])):
        if slot:
            pts = [(p[0], p[1], z) for p in r]
            inside = (c[0], c[1], c[2] + (1 if slot is cap_start and z == stations[0][0] else -1))
            m._face(slot, _outward(pts, inside))


def arch(m, slot, x, y, z, radius, depth, width=0.08, segments=6, start=0.0, end=180.0):
    """A wheel arch: a flat ring segment round the axle at height y and place z, on the
    body side at x (its sign gives the side), reaching `depth` inward."""
    side = 1 if x > 0 else -1
    if _LIGHT["on"]:
        segments = max(3, segments // 2)
    for k in range(segments):
        a0 = math.radians(start + (end - start) * k / segments)
        a1 = math.radians(start + (end - start) * (k + 1) / segments)
        corners = []
        for xo in (x - side * depth, x):
            for a, r in ((a0, radius), (a1, radius), (a1, radius + width), (a0, radius + width)):
                corners.append((xo, y + r * math.sin(a), z + r * math.cos(a)))
        # Bottom ring then top ring as meshkit.hexa wants: here the two x planes.
        m.hexa(slot, corners)


def well(m, slot, x, y, z, radius, segments=6):
    """The dark inside of a wheel arch: a half disc facing out at x."""
    pts = [(x, y, z)] + [(x, y + radius * math.sin(math.pi * k / segments), z + radius * math.cos(math.pi * k / segments))
                         for k in range(segments + 1)]
    m._face(slot, _outward(pts, (x - (1 if x > 0 else -1), y, z)))


def pane(m, slot, p0, p1, p2, p3, frame_slot=None, frame=0.05, lift=0.01):
    """A window: a flat quad (corners round the pane), set `lift` out along its normal,
    with a frame of the given width round it when frame_slot is given."""
    n = _norm(_cross(_sub(p1, p0), _sub(p2, p0)))
    pts = [tuple(p[k] + n[k] * lift for k in range(3)) for p in (p0, p1, p2, p3)]
    m._face(slot, pts)
    if frame_slot:
        c = tuple(sum(p[k] for p in pts) / 4 for k in range(3))
        outer = pts
        inner = []
        for p in pts:
            d = _sub(c, p)
            ln = math.sqrt(sum(v * v for v in d))
            inner.append(tuple(p[k] + d[k] / ln * frame * 1.4 for k in range(3)))
        for i in range(4):
            j = (i + 1) % 4
            q = [outer[i], outer[j], inner[j], inner[i]]
            q = [tuple(v[k] + n[k] * 0.005 for k in range(3)) for v in q]
            if sum(a * b for a, b in zip(_cross(_sub(q[1], q[0]), _sub(q[2], q[0])), n)) < 0:
                q = q[::-1]
            m._face(frame_slot, q)


def side_pane(m, slot, x, y0, y1, z0, z1, rake_front=0.0, rake_back=0.0, frame_slot=None):
    """A side window in the plane x: bottom edge z0..z1 at y0, top edge moved in by the
    rakes at y1."""
    pts = [(x, y0, z0), (x, y0, z1), (x, y1, z1 - rake_front), (x, y1, z0 + rake_back)]
    if x < 0:
        pts = pts[::-1]
    pane(m, slot, *pts, frame_slot=frame_slot)


def lamp(m, slot, center, size, rim_slot=None, facing=1):
    """A lamp block with a bezel behind it when rim_slot is given; facing +1 front, -1 back."""
    block(m, slot, center, size, bevel=min(size[0], size[1]) * 0.25)
    if rim_slot and not _LIGHT["on"]:
        block(m, rim_slot, (center[0], center[1], center[2] - facing * size[2] * 0.5),
              (size[0] + 0.06, size[1] + 0.06, size[2] * 0.6), bevel=0.02)


def ensure_slots(m):
    """Every slot gets at least one (degenerate, hidden) face so the materials line up.
    The face is one point taken thrice on the model itself: it covers no pixel, and the
    mesh's bounds (what culling, shadows and the chase camera read) stay the model's."""
    inside = next((f[0][0] for s in m.slots for f in m.faces[s]), (0, 0, 0))
    for s in m.slots:
        if not m.faces[s]:
            m.faces[s].append(([inside, inside, inside], None))
    return m


# ---- trucks ------------------------------------------------------------------------

# Shared with level_vehicles.TRUCK_SLOTS: the paint components colour slots 0, 1, 3, 4, 6.
TRUCK_SLOTS = ["Main", "Front", "Chrome", "Back", "Side", "Glass", "Accent", "Dark", "Lamp", "TailLamp"]
TRUCK_AXLES = (3.3, -2.0, -3.4)
TRUCK_WHEEL_R = 0.52
TRUCK_REAR = -4.7


def mudguards(m, axles, x, radius=0.62, slot="Dark", width=0.55):
    for z in axles:
        for s in (-1, 1):
            arch(m, slot, s * (x + width), TRUCK_WHEEL_R, z, radius, width, width=0.05, segments=5, start=15, end=165)


def cab_over(m, front_z, width=2.5, roof=3.3, length=2.3, style="flat"):
    """A cab over the front axle: bevelled shell, raked screen with pillars, side
    windows, doors, grille, lamps, bumper, steps and mirrors. style: "flat" (a short
    day cab with a sun visor), "aero" (a sleeper with a roof fairing and side deflectors)."""
    floor = 1.05
    z0 = front_z - length / 2
    hw = width / 2
    # The shell: lower part with the doors, then the screen band narrowing a little.
    block(m, "Main", (0, (floor + 2.05) / 2, z0), (width, 2.05 - floor, length), bevel=0.1)
    block(m, "Main", (0, (2.05 + roof) / 2, z0 - 0.04), (width, roof - 2.05, length - 0.08), bevel=0.16,
          top=(0.95, 0.93), shift=(0, -0.08))
    # The front: a panel in the second paint below the screen, the grille and the badge.
    block(m, "Front", (0, floor + 0.5, front_z - 0.02), (width - 0.12, 0.95, 0.1), bevel=0.04)
    block(m, "Chrome", (0, floor + 0.55, front_z + 0.04), (1.5, 0.6, 0.05), bevel=0.02)
    for k in range(4):
        m.box("Dark", (0, floor + 0.34 + 0.14 * k, front_z + 0.075), (1.38, 0.06, 0.02))
    # Windscreen: raked back toward the roof, with a centre pillar.
    sy0, sy1 = 2.08, roof - 0.18
    rake = 0.16
    pane(m, "Glass", (-hw + 0.14, sy0, front_z + 0.005), (hw - 0.14, sy0, front_z + 0.005),
         (hw - 0.2, sy1, front_z - rake), (-hw + 0.2, sy1, front_z - rake), frame_slot="Dark")
    m.box("Dark", (0, (sy0 + sy1) / 2, front_z - rake / 2 + 0.02), (0.05, sy1 - sy0, 0.03), rotation=(-math.degrees(math.atan2(rake, sy1 - sy0)), 0, 0))
    # Side windows, door seams and handles, steps below the doors.
    for s in (-1, 1):
        x = s * (hw + 0.005)
        side_pane(m, "Glass", x, 2.1, roof - 0.25, front_z - 1.2, front_z - 0.2, rake_front=0.12, frame_slot="Dark")
        m.box("Dark", (s * (hw + 0.01), 1.55, front_z - 1.28), (0.02, 1.0, 0.03))
        m.box("Chrome", (s * (hw + 0.03), 1.85, front_z - 1.1), (0.04, 0.05, 0.22))
        for k in range(2):
            m.box("Chrome", (s * (hw - 0.2), 0.35 + 0.35 * k, front_z - 0.75), (0.5, 0.05, 0.35))
        # Mirror arm and glass.
        m.box("Dark", (s * (hw + 0.16), 2.4, front_z - 0.05), (0.32, 0.05, 0.05))
        block(m, "Dark", (s * (hw + 0.32), 2.25, front_z - 0.05), (0.1, 0.55, 0.22), bevel=0.03)
        # Headlamps at the bumper's corners, indicators beside them.
        lamp(m, "Lamp", (s * (hw - 0.38), floor + 0.05, front_z + 0.1), (0.5, 0.2, 0.08), rim_slot="Chrome")
        lamp(m, "Accent", (s * (hw - 0.08), floor + 0.05, front_z + 0.08), (0.12, 0.16, 0.06))
    # Bumper and skirt under the cab, the wheel wells.
    block(m, "Side", (0, floor - 0.2, front_z + 0.03), (width + 0.06, 0.36, 0.3), bevel=0.06)
    m.box("Dark", (0, floor - 0.45, z0), (width - 0.3, 0.5, length))
    if style == "aero":
        # Sleeper roof with a fairing sweeping up to the body's height, side deflectors.
        block(m, "Front", (0, roof + 0.3, z0 - 0.2), (width - 0.05, 0.6, length - 0.5), bevel=0.14,
              top=(0.9, 0.55), shift=(0, -0.45))
        for s in (-1, 1):
            block(m, "Front", (s * (hw - 0.02), (floor + roof) / 2 + 0.2, front_z - length + 0.1),
                  (0.06, roof - floor + 0.3, 0.35), bevel=0.02)
        for k in range(3):
            lamp(m, "Lamp", (-0.45 + 0.45 * k, roof + 0.03, front_z - 0.35), (0.16, 0.07, 0.1))
    else:
        # A sun visor over the screen and a roof light bar.
        block(m, "Front", (0, roof - 0.02, front_z - 0.06), (width - 0.1, 0.1, 0.3), bevel=0.03)
        block(m, "Dark", (0, roof + 0.08, z0), (1.4, 0.14, 0.3), bevel=0.04)
        for s in (-1, 1):
            lamp(m, "Lamp", (s * 0.45, roof + 0.12, z0 + 0.16), (0.3, 0.1, 0.05))
    # Exhaust stack behind the cab.
    m.cylinder("Chrome", (hw - 0.15, roof + 0.2, front_z - length - 0.12), 0.08, 2.0, segments=8)


def cab_bonnet(m, front_z, width=2.5, roof=3.2):
    """A bonneted cab: a long engine bonnet over the front axle with a wide grille and
    round lamps, the cab behind it."""
    floor = 1.05
    bonnet_len = 1.9
    cab_len = 1.9
    bz = front_z - bonnet_len / 2
    cz = front_z - bonnet_len - cab_len / 2
    hw = width / 2
    # Bonnet: sloping down to the front, mudguard wings each side.
    block(m, "Main", (0, 1.6, bz), (1.5, 1.1, bonnet_len), bevel=0.14, top=(0.92, 0.96), shift=(0, -0.03))
    for s in (-1, 1):
        block(m, "Front", (s * 0.98, 1.15, bz + 0.05), (0.55, 0.25, bonnet_len - 0.1), bevel=0.08, top=(0.9, 0.85))
        arch(m, "Front", s * 1.25, TRUCK_WHEEL_R, TRUCK_AXLES[0], 0.62, 0.5, width=0.06, segments=5, start=10, end=170)
        lamp(m, "Lamp", (s * 0.98, 1.42, front_z - 0.15), (0.26, 0.26, 0.1), rim_slot="Chrome")
        m.cylinder("Chrome", (s * 0.55, 2.28, front_z - 0.6), 0.03, 0.14, segments=6)   # bonnet catches
        # Air intakes on the bonnet sides.
        for k in range(3):
            m.box("Dark", (s * 0.76, 1.6, bz + 0.3 - 0.22 * k), (0.02, 0.5, 0.08))
    block(m, "Chrome", (0, 1.55, front_z + 0.02), (1.2, 0.95, 0.08), bevel=0.04)
    for k in range(6):
        m.box("Dark", (0, 1.17 + 0.15 * k, front_z + 0.065), (1.08, 0.06, 0.02))
    block(m, "Side", (0, 0.82, front_z + 0.08), (width + 0.04, 0.3, 0.28), bevel=0.06)
    # The cab.
    zf = front_z - bonnet_len
    block(m, "Main", (0, (floor + 2.2) / 2, cz), (width, 2.2 - floor, cab_len), bevel=0.1)
    block(m, "Main", (0, (2.2 + roof) / 2, cz - 0.05), (width - 0.04, roof - 2.2, cab_len - 0.1), bevel=0.18,
          top=(0.93, 0.86), shift=(0, -0.1))
    rake = 0.25
    pane(m, "Glass", (-hw + 0.16, 2.22, zf + 0.005), (hw - 0.16, 2.22, zf + 0.005),
         (hw - 0.24, roof - 0.14, zf - rake), (-hw + 0.24, roof - 0.14, zf - rake), frame_slot="Dark")
    for s in (-1, 1):
        x = s * (hw + 0.005)
        side_pane(m, "Glass", x, 2.25, roof - 0.2, zf - 1.1, zf - 0.15, rake_front=0.18, frame_slot="Dark")
        m.box("Dark", (s * (hw + 0.01), 1.65, zf - 1.2), (0.02, 1.1, 0.03))
        m.box("Chrome", (s * (hw + 0.03), 1.95, zf - 1.05), (0.04, 0.05, 0.22))
        m.box("Chrome", (s * (hw - 0.2), 0.7, zf - 0.7), (0.5, 0.05, 0.35))
        m.box("Dark", (s * (hw + 0.16), 2.5, zf - 0.1), (0.32, 0.05, 0.05))
        block(m, "Dark", (s * (hw + 0.32), 2.35, zf - 0.1), (0.1, 0.55, 0.22), bevel=0.03)
        # Twin stacks behind the cab.
        m.cylinder("Chrome", (s * (hw - 0.12), roof + 0.2, zf - cab_len - 0.1), 0.08, 2.4, segments=8)
    block(m, "Front", (0, roof + 0.02, cz + 0.2), (width - 0.2, 0.08, 1.0), bevel=0.03)
    for k in range(5):
        lamp(m, "Accent", (-0.5 + 0.25 * k, roof + 0.09, zf - 0.2), (0.09, 0.06, 0.06))
    m.box("Dark", (0, 0.65, bz), (width - 0.6, 0.4, bonnet_len))
    return zf - cab_len   # the back of the cab


def chassis(m, z_front, z_back, y=0.85):
    m.box("Dark", (0, y, (z_front + z_back) / 2), (1.1, 0.32, z_front - z_back))


def fuel_tanks(m, z, half=1.1):
    for s in (-1, 1):
        m.cylinder("Chrome", (s * half, 0.95, z), 0.32, 1.3, axis="z", segments=10)
        m.box("Dark", (s * half, 0.95, z + 0.4), (0.7, 0.05, 0.05))
        m.box("Dark", (s * half, 0.95, z - 0.4), (0.7, 0.05, 0.05))


def rear_end(m, z_back, width=2.5, doors="swing"):
    """Rear lamps, bumper, number plate and the doors of a box body ending at z_back."""
    hw = width / 2
    for s in (-1, 1):
        lamp(m, "TailLamp", (s * (hw - 0.28), 1.2, z_back - 0.04), (0.36, 0.2, 0.06), rim_slot="Dark", facing=-1)
        lamp(m, "Lamp", (s * (hw - 0.6), 1.2, z_back - 0.04), (0.14, 0.14, 0.05))
    block(m, "Dark", (0, 0.82, z_back - 0.1), (width - 0.1, 0.22, 0.22), bevel=0.04)
    m.box("Chrome", (0, 1.2, z_back - 0.045), (0.52, 0.12, 0.02))
    if doors == "swing":
        m.box("Accent", (0, 2.35, z_back - 0.02), (width - 0.2, 2.3, 0.04))
        m.box("Dark", (0, 2.35, z_back - 0.045), (0.04, 2.3, 0.02))
        for s in (-1, 1):
            m.box("Chrome", (s * 0.18, 2.2, z_back - 0.06), (0.05, 1.6, 0.03))
            for y in (1.5, 2.4, 3.2):
                m.box("Chrome", (s * (hw - 0.12), y, z_back - 0.05), (0.14, 0.1, 0.03))
    else:
        # A roller shutter: slats across the back.
        m.box("Accent", (0, 2.35, z_back - 0.02), (width - 0.2, 2.3, 0.04))
        for k in range(11):
            m.box("Dark", (0, 1.3 + 0.2 * k, z_back - 0.045), (width - 0.22, 0.025, 0.02))
        m.box("Chrome", (0, 1.35, z_back - 0.06), (0.4, 0.06, 0.04))


def truck_variant(k):
    """The garage's three trucks, all 9.4 m long on the same wheels and colliders:
    0 a cab-over with a barred prisoner box, 1 a bonneted tractor with a ribbed box,
    2 a sleeper cab-over with a roof fairing and a smooth aero box."""
    m = Model(TRUCK_SLOTS)
    front = 4.7
    if k == 1:
        body_front = cab_bonnet(m, front) - 0.15
    else:
        cab_over(m, front, style="aero" if k == 2 else "flat", length=2.3 if k == 0 else 2.5)
        body_front = front - (2.3 if k == 0 else 2.5) - 0.15
    chassis(m, 4.6, -4.6)
    fuel_tanks(m, 1.6 if k != 1 else 0.2, half=1.15)
    z_back = TRUCK_REAR
    top = 3.7 if k != 1 else 3.6
    mid, length = (body_front + z_back) / 2, body_front - z_back
    y0 = 1.1
    block(m, "Back", (0, (y0 + top) / 2, mid), (2.5, top - y0, length), bevel=0.06 if k != 2 else 0.18)
    block(m, "Dark", (0, y0 - 0.02, mid), (2.34, 0.14, length), bevel=0.02)
    for s in (-1, 1):
        x = s * 1.255
        if k == 0:
            # Barred windows along both sides, and a painted stripe below them.
            for w in range(3):
                zc = body_front - 1.2 - 1.9 * w
                m.box("Glass", (x, 2.9, zc), (0.02, 0.55, 1.25))
                m.box("Dark", (s * 1.26, 2.9, zc), (0.03, 0.65, 1.35))
                for b in range(5):
                    m.box("Chrome", (s * 1.275, 2.9, zc - 0.5 + 0.25 * b), (0.03, 0.6, 0.04))
            m.box("Accent", (s * 1.262, 2.1, mid), (0.02, 0.3, length - 0.1))
        elif k == 1:
            # Vertical ribs, small high windows with bars, a band of the accent paint.
            for r in range(int(length / 0.6)):
                m.box("Side", (s * 1.265, (y0 + top) / 2, body_front - 0.3 - 0.6 * r), (0.03, top - y0 - 0.1, 0.06))
            for w in range(2):
                zc = body_front - 1.3 - 2.4 * w
                m.box("Dark", (x, 3.15, zc), (0.03, 0.38, 1.0))
                m.box("Glass", (s * 1.27, 3.15, zc), (0.02, 0.3, 0.92))
            m.box("Accent", (s * 1.272, 1.45, mid), (0.02, 0.18, length - 0.1))
            m.box("Accent", (s * 1.272, top - 0.12, mid), (0.02, 0.12, length - 0.1))
        else:
            # Smooth panels: a long tinted window strip and a swoosh of the accent paint.
            m.box("Glass", (x, 2.95, mid + 0.3), (0.02, 0.45, length - 1.6))
            for b in range(9):
                m.box("Dark", (s * 1.265, 2.95, mid + 0.3 - (length - 1.8) / 2 + (length - 1.8) * b / 8),
                      (0.03, 0.5, 0.04))
            for q in range(6):
                m.box("Accent", (s * 1.262, 1.5 + 0.1 * q, mid - length / 2 + 0.6 + q * 0.9),
                      (0.02, 0.12, 1.8))
            # Side skirts between the axles.
            block(m, "Side", (s * 1.18, 0.75, (TRUCK_AXLES[0] + TRUCK_AXLES[1]) / 2 - 0.4), (0.1, 0.55, 3.2), bevel=0.03)
        # Marker lamps along the top edge.
        for q in range(3):
            m.box("Accent" if k == 1 else "Lamp", (s * 1.265, top - 0.25, body_front - 0.5 - q * (length - 1) / 2),
                  (0.03, 0.08, 0.12))
        # Side guard rail under the body between the axles.
        if k != 2:
            m.box("Side", (s * 1.2, 0.95, (1.8 - 1.6) / 2), (0.08, 0.45, 2.0))
    mudguards(m, TRUCK_AXLES[1:], 1.0 - 0.25, radius=0.6, width=0.5)
    rear_end(m, z_back, doors="shutter" if k == 2 else "swing")
    if k == 0:
        lamp(m, "Lamp", (0, top + 0.06, body_front - 0.6), (0.7, 0.12, 0.25))   # the prisoner van's beacon bar
    return ensure_slots(m)


# ---- the carrier (tractor and trailer) -----------------------------------------------

def carrier_tractor(m, front):
    cab_over(m, front, style="aero", length=2.5)
    chassis(m, front - 0.1, 1.5)
    fuel_tanks(m, front - 3.8, half=1.15)
    mudguards(m, (3.6,), 0.75, radius=0.6, width=0.5)
    m.cylinder("Dark", (0, 1.22, 3.3), 0.7, 0.08, segments=12)      # the fifth wheel


# ---- cars --------------------------------------------------------------------------

def car(m, body="Body", glass="Glass", dark="Dark", chrome="Chrome", lamp_slot="Lamp", tail="TailLamp",
        tyre=None, length=4.4, width=1.8, r=0.34, wheelbase=2.7, axle_x=0.74):
    """A saloon: bonnet, raked glasshouse with pillars, boot, open wheel arches with
    dark wells, lamps and bumpers. Wheels included when `tyre` names a slot."""
    hl, hw = length / 2, width / 2
    zf, zr = wheelbase / 2, -wheelbase / 2
    ow = r + 0.08          # the arch opening's radius
    sill_y0, belt = 0.28, 0.95
    # Lower body in pieces round the wheel openings: front, middle, rear, and the
    # band over the wheels.
    block(m, body, (0, (sill_y0 + 0.62) / 2, 0), (width, 0.62 - sill_y0, 2 * (zf - ow) + 0.02), bevel=0.05)
    block(m, body, (0, (sill_y0 + 0.62) / 2 + 0.03, (zf + ow + hl) / 2), (width - 0.04, 0.62 - sill_y0 - 0.06 + 0.06,
                                                                        hl - zf - ow + 0.02), bevel=0.08)
    block(m, body, (0, (sill_y0 + 0.62) / 2 + 0.03, (zr - ow - hl) / 2), (width - 0.04, 0.62 - sill_y0 + 0.0,
                                                                        hl + zr - ow + 0.02), bevel=0.08)
    block(m, body, (0, (0.6 + belt) / 2, 0), (width, belt - 0.6, length), bevel=0.09, top=(0.98, 0.97))
    for s in (-1, 1):
        for z in (zf, zr):
            arch(m, body, s * hw, r, z, ow, 0.22, width=0.05, segments=6)
            well(m, dark, s * (hw - 0.2), r, z, ow + 0.02)
    # Inner wells so one cannot see through under the body.
    for z in (zf, zr):
        m.box(dark, (0, r + 0.15, z), (width - 0.5, 0.4, 2 * ow))
    # Bonnet and boot tops.
    block(m, body, (0, belt + 0.03, (0.75 + hl) / 2), (width - 0.06, 0.06, hl - 0.75), bevel=0.03, top=(0.96, 0.95))
    # Glasshouse: screen raked back, roof, rear screen; glass all round with pillars.
    gb = [(-hw + 0.1, belt, 0.75), (hw - 0.1, belt, 0.75), (hw - 0.1, belt, -1.55), (-hw + 0.1, belt, -1.55)]
    rt = 1.42
    gt = [(-hw + 0.26, rt, 0.0), (hw - 0.26, rt, 0.0), (hw - 0.26, rt, -1.0), (-hw + 0.26, rt, -1.0)]
    m.hexa(glass, gb + gt)
    block(m, body, (0, rt + 0.025, -0.5), (width - 0.5, 0.05, 1.06), bevel=0.02)
    for s in (-1, 1):
        for zb, zt in ((0.75, 0.0), (-1.55, -1.0)):
            a, c = (s * (hw - 0.1), belt, zb), (s * (hw - 0.26), rt, zt)
            mid = tuple((a[q] + c[q]) / 2 for q in range(3))
            ln = math.dist(a, c)
            pitch = math.degrees(math.atan2(zt - zb, rt - belt))
            roll = math.degrees(math.atan2(0.16, rt - belt)) * s
            m.box(body, mid, (0.06, ln, 0.07), rotation=(pitch, 0, roll))
        m.box(body, (s * (hw - 0.18), (belt + rt) / 2, -0.45), (0.06, rt - belt, 0.1), rotation=(0, 0, s * 9))
        m.box(chrome, (s * (hw + 0.005), 0.8, 0.05), (0.02, 0.03, 0.12))
        m.box(chrome, (s * (hw + 0.005), 0.8, -0.9), (0.02, 0.03, 0.12))
        m.box(dark, (s * (hw + 0.005), 0.62, -0.42), (0.02, 0.34, 0.02))
        # Mirrors.
        block(m, body, (s * (hw + 0.08), 1.05, 0.65), (0.14, 0.11, 0.16), bevel=0.03)
        # Lamps front and back.
        lamp(m, lamp_slot, (s * (hw - 0.3), 0.76, hl - 0.02), (0.42, 0.13, 0.06), rim_slot=chrome)
        lamp(m, tail, (s * (hw - 0.26), 0.8, -hl + 0.02), (0.4, 0.15, 0.06), rim_slot=dark, facing=-1)
    # Bumpers, grille, plates.
    block(m, dark, (0, 0.42, hl - 0.04), (width + 0.02, 0.22, 0.14), bevel=0.05)
    block(m, dark, (0, 0.42, -hl + 0.04), (width + 0.02, 0.22, 0.14), bevel=0.05)
    block(m, dark, (0, 0.63, hl - 0.01), (0.72, 0.16, 0.05), bevel=0.02)
    m.box(chrome, (0, 0.63, hl + 0.015), (0.66, 0.02, 0.01))
    m.box(chrome, (0, 0.6, -hl - 0.01), (0.46, 0.11, 0.02))
    if tyre:
        for s in (-1, 1):
            for z in (zf, zr):
                m.cylinder(tyre, (s * axle_x, r, z), r, 0.22, axis="x", segments=12)
                m.cylinder(chrome, (s * (axle_x + 0.115), r, z), r * 0.55, 0.02, axis="x", segments=8)
    return m


def van(m, body="Paint", glass="CarGlass", dark="Trim", lamps="Lights", tail="TailLights"):
    """The traffic's box lorry: a cab with a raked screen ahead of a tall box, arches
    over five axles' worth of wheels (the traffic's wheels spin on their own)."""
    block(m, body, (0, 1.8, 4.4), (2.4, 2.2, 2.2), bevel=0.14, top=(0.96, 0.9), shift=(0, -0.08))
    pane(m, glass, (-1.05, 2.05, 5.51), (1.05, 2.05, 5.51), (1.0, 2.75, 5.35), (-1.0, 2.75, 5.35), frame_slot=dark)
    for s in (-1, 1):
        side_pane(m, glass, s * 1.205, 2.05, 2.7, 4.2, 5.3, rake_front=0.14)
        lamp(m, lamps, (s * 0.85, 1.0, 5.5), (0.36, 0.18, 0.06))
        lamp(m, tail, (s * 0.95, 1.0, -5.74), (0.28, 0.2, 0.05), facing=-1)
        for z in (4.3, 1.2, -1.3, -3.4, -4.6):
            arch(m, dark, s * 1.2, 0.5, z, 0.58, 0.35, width=0.05, segments=4, start=20, end=160)
    block(m, dark, (0, 0.75, 0), (2.2, 0.4, 11), bevel=0.05)
    block(m, dark, (0, 0.75, 5.45), (2.44, 0.3, 0.2), bevel=0.05)
    block(m, body, (0, 2.3, -1.6), (2.5, 2.8, 8.2), bevel=0.08)
    for k in range(10):
        m.box(dark, (1.255 if k % 2 else -1.255, 2.3, -1.6 - 3.6 + 1.6 * (k // 2)), (0.02, 2.6, 0.05))
    m.box(dark, (0, 2.3, -5.72), (2.3, 2.6, 0.03))


class _Writable(Model):
    """A Model written like world_meshes' (path only), for the world's traffic."""

    def write(self, path, header="Made by tools/content/vehicle_meshes.py; edit the generator, not this file."):
        Model.write(self, path, header)


def traffic_car(slots):
    paint, glass, trim, lights, tail = slots
    with light():
        return ensure_slots(car(_Writable(slots), body=paint, glass=glass, dark=trim, chrome=trim, lamp_slot=lights,
                                tail=tail))


def traffic_lorry(slots):
    paint, glass, trim, lights, tail = slots
    m = _Writable(slots)
    with light():
        van(m, paint, glass, trim, lights, tail)
    return ensure_slots(m)


# ---- the jeep ----------------------------------------------------------------------

def jeep(m):
    """The army jeep: 4.2 m, a flat bonnet with a slotted grille, an open tub with a
    canvas top and roll bar, flared arches, a spare wheel at the back."""
    block(m, "Body", (0, 0.82, 0.05), (1.8, 0.5, 3.9), bevel=0.06)
    block(m, "Body", (0, 1.13, 1.25), (1.5, 0.14, 1.45), bevel=0.04, top=(0.98, 0.95))
    block(m, "Dark", (0, 0.98, 1.97), (1.46, 0.5, 0.05), bevel=0.01)
    for k in range(7):
        m.box("Body", (-0.6 + 0.2 * k, 0.98, 2.0), (0.09, 0.44, 0.02))
    # Windscreen frame and glass, leaning back a little.
    pane(m, "Glass", (-0.75, 1.25, 0.46), (0.75, 1.25, 0.46), (0.75, 1.8, 0.38), (-0.75, 1.8, 0.38), frame_slot="Dark")
    m.box("Body", (0, 1.84, 0.37), (1.65, 0.07, 0.09))
    block(m, "Canvas", (0, 1.62, -0.9), (1.76, 0.82, 2.1), bevel=0.12, top=(0.97, 0.92))
    for s in (-1, 1):
        # Flared wings over the wheels.
        for z in (1.35, -1.35):
            arch(m, "Body", s * 0.9, 0.42, z, 0.5, 0.3, width=0.09, segments=5)
            well(m, "Dark", s * 0.62, 0.42, z, 0.5)
        lamp(m, "Lamp", (s * 0.58, 1.0, 2.0), (0.2, 0.2, 0.05), rim_slot="Chrome")
        lamp(m, "TailLamp", (s * 0.75, 0.88, -1.93), (0.14, 0.14, 0.04), facing=-1)
        m.box("Dark", (s * 0.91, 0.5, 0.05), (0.06, 0.08, 1.3))
        # Side openings of the tub and the canvas's side windows.
        m.box("Dark", (s * 0.905, 1.0, 0.1), (0.02, 0.2, 0.7))
        m.box("Glass", (s * 0.885, 1.7, -0.85), (0.02, 0.35, 0.9))
        m.box("Dark", (s * 0.87, 1.62, 0.12), (0.06, 0.78, 0.06))   # roll bar posts
    m.box("Dark", (0, 0.48, 2.05), (1.9, 0.18, 0.14))
    m.box("Dark", (0, 0.48, -1.95), (1.9, 0.18, 0.14))
    m.cylinder("Tyre", (0, 1.05, -2.1), 0.38, 0.24, axis="z", segments=12)
    m.cylinder("Chrome", (0, 1.05, -2.23), 0.2, 0.02, axis="z", segments=8)
    block(m, "Canvas", (0.6, 1.12, -1.3), (0.35, 0.25, 0.5), bevel=0.05)
    m.cylinder("Dark", (-0.7, 1.6, -1.9), 0.02, 1.6, segments=4)    # the radio aerial
    return m


# ---- the jet ski -------------------------------------------------------------------

def jetski(m):
    """A sit-down jet ski, 3 m long: a V hull lofted from the stern to a raised bow,
    a deck with footwells, a bevelled seat base and the steering column."""
    def section(hw, keel, chine, deck, rise=0.0):
        return [(0, keel), (hw * 0.7, chine), (hw, chine + 0.12), (hw * 0.92, deck), (hw * 0.4, deck + rise),
                (-hw * 0.4, deck + rise), (-hw * 0.92, deck), (-hw, chine + 0.12), (-hw * 0.7, chine)]
    stations = [(-1.4, section(0.5, 0.02, 0.1, 0.5)), (-0.6, section(0.56, 0.0, 0.1, 0.52)),
                (0.5, section(0.56, 0.02, 0.12, 0.56, 0.05)), (1.2, section(0.44, 0.1, 0.2, 0.66, 0.1)),
                (1.7, section(0.24, 0.28, 0.36, 0.74, 0.06)), (1.9, section(0.05, 0.5, 0.55, 0.72))]
    slot_of = lambda i: "White" if i in (0, 1, 2, 6, 7, 8) else "Hull"
    loft(m, stations, slot_of, cap_start="White")
    # The deck's raised spine under the seat and the hood ahead of the bars.
    block(m, "Hull", (0, 0.62, -0.3), (0.5, 0.2, 1.9), bevel=0.06)
    block(m, "Hull", (0, 0.72, 0.95), (0.7, 0.26, 0.8), bevel=0.1, top=(0.7, 0.6), shift=(0, -0.1))
    block(m, "Dark", (0, 0.86, 0.9), (0.36, 0.05, 0.3), bevel=0.02)   # the dash
    m.box("Dark", (0, 0.3, -1.42), (0.3, 0.14, 0.06))                  # the jet nozzle
    for s in (-1, 1):
        m.box("Dark", (s * 0.565, 0.36, 0.0), (0.03, 0.05, 2.0))          # rub strakes
        m.box("Dark", (s * 0.3, 0.53, -0.3), (0.22, 0.01, 1.4))          # footwell mats
    return m


def jetski_seat(m):
    block(m, "Seat", (0, 0, 0), (1, 1, 1), bevel=0.2, top=(0.9, 0.94))
    return m


# ---- the cruise ship ---------------------------------------------------------------

SHIP_SLOTS = ["Hull", "White", "Glass", "Deck", "Funnel", "Red", "Lifeboat", "Dark", "Pool"]


def ship(m, L=100.0, B=18.0):
    """A cruise ship 100 m long, 18 m in the beam, water line at y 0: a lofted hull with
    a flared, raked bow and a rounded stern, stepped decks with window bands and
    balconies, a bridge with wings, a raked funnel, lifeboats in davits and a pool."""
    # Stations from the stern to the bow: (z, half beam, keel, deck).
    plan = [(-50, 6.8, -2.0, 5.4), (-48, 8.4, -3.2, 5.3), (-44, 8.9, -4.0, 5.2), (-20, 9.0, -4.0, 5.1),
            (15, 9.0, -4.0, 5.2), (28, 8.5, -4.0, 5.5), (37, 7.0, -3.8, 5.9), (43, 4.8, -3.2, 6.3),
            (47, 2.4, -2.0, 6.7), (49.6, 0.35, 0.5, 7.0)]
    stations = []
    for z, b, keel, deck in plan:
        flare = 1.0 + 0.06 * max(0.0, (z - 20) / 30)   # the bow flares out above the water
        ring = [(-b * flare, deck), (-b, 1.0), (-b, -1.0), (-b * 0.85, keel + 0.8), (-b * 0.4, keel),
                (b * 0.4, keel), (b * 0.85, keel + 0.8), (b, -1.0), (b, 1.0), (b * flare, deck)]
        stations.append((z, ring))
    # Band slots: 0 and 8 the topsides, 1 and 7 the boot top at the water, the rest below.
    band = {0: "Hull", 8: "Hull", 1: "Red", 7: "Red"}
    loft(m, stations, lambda i: band.get(i, "Red") if i != 9 else "Deck", cap_start="Hull")
    # A white sheer line along the hull top.
    for k in range(len(plan) - 1):
        (z0, b0, _, d0), (z1, b1, _, d1) = plan[k], plan[k + 1]
        f0, f1 = 1.0 + 0.06 * max(0.0, (z0 - 20) / 30), 1.0 + 0.06 * max(0.0, (z1 - 20) / 30)
        for s in (-1, 1):
            pts = [(s * (b0 * f0 + 0.03), d0 - 0.9, z0), (s * (b1 * f1 + 0.03), d1 - 0.9, z1),
                   (s * (b1 * f1 + 0.03), d1 - 0.3, z1), (s * (b0 * f0 + 0.03), d0 - 0.3, z0)]
            m._face("White", _outward(pts, (0, d0 - 0.6, (z0 + z1) / 2)))
    # Portholes along the hull.
    for s in (-1, 1):
        for z in range(-40, 36, 4):
            m.box("Dark", (s * 9.02, 3.0, z), (0.05, 0.6, 1.4))
    # The superstructure: decks stepping back and in, each with a window band and a
    # balcony line, bevelled so the fronts read round.
    decks = [(5.0, 3.0, 17.0, 74, -7), (8.0, 3.0, 16.4, 66, -9), (11.0, 3.0, 15.4, 56, -11),
             (14.0, 2.8, 13.0, 40, -13)]
    for y, h, w, ln, zc in decks:
        block(m, "White", (0, y + h / 2, zc), (w, h, ln), bevel=1.2, top=(0.99, 0.99), bottom=False)
        for s in (-1, 1):
            m.box("Glass", (s * (w / 2 + 0.02), y + h * 0.58, zc), (0.05, h * 0.42, ln - 4))
            m.box("Dark", (s * (w / 2 + 0.5), y + 0.12, zc), (1.0, 0.12, ln - 3))
            m.box("White", (s * (w / 2 + 0.98), y + 0.6, zc), (0.06, 0.9, ln - 3))   # balcony rail
        m.box("Glass", (0, y + h * 0.58, zc + ln / 2 - 0.6), (w - 3, h * 0.42, 0.05))
    # The bridge across the front, with wings out to the ship's side.
    block(m, "White", (0, 18.2, 17), (B - 0.4, 2.4, 6), bevel=0.5, bottom=False)
    m.box("Glass", (0, 18.5, 20.02), (B - 2.0, 1.0, 0.05))
    for s in (-1, 1):
        m.box("Glass", (s * (B / 2 - 0.18), 18.5, 17), (0.05, 1.0, 5.0))
    block(m, "Dark", (0, 19.5, 17), (B - 0.2, 0.2, 6.4), bevel=0.05)
    # Sun deck with the pool and loungers.
    m.box("Deck", (0, 14.04, 2), (12.2, 0.08, 18))
    block(m, "Pool", (0, 14.1, 2), (6.0, 0.08, 9.0), bevel=0.6)
    m.box("White", (0, 14.12, 2), (6.6, 0.06, 9.6))
    for k in range(8):
        m.box("Red", ((-1) ** k * 4.6, 14.25, -4 + 1.6 * (k // 2) + 9), (0.7, 0.12, 1.6))
    # The fore deck where the cargo rides.
    m.box("Deck", (0, 5.05, 35), (14, 0.1, 18))
    for s in (-1, 1):
        m.box("White", (s * 7.6, 5.6, 36), (0.08, 1.0, 22))
    block(m, "Dark", (0, 5.5, 44), (1.2, 0.9, 1.2), bevel=0.2)       # the windlass
    # The funnel: raked back, its colour band and a dark top.
    block(m, "Funnel", (0, 20.0, -22), (4.6, 6.0, 8.5), bevel=1.0, top=(0.82, 0.76), shift=(0, -1.2), bottom=False)
    block(m, "Red", (0, 21.6, -22.5), (4.5, 0.8, 8.0), bevel=0.6, top=(0.98, 0.98), shift=(0, -0.15))
    block(m, "Dark", (0, 23.05, -23.2), (3.6, 0.3, 6.2), bevel=0.2)
    # Lifeboats under their davits along deck 2.
    for s in (-1, 1):
        for k in range(6):
            z = 14 - 8 * k
            m.sphere("Lifeboat", (s * 8.9, 9.5, z), (1.9, 1.3, 6.2), slices=8, stacks=4)
            m.box("White", (s * 8.9, 10.1, z), (1.7, 0.1, 4.6))
            for dz in (-2.2, 2.2):
                m.box("Dark", (s * 8.5, 10.6, z + dz), (0.9, 0.12, 0.12))
    # Mast over the bridge, radar bar, the bow's jack staff.
    m.cylinder("Dark", (0, 22.5, 16), 0.15, 5.0, segments=6)
    m.box("Dark", (0, 23.6, 16), (3.0, 0.12, 0.3))
    m.cylinder("Dark", (0, 8.2, 49.0), 0.06, 2.4, segments=4)
    return m


# ---- the helicopter ----------------------------------------------------------------

def heli(m, slot="Body", dark="Dark", glass="Glass", lamp_slot="Lamp"):
    """A cargo helicopter, 11 m long: a lofted fuselage with a glazed nose, a tail boom
    tapering to the fin, stabiliser, engine cowling, sliding door and skids."""
    def section(w, y0, y1, belly=0.25, shoulder=0.3):
        return [(0, y0), (w * 0.7, y0 + belly * 0.3), (w, y0 + belly + 0.2), (w, y1 - shoulder),
                (w * 0.75, y1), (-w * 0.75, y1), (-w, y1 - shoulder), (-w, y0 + belly + 0.2), (-w * 0.7, y0 + belly * 0.3)]
    plan = [(5.2, section(0.18, 1.55, 1.9, 0.05, 0.05)), (4.7, section(0.85, 0.95, 2.55)),
            (3.9, section(1.2, 0.75, 3.05)), (2.4, section(1.3, 0.7, 3.25)),
            (-1.6, section(1.3, 0.7, 3.25)), (-2.6, section(0.9, 1.3, 3.25)),
            (-3.6, section(0.42, 2.2, 3.0, 0.1, 0.1))]
    glassy = {0: {2, 3, 4, 5, 6}, 1: {3, 4, 5}}   # the nose's upper bands

    stations = [(z, r) for z, r in plan]
    for k in range(len(stations) - 1):
        sub = [stations[k], stations[k + 1]]
        loft(m, sub, lambda i, k=k: glass if i in glassy.get(k, ()) else slot,
             cap_start=slot if k == 0 else None)
    # Tail boom: an octagonal taper to the fin.
    m.cylinder(slot, (0, 2.65, -5.6), 0.38, 4.2, axis="z", segments=8, radius_top=0.2)
    block(m, slot, (0, 3.55, -7.35), (0.16, 2.0, 1.1), bevel=0.05, top=(1.0, 0.6), shift=(0, -0.35))
    block(m, slot, (0, 2.75, -6.9), (2.4, 0.08, 0.6), bevel=0.03, top=(1.0, 0.7))
    # Engine cowling and exhausts on the roof, the rotor mast.
    block(m, dark, (0, 3.5, 0.4), (1.5, 0.55, 3.6), bevel=0.2, top=(0.75, 0.8))
    m.cylinder(dark, (0, 3.95, 0.4), 0.18, 0.5, segments=8)
    for s in (-1, 1):
        m.cylinder(dark, (s * 0.5, 3.55, -1.45), 0.16, 0.5, axis="z", segments=6)
        # Cabin windows, the sliding door with its rail, steps.
        side_pane(m, glass, s * 1.305, 2.3, 2.95, 1.0, 1.9, rake_front=0.25, frame_slot=dark)
        m.box(glass, (s * 1.305, 2.55, -0.2), (0.02, 0.55, 0.8))
        m.box(dark, (s * 1.31, 1.85, 0.05), (0.02, 1.45, 1.5))
        m.box(dark, (s * 1.32, 2.72, -0.3), (0.03, 0.05, 2.4))
        # Skids on their struts.
        m.cylinder(dark, (s * 1.1, 0.1, 0.3), 0.07, 5.0, axis="z", segments=6)
        m.cylinder(dark, (s * 1.1, 0.2, 2.95), 0.07, 0.5, axis="z", segments=6, rotation=(-25, 0, 0))
        for z in (1.8, -1.2):
            m.box(dark, (s * 1.07, 0.45, z), (0.08, 0.75, 0.08), rotation=(0, 0, s * -12))
        # Fuel pods low on the sides.
        block(m, slot, (s * 1.42, 1.2, 0.6), (0.3, 0.55, 2.2), bevel=0.12, top=(0.9, 0.9))
    lamp(m, lamp_slot, (0, 0.95, 4.3), (0.22, 0.1, 0.1))
    lamp(m, lamp_slot, (0, 3.3, -7.9), (0.08, 0.1, 0.08))
    return m


def rotor(m, diameter, blades, axis="y", slot="Rotor", hub="Hub", chord=0.45):
    """Tapered blades with a twist of their tips, round a hub."""
    for k in range(blades):
        a = 360.0 * k / blades
        if axis == "y":
            # Each blade from the hub outward, narrowing to the tip.
            half = diameter / 2
            m.hexa(slot, [(-chord / 2, -0.03, 0.2), (chord / 2, -0.03, 0.2), (chord * 0.3, -0.03, half),
                          (-chord * 0.3, -0.03, half),
                          (-chord / 2, 0.03, 0.2), (chord / 2, 0.03, 0.2), (chord * 0.3, 0.02, half),
                          (-chord * 0.3, 0.02, half)], rotation=(0, a, 0))
        else:
            half = diameter / 2
            c = chord * 0.6
            m.hexa(slot, [(-0.03, 0.1, -c / 2), (0.03, 0.1, -c / 2), (0.03, 0.1, c / 2), (-0.03, 0.1, c / 2),
                          (-0.03, half, -c * 0.3), (0.03, half, -c * 0.3), (0.03, half, c * 0.3),
                          (-0.03, half, c * 0.3)], rotation=(a, 0, 0))
    if axis == "y":
        m.cylinder(hub, (0, 0, 0), 0.3, 0.3, segments=10)
        m.cone(hub, (0, 0.25, 0), 0.2, 0.2, segments=8)
    else:
        m.cylinder(hub, (0, 0, 0), 0.12, 0.2, axis="x", segments=8)
    return m


# ---- brake lamps -------------------------------------------------------------------

def brake_lamps(kind):
    """The lamps that light while the vehicle brakes: just proud of the tail lamps of
    each model (one slot, its own glowing material)."""
    m = Model(["Brake"])
    if kind == "truck":
        for s in (-1, 1):
            m.box("Brake", (s * (1.25 - 0.28), 1.2, TRUCK_REAR - 0.09), (0.42, 0.26, 0.02))
            m.box("Brake", (s * 0.85, 3.45, TRUCK_REAR - 0.05), (0.5, 0.14, 0.03))
    elif kind == "trailer":
        for s in (-1, 1):
            m.box("Brake", (s * 1.05, 1.0, -10.6 - 0.09), (0.36, 0.2, 0.02))
    elif kind == "car":
        for s in (-1, 1):
            m.box("Brake", (s * (0.9 - 0.26), 0.8, -2.2 - 0.03), (0.44, 0.18, 0.02))
        m.box("Brake", (0, 1.36, -1.1), (0.6, 0.07, 0.05))
    elif kind == "jeep":
        for s in (-1, 1):
            m.box("Brake", (s * 0.75, 0.88, -1.97), (0.18, 0.18, 0.02))
    else:
        raise KeyError(kind)
    return m


def _counts():
    from level_vehicles import MODELS  # noqa: E402
    for name, make in MODELS.items():
        print(f"{name:20s} {make().triangles():6d} triangles")


if __name__ == "__main__":
    import os
    import sys
    sys.path.insert(0, os.path.dirname(__file__))
    _counts()
