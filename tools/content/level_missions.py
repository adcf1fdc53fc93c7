"""The eleven mission groups of the gameplay scene: what the player drives, where
each leg goes, the parking zones, the spawn markers, the opening shots and the set
pieces. docs/missions.md tells the same in words; keep the two together.

A mission group is /Levels/MissionN. Its parking zones are its direct children
Zone0, Zone1, ... in the order they open; its route is Route/Leg<k>/P<i>, the points
a driver follows to reach zone k (the last point lies in the zone)."""
import math

from level_layout import PLACES, SEA_LEVEL
from scenekit import obj, template

ZONE_TEMPLATE = "templates/mission/zone.json"
AIR_ZONE_TEMPLATE = "templates/mission/air_zone.json"
WATER_ZONE_TEMPLATE = "templates/mission/water_zone.json"

GAMEPLAY = "/GamePlay"
WORLD_SHIP = "/World/Port/CruiseShipProp"


def xz(name):
    p = PLACES[name]
    return (p[0], p[2])


# ---- the missions -----------------------------------------------------------------
#
# kind of each leg: "road" (a wheeled vehicle), "sea" (the ship or the jet ski) or
# "air" (the helicopter). Points are (x, z) on the ground, or (x, y, z) when the height
# matters. Headings in degrees, 0 = north.

