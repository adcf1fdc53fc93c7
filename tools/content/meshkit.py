"""Builds low-poly models out of boxes, wedges, cylinders, cones and spheres and
writes them as Wavefront OBJ files with one material slot per part colour.

Coordinates are the game's: x right, y up, z forward, metres. A part's rotation is
Euler degrees applied z first, then x, then y, as the engine does. Faces are written
counter-clockwise seen from outside in the file's right-handed frame (z mirrored),
which is what the engine's OBJ reader expects."""
import math
import os


def _rot(euler):
    """Rotation matrix (rows) for Euler degrees (x, y, z): R = Ry * Rx * Rz."""
    x, y, z = (math.radians(a) for a in euler)
    cx, sx, cy, sy, cz, sz = math.cos(x), math.sin(x), math.cos(y), math.sin(y), math.cos(z), math.sin(z)
    rz = ((cz, -sz, 0), (sz, cz, 0), (0, 0, 1))
    # Positive x turns +z toward -y (nose down): y' = y cos - z sin... with z forward.
    rx = ((1, 0, 0), (0, cx, -sx), (0, sx, cx))
    ry = ((cy, 0, sy), (0, 1, 0), (-sy, 0, cy))

    def mul(a, b):
        return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))
    return mul(ry, mul(rx, rz))


def _apply(m, v):
    return tuple(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] for i in range(3))


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _norm(v):
    n = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (v[0] / n, v[1] / n, v[2] / n) if n > 1e-12 else (0.0, 1.0, 0.0)