MISSIONS = {
    1: dict(
        title="Police convoy",
        timer=200, cut=4.0,
        first=("carrier", 2), spawn=((-445, -303), 90),
        zones=[("road", (-297, -120), 0), ("road", (-150, 18), 90)],
        legs=[[(-420, -303), (-310, -303), (-297, -290), (-297, -120)],
              [(-297, -60), (-297, -10), (-290, -3), (-200, -3), (-165, 5), (-150, 18)]],
        middle="Weigh station passed. Drive on to the Police Station",
        set_pieces=["police_doors"],
        shot=((-400, 14, -330), (15, 60, 0)),
    ),
    2: dict(
        title="Prisoner pick-up",
        timer=200, cut=4.0,
        first=("car", 1), spawn=((-170, -3), 90),
        zones=[("road", (3, 150), 0), ("road", (300, 338), 0)],
        legs=[[(-150, -3), (-20, -3), (-3, 10), (3, 30), (3, 150)],
              [(3, 280), (10, 297), (30, 303), (240, 303), (262, 303), (304, 305), (310, 312), (310, 328), (300, 338)]],
        middle="Keep going: the prisoners wait at the prison",
        dummy_truck=((-190, 14), 90),
        set_pieces=["prison_camera", "prisoners"],
        shot=((-140, 10, -20), (10, -40, 0)),
    ),
    3: dict(
        title="Prison transfer",
        timer=260, cut=4.0,
        first=("truck", 0), spawn=((306, 334), 180),
        zones=[("road", (395, -75), 90), ("sea", (538, 470), 0)],
        legs=[[(310, 326), (310, 312), (300, 304), (275, 303), (253, 290), (253, 10), (262, -3), (330, -3), (380, -30),
               (395, -75)],
              [(480, -60), (500, 60), (515, 250), (535, 400), (538, 470)]],
        middle="Prisoners aboard. Take the helm and pilot the ship to the island",
        ship_at=((470, -100), 0),
        dummy_ship="world",
        zone1_shown=True,
        set_pieces=["quay_guard"],
        shot=((280, 12, 360), (15, 150, 0)),
    ),
    4: dict(
        title="Jet ski run",
        timer=220, cut=4.0,
        first=("jetski", 3), spawn=((480, -420), 0),
        zones=[("sea", (450, -160), 0), ("road", (262, -290), 270)],
        legs=[[(482, -380), (470, -260), (452, -200), (450, -160)],
              [(380, -150), (350, -185), (310, -215), (310, -285), (285, -292), (262, -290)]],
        middle="Jet ski delivered. Drive the truck out of the port",
        trailer_at=((395, -150), 270),
        dummy_truck=((395, -150), 270),
        shot=((500, 8, -440), (10, -30, 0)),
    ),
    5: dict(
        title="Airlift",
        timer=240, cut=4.0,
        first=("helicopter", None), heli_at=((60, 250), 90), heli_spawn_follows=True,
        zones=[("air", (330, 390), 0), ("air", (640, 540), 0)],
        zone0_shown=True,
        legs=[[(60, 30, 250), (200, 30, 330), (330, 30, 390), (330, 4, 390)],
              [(330, 30, 390), (500, 30, 470), (640, 30, 540), (640, 4, 540)]],
        middle="Prisoners aboard. Fly them to the island",
        island_pad=True,
        shot=((20, 15, 230), (15, 70, 0)),
    ),
    6: dict(
        title="Car on the trailer",
        timer=240, cut=0.0,
        first=("car", 1), spawn=((-200, -3), 270),
        zones=[("road", (-417, -303), 90), ("road", (360, -297), 90)],
        legs=[[(-290, -3), (-303, -20), (-303, -285), (-315, -297), (-430, -297), (-448, -300), (-450, -310),
               (-437, -310), (-424, -304), (-417, -303)],
              [(-390, -303), (250, -303), (340, -300), (360, -297)]],
        middle="Car loaded. Drive the truck to the port",
        trailer_at=((-400, -303), 90),
        dummy_truck=((-400, -303), 90),
        set_pieces=["depot_ramp"],
    ),
    7: dict(
        title="Truck by sea",
        timer=320, cut=0.0,
        first=("carrier", 2), spawn=((-445, -303), 90),
        zones=[("road", (395, -120), 90), ("sea", (538, 470), 0)],
        legs=[[(-420, -303), (240, -303), (298, -303), (310, -290), (310, -215), (350, -185), (390, -140), (395, -120)],
              [(480, -60), (500, 60), (515, 250), (535, 400), (538, 470)]],
        middle="Truck aboard. Now pilot the ship",
        trailer_at=((470, -100), 0),
        ship_at=((470, -100), 0),
        dummy_truck=((-470, -280), 90),
        dummy_ship="world",
    ),
    8: dict(
        title="Car by air",
        timer=240, cut=4.0,
        first=("car", 1), spawn=((-200, -3), 90),
        zones=[("road", (48, 250), 90), ("air", (-480, 420), 0)],
        legs=[[(-20, -3), (3, 10), (3, 240), (15, 250), (48, 250)],
              [(60, 30, 250), (-200, 30, 330), (-480, 30, 420), (-480, 4, 420)]],
        middle="Car loaded. Fly the helicopter to the army base",
        heli_at=((66, 250), 90),
        dummy_heli=((66, 250), 90),
        shot=((-150, 12, -30), (12, 40, 0)),
    ),
    9: dict(
        title="Cruise ship",
        timer=260, cut=0.0,
        first=("ship", 5), spawn=((538, 470), 180),
        zones=[("sea", (472, 25), 180), ("road", (300, 338), 0)],
        legs=[[(535, 400), (510, 250), (485, 110), (472, 50), (472, 25)],
              [(370, -3), (262, -3), (253, 10), (253, 290), (262, 303), (304, 305), (310, 312), (310, 328), (300, 338)]],
        middle="Ship berthed. Drive the truck to the prison",
        trailer_at=((395, -3), 270),
        dummy_truck=((395, -3), 270),
        set_pieces=["prison_camera"],
    ),
    10: dict(
        title="Carry on",
        timer=300, cut=0.0,
        first=("truck", 0), spawn=((-445, -303), 90),
        zones=[("road", (-150, -303), 90), ("road", (3, -40), 0), ("road", (-440, 350), 270)],
        legs=[[(-420, -303), (-150, -303)],
              [(-10, -303), (3, -290), (3, -40)],
              [(3, 280), (-10, 303), (-290, 303), (-380, 303), (-420, 315), (-440, 350)]],
        middle="Well done. Carry on with the next task",
        set_pieces=["checkpost", "base_props"],
    ),
    11: dict(
        title="Army jeep",
        timer=180, cut=4.0,
        first=("jeep", 1), spawn=((-450, 345), 90),
        zones=[("road", (-330, 297), 90), ("road", (48, 256), 90)],
        legs=[[(-430, 330), (-400, 297), (-330, 297)],
              [(-10, 297), (-3, 285), (10, 256), (48, 256)]],
        middle="Through the gate. Take the jeep to the helipad",
        set_pieces=["checkpost", "base_props"],
        shot=((-420, 10, 380), (15, 120, 0)),
    ),
}


# ---- building the groups ------------------------------------------------------------

def point3(p, kind):
    if len(p) == 3:
        return p
    y = SEA_LEVEL if kind == "sea" else 0.0
    return (p[0], y, p[1])


def marker(name, p, heading, kind="road", lift=0.6):
    x, y, z = point3(p, kind)
    return obj(name, position=(x, y + (lift if kind != "sea" else 0.0), z), rotation=(0, heading, 0))


def zone(name, kind, p, heading, last=False, active=False):
    tpl = {"road": ZONE_TEMPLATE, "sea": WATER_ZONE_TEMPLATE, "air": AIR_ZONE_TEMPLATE}[kind]
    x, y, z = point3(p, kind)
    overrides = {".": {"Parking": {"last": True}}} if last else None
    return template(tpl, name, active=active, position=(x, y, z), rotation=(0, heading, 0), overrides=overrides)


def route(m):
    legs = []
    for k, leg in enumerate(m["legs"]):
        kind = m["zones"][k][0]
        pts = [obj(f"P{i}", position=point3(p, kind)) for i, p in enumerate(leg)]
        legs.append(obj(f"Leg{k}", children=pts))
    return obj("Route", children=legs)


def heading_towards(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def cut_scene(n, m):
    """The opening shot: a camera above the start that drifts forward while the
    mission's title shows."""
    pos, rot = m["shot"]
    cam = obj("ShotCamera", {"Camera": {"fieldOfView": 55, "farClip": 900, "depth": 5}, "DropMoveTo": {}},
              position=pos, rotation=rot)
    return obj("CutScene", children=[cam])


def set_piece(name, n):
    """Trigger behaviours that stage a mission's moments, on the world's structures."""
    if name == "police_doors":
        p = PLACES["PoliceStation"]
        return obj("DoorTrigger", {"BoxCollider": {"isTrigger": True, "size": [16, 6, 14]},
                                   "PoliceStationDoorHandler": {
                                       "leftDoor": "/World/City/PoliceStation/DoorLeft",
                                       "rightDoor": "/World/City/PoliceStation/DoorRight"}},
                   position=(p[0], 2, p[2] - 18))
    if name == "prison_camera":
        p = PLACES["Prison"]
        return obj("GateCamera", {"BoxCollider": {"isTrigger": True, "size": [14, 6, 18]},
                                  "CameraTriger": {"tailCamera": "/TailMainCam"}},
                   position=(p[0] - 20, 2, p[2] - 40))
    if name == "prisoners":
        p = PLACES["Prison"]
        figures = [obj(f"Prisoner{i}", {"MeshRenderer": {"mesh": "capsule", "materials": ["PrisonerOrange"]}},
                       position=(p[0] - 6 + 3 * i, 0.9, p[2] + 4), scale=(0.6, 0.9, 0.6)) for i in range(5)]
        return obj("PrisonYard", {"BoxCollider": {"isTrigger": True, "size": [30, 6, 30]},
                                  "TrigerSheetCollider": {"LiveCharcter": "Prisoners"}},
                   position=(p[0], 2, p[2] - 10), children=[
                       obj("Prisoners", active=False, children=[
                           dict(f, position=[f["position"][0] - p[0], f["position"][1] - 2,
                                             f["position"][2] - (p[2] - 10)]) for f in figures])])
    if name == "quay_guard":
        q = PLACES["Quay"]
        return obj("QuayTrigger", {"BoxCollider": {"isTrigger": True, "size": [24, 6, 40]},
                                   "TrigerSheetCollider": {"LiveCharcter": "Guard"}},
                   position=(q[0] - 15, 2, q[2] + 25), children=[
                       obj("Guard", {"MeshRenderer": {"mesh": "capsule", "materials": ["GuardBlue"]}},
                           active=False, position=(-8, -1.1, 0), scale=(0.6, 0.9, 0.6))])
    if name == "depot_ramp":
        # The ramp comes down as the car reaches the depot.
        return obj("RampTrigger", {"BoxCollider": {"isTrigger": True, "size": [24, 6, 24]},
                                   "truckAnimScript": {"Ramp": "../RampProp", "SliderPlane": "../RampPlane"}},
                   position=(-360, 2, -300))
    if name == "checkpost":
        c = PLACES["Checkpost"]
        return obj("CheckpostTrigger", {"BoxCollider": {"isTrigger": True, "size": [30, 6, 16]},
                                        "CheckpostTrigger": {"CheckpostTriger": "/World/ArmyBase/Checkpost/Barrier"}},
                   position=(c[0], 2, c[2]))
    if name == "base_props":
        b = PLACES["ArmyBase"]
        soldiers = [obj(f"Soldier{i}", {"MeshRenderer": {"mesh": "capsule", "materials": ["SoldierGreen"]}},
                        position=(-8 + 4 * i, -1.1, 6), scale=(0.6, 0.9, 0.6)) for i in range(5)]
        return obj("BaseTrigger", {"BoxCollider": {"isTrigger": True, "size": [40, 6, 40]},
                                   "basetriger": {"basestuff": "Parade"}},
                   position=(b[0], 2, b[2] - 10), children=[obj("Parade", active=False, children=soldiers)])
    raise KeyError(name)


def ramp_props():
    # Behind the carrier that waits on SouthRoad facing east (mission 6).
    x, z = -411, -303
    return [obj("RampProp", {"MeshRenderer": {"mesh": "box", "materials": ["RampSteel"]}}, active=False,
                position=(x, 0.5, z), rotation=(0, 90, -6), scale=(4, 0.25, 3.4)),
            obj("RampPlane", {"MeshRenderer": {"mesh": "box", "materials": ["RampStripe"]}}, active=False,
                position=(x, 0.64, z), rotation=(0, 90, -6), scale=(3.6, 0.04, 3.0))]


def island_pad():
    p = (640, 0, 540)
    return obj("IslandPad", {"MeshRenderer": {"mesh": "cylinder", "materials": ["PadConcrete"]},
                             "BoxCollider": {"size": [1, 1, 1]}},
               position=(p[0], 0.15, p[2]), scale=(16, 0.3, 16))


MATERIALS = [
    {"name": "PrisonerOrange", "color": "#e8741c"},
    {"name": "GuardBlue", "color": "#23407a"},
    {"name": "SoldierGreen", "color": "#4f5d2f"},
    {"name": "RampSteel", "color": "#7c8188"},
    {"name": "RampStripe", "color": "#e2b21c"},
    {"name": "PadConcrete", "color": "#b9b6ae"},
    {"name": "ZoneGlow", "color": [0.15, 0.95, 0.35, 0.45], "lit": False, "transparent": True},
    {"name": "ZoneEdge", "color": "#3cff6a", "lit": False},
]


def zone_templates():
    """Parking zone templates: a glowing pad with posts on the road, a ring buoy on
    the water and a tall column for the helicopter."""
    def posts(w, l, h, y0=0.0):
        out = []
        for i, (x, z) in enumerate([(-w / 2, -l / 2), (w / 2, -l / 2), (-w / 2, l / 2), (w / 2, l / 2)]):
            out.append(obj(f"Post{i}", {"MeshRenderer": {"mesh": "cylinder", "materials": ["ZoneEdge"],
                                                          "castShadows": False}},
                           position=(x, y0 + h / 2, z), scale=(0.3, h, 0.3)))
        return out

    def zone_obj(size, pad_scale, pad_y, post_h, mesh="box"):
        return obj("Zone", {"BoxCollider": {"isTrigger": True, "size": list(size), "center": [0, size[1] / 2, 0]},
                            "Parking": {"ParkingBar": "/UI/ParkingBar"},
                            "MapMarker": {"color": "#3cff6a", "iconSize": 10}}, tag="Zone", children=[
            obj("Pad", {"MeshRenderer": {"mesh": mesh, "materials": ["ZoneGlow"], "castShadows": False}},
                position=(0, pad_y, 0), scale=pad_scale)] + posts(size[0], size[2], post_h), active=False)

    return {
        ZONE_TEMPLATE: zone_obj((7, 5, 14), (7, 0.06, 14), 0.05, 1.6),
        WATER_ZONE_TEMPLATE: zone_obj((40, 10, 60), (40, 0.06, 60), 0.1, 3.0),
        AIR_ZONE_TEMPLATE: zone_obj((18, 40, 18), (18, 0.06, 18), 0.25, 8.0, mesh="cylinder"),
    }


SLOT_KINDS = {0: "truck", 1: "jeep", 2: "carrier", 3: "jetski", 4: "truck", 5: "ship"}


def group(n, m, make_vehicle, make_prop, jetski_water=None):
    """Mission group n. make_vehicle(kind, name, position, heading, active) gives a
    drivable vehicle instance; make_prop(kind, name, position, heading, active) a
    static model (dummy_carrier, dummy_ship, dummy_heli, truck_prop)."""
    first_kind, first_slot = m["first"]
    zones = m["zones"]
    kids = []
    # Zones first: direct children of the group, in the order they open.
    for k, (kind, p, heading) in enumerate(zones):
        shown = (k == 0 and m.get("zone0_shown")) or (k == len(zones) - 1 and m.get("zone1_shown"))
        kids.append(zone(f"Zone{k}", kind, p, heading, last=(k == len(zones) - 1), active=bool(shown)))

    # Vehicle slots: the first vehicle, the carrier taken over mid-mission, the ship.
    spawn_p, spawn_h = m.get("spawn", ((0, 0), 0))
    slots = {}
    if first_slot is not None:
        kind = "sea" if first_kind in ("jetski", "ship") else "road"
        slots[first_slot] = (first_kind, marker("At", spawn_p, spawn_h, kind)["position"], spawn_h)
    if "trailer_at" in m:
        p, h = m["trailer_at"]
        kind = "sea" if m.get("ship_at") == m["trailer_at"] else "road"
        slots.setdefault(2, ("carrier", marker("At", p, h, kind)["position"], h))
    if "ship_at" in m:
        p, h = m["ship_at"]
        slots[5] = ("ship", marker("At", p, h, "sea")["position"], h)
    vehicles = []
    for s in range(6):
        if s in slots:
            kind, pos, h = slots[s]
            # In mission 7 the carrier is driven first from the depot, then moved to the berth.
            if s == 2 and first_slot == 2:
                pos = marker("At", spawn_p, spawn_h)["position"]
                h = spawn_h
            vehicles.append(make_vehicle(kind, f"Slot{s}", pos, h, False))
        else:
            vehicles.append(obj(f"Slot{s}", active=False))
    kids.append(obj("Vehicles", children=vehicles))

    kids.append(marker("TruckSpawn", spawn_p, spawn_h, "sea" if first_kind in ("jetski", "ship") else "road"))
    tp, th = m.get("trailer_at", m.get("ship_at", (spawn_p, spawn_h)))
    kids.append(marker("TrailerSpawn", tp, th, "sea" if m.get("ship_at") == (tp, th) else "road"))

    # Static carrier models.
    def prop_or_empty(key, kind, name):
        if m.get(key) == "world":
            return None
        if key in m:
            p, h = m[key]
            k = "sea" if kind == "dummy_ship" else "road"
            return make_prop(kind, name, marker("At", p, h, k, lift=0.0)["position"], h, True)
        return obj(name, active=False)
    for key, kind, name in (("dummy_truck", "dummy_carrier", "DummyTruck"), ("dummy_ship", "dummy_ship", "DummySubmarine"),
                            ("dummy_heli", "dummy_heli", "DummyHeli")):
        p = prop_or_empty(key, kind, name)
        if p:
            kids.append(p)
    # The truck hidden when missions 3 and 7 switch to the ship: the first vehicle.
    kids.append(obj("TruckProp", active=False))

    fields = {
        "timerval": m["timer"],
        "vehicle": [f"Vehicles/Slot{s}" for s in range(6)],
        "GamePlayScript": GAMEPLAY, "arrow": "@ARROW", "HeliArrow": "@HELI_ARROW",
        "ParkingObjects": [f"Zone{k}" for k in range(len(zones))],
        "middleparking": m["middle"],
        "truckspawn": "TruckSpawn", "trailertruckspawn": "TrailerSpawn",
        "Tailcontrol": "/UI/Tailcontrol", "submarineControls": "/UI/SubmarineControls",
        "Helicontrol": "/UI/HeliControl", "TailMainCam": "/TailMainCam",
        "GpButtons": "@GP_BUTTONS", "shipGP_Buttons": "@SHIP_BUTTONS",
        "resetButton": "@RESET_BUTTON",
        "DummyTruck": "DummyTruck", "DummyHeli": "DummyHeli",
        # The static ship at the berth is the world's own where the drivable one takes its place.
        "DummySubmarine": WORLD_SHIP if m.get("dummy_ship") == "world" else "DummySubmarine",
        "Truck": "Vehicles/Slot0" if n in (3,) else "TruckProp",
        "cutSceneDelay": m["cut"],
    }
    if 5 in slots:
        fields["shipCamera"] = "@SHIP_CAMERA"
    else:
        fields["shipCamera"] = "ShipCameraUnused"
        kids.append(obj("ShipCameraUnused", active=False))

    # The helicopter: the group (HelicopterData) with its body (HeliModal).
    if "heli_at" in m:
        p, h = m["heli_at"]
        heli = make_vehicle("helicopter", "Helicopter", marker("At", p, h, lift=0.0)["position"], h, False)
        kids.append(heli)
        fields.update({"HelicopterData": "@HELI_DATA", "HeliModal": "@HELI_MODAL", "Helicopter": "@HELI_FIRST",
                       "HelicopterSpawnPos": "@HELI_SPAWN" if m.get("heli_spawn_follows") else "HeliSpawn",
                       "jeep": "Vehicles/Slot1" if n == 8 else "JeepProp"})
        if not m.get("heli_spawn_follows"):
            kids.append(marker("HeliSpawn", p, h, lift=0.3))
        kids.append(obj("JeepProp", active=False))

    if m["cut"] > 0:
        kids.append(cut_scene(n, m))
        kids.append(obj("SceneStart", active=False))
        fields["cutScene"] = "CutScene"
        fields["SceneStart"] = "SceneStart"

    for piece in m.get("set_pieces", []):
        kids.append(set_piece(piece, n))
        if piece == "depot_ramp":
            kids += ramp_props()
    if first_kind == "jetski":
        kids.append(jetski_water())
    if m.get("island_pad"):
        kids.append(island_pad())
    kids.append(route(m))
    return obj(f"Mission{n}", {"LevelsArchitecture": fields}, kids, active=False)


def groups(make_vehicle, make_prop, resolve, jetski_water=None):
    """All eleven groups under /Levels; resolve(token, n, group) fills the @ fields
    that depend on the HUD and the vehicle templates."""
    out = []
    for n in range(1, 12):
        g = group(n, MISSIONS[n], make_vehicle, make_prop, jetski_water)
        f = g["components"]["LevelsArchitecture"]
        for k, v in list(f.items()):
            if isinstance(v, str) and v.startswith("@"):
                f[k] = resolve(v, n, g)
        out.append(g)
    return obj("Levels", children=out)