class Model:
    """Polygons grouped by slot name; slots keep the order in which they are named."""

    def __init__(self, slots):
        self.slots = list(slots)
        self.faces = {s: [] for s in self.slots}   # slot -> [(points, normals or None)]

    def _face(self, slot, pts, normals=None):
        if slot not in self.faces:
            raise KeyError(f"unknown slot {slot}")
        self.faces[slot].append((pts, normals))

    def _place(self, local, center, rotation):
        m = _rot(rotation)
        return [tuple(c + d for c, d in zip(center, _apply(m, p))) for p in local], m

    def hexa(self, slot, corners, center=(0, 0, 0), rotation=(0, 0, 0)):
        """Eight corners in the order of a unit box: bottom (y-) ring then top ring, each
        ring (-x,-z) (+x,-z) (+x,+z) (-x,+z). Flat shaded."""
        p, _ = self._place(corners, center, rotation)
        for q in ((0, 1, 2, 3), (7, 6, 5, 4), (0, 4, 5, 1), (1, 5, 6, 2), (2, 6, 7, 3), (3, 7, 4, 0)):
            pts = [p[i] for i in q]
            # Outward for a convex hexahedron: check against its centre and flip if needed.
            c = tuple(sum(v[k] for v in p) / 8 for k in range(3))
            n = _cross(_sub(pts[1], pts[0]), _sub(pts[2], pts[0]))
            if n == (0, 0, 0):
                n = _cross(_sub(pts[2], pts[0]), _sub(pts[3], pts[0]))
            f = tuple(sum(v[k] for v in pts) / 4 for k in range(3))
            if sum(n[k] * (f[k] - c[k]) for k in range(3)) < 0:
                pts = pts[::-1]
            self._face(slot, pts)

    def box(self, slot, center, size, rotation=(0, 0, 0)):
        self.wedge(slot, center, size, rotation=rotation)

    def wedge(self, slot, center, size, top=(1, 1), shift=(0, 0), rotation=(0, 0, 0)):
        """A box whose top face is scaled by top (x, z) and moved by shift (x, z):
        bonnets, windscreens, bows and tapered roofs."""
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        tx, tz = hx * top[0], hz * top[1]
        sx, sz = shift
        corners = [(-hx, -hy, -hz), (hx, -hy, -hz), (hx, -hy, hz), (-hx, -hy, hz),
                   (-tx + sx, hy, -tz + sz), (tx + sx, hy, -tz + sz), (tx + sx, hy, tz + sz), (-tx + sx, hy, tz + sz)]
        self.hexa(slot, corners, center, rotation)

    def cylinder(self, slot, center, radius, length, axis="y", segments=16, cap_slot=None, rotation=(0, 0, 0),
                 radius_top=None):
        """A round-sided cylinder (or frustum with radius_top) along an axis; smooth sides."""
        r0, r1 = radius, radius if radius_top is None else radius_top
        ring0, ring1, nrm = [], [], []
        h = length / 2
        slope = (r0 - r1) / length if length else 0
        for i in range(segments):
            a = 2 * math.pi * i / segments
            c, s = math.cos(a), math.sin(a)
            ring0.append((r0 * c, -h, r0 * s))
            ring1.append((r1 * c, h, r1 * s))
            nrm.append(_norm((c, slope, s)))
        to_axis = {"y": (0, 0, 0), "x": (0, 0, 90), "z": (90, 0, 0)}[axis]
        m_axis = _rot(to_axis)
        ring0 = [_apply(m_axis, p) for p in ring0]
        ring1 = [_apply(m_axis, p) for p in ring1]
        nrm = [_apply(m_axis, n) for n in nrm]
        p0, m = self._place(ring0, center, rotation)
        p1, _ = self._place(ring1, center, rotation)
        nrm = [_apply(m, n) for n in nrm]
        axis_dir = _apply(m, _apply(m_axis, (0, 1, 0)))
        for i in range(segments):
            j = (i + 1) % segments
            quad = [p0[i], p0[j], p1[j], p1[i]]
            ns = [nrm[i], nrm[j], nrm[j], nrm[i]]
            n = _cross(_sub(quad[1], quad[0]), _sub(quad[2], quad[0]))
            out = _sub(tuple((quad[0][k] + quad[2][k]) / 2 for k in range(3)), center)
            if sum(n[k] * out[k] for k in range(3)) < 0:
                quad, ns = quad[::-1], ns[::-1]
            self._face(slot, quad, ns)
        cs = cap_slot or slot
        for ring, sign in ((p0, -1), (p1, 1)):
            pts = list(ring)
            n = _cross(_sub(pts[1], pts[0]), _sub(pts[2], pts[0]))
            if sum(n[k] * axis_dir[k] for k in range(3)) * sign < 0:
                pts = pts[::-1]
            if r1 > 1e-6 or sign < 0:
                self._face(cs, pts)

    def cone(self, slot, center, radius, length, axis="y", segments=16, rotation=(0, 0, 0)):
        self.cylinder(slot, center, radius, length, axis, segments, rotation=rotation, radius_top=0.0001)

    def sphere(self, slot, center, size, slices=14, stacks=8, rotation=(0, 0, 0)):
        """An ellipsoid size across (x, y, z); smooth."""
        sx, sy, sz = (s / 2 for s in size)
        rings = []
        for k in range(stacks + 1):
            v = math.pi * k / stacks - math.pi / 2
            ring = []
            for i in range(slices):
                a = 2 * math.pi * i / slices
                d = (math.cos(v) * math.cos(a), math.sin(v), math.cos(v) * math.sin(a))
                ring.append(((d[0] * sx, d[1] * sy, d[2] * sz), _norm((d[0] / sx, d[1] / sy, d[2] / sz))))
            rings.append(ring)
        m = _rot(rotation)
        for k in range(stacks):
            for i in range(slices):
                j = (i + 1) % slices
                corners = [rings[k][i], rings[k][j], rings[k + 1][j], rings[k + 1][i]]
                pts = [tuple(c + d for c, d in zip(center, _apply(m, p))) for p, _ in corners]
                ns = [_apply(m, n) for _, n in corners]
                if k == 0:
                    pts, ns = [pts[0], pts[2], pts[3]], [ns[0], ns[2], ns[3]]
                elif k == stacks - 1:
                    pts, ns = pts[:3], ns[:3]
                n = _cross(_sub(pts[1], pts[0]), _sub(pts[2], pts[0]))
                out = _sub(pts[0], center)
                if sum(n[q] * out[q] for q in range(3)) < 0:
                    pts, ns = pts[::-1], ns[::-1]
                self._face(slot, pts, ns)

    def triangles(self):
        return sum(len(f[0]) - 2 for fs in self.faces.values() for f in fs)

    def obj_text(self, header):
        lines = ["# " + header]
        vcount = ncount = 0
        for slot in self.slots:
            lines.append(f"usemtl {slot}")
            for pts, normals in self.faces[slot]:
                if normals is None:
                    n = _norm(_cross(_sub(pts[1], pts[0]), _sub(pts[2], pts[0])))
                    normals = [n] * len(pts)
                # Mirror z into the file's right-handed frame; the winding turns with it.
                for p in pts[::-1]:
                    lines.append(f"v {p[0]:.4f} {p[1]:.4f} {-p[2]:.4f}")
                for n in normals[::-1]:
                    lines.append(f"vn {n[0]:.4f} {n[1]:.4f} {-n[2]:.4f}")
                k = len(pts)
                idx = " ".join(f"{vcount + i + 1}//{ncount + i + 1}" for i in range(k))
                lines.append(f"f {idx}")
                vcount += k
                ncount += k
        return "\n".join(lines) + "\n"

    def write(self, path, header):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(self.obj_text(header))
