"""The world of the gameplay scene: terrain, roads, the city with the police station,
the prison, the port with the cruise ship at its berth, the army base with its check
post, the depot with the loading ramp, helipads, trees and street lights, traffic,
people, weather, the sun and the sky.

`world()` writes the world's meshes under content/meshes/world/ and returns the root
object `/World`; `WORLD_MATERIALS` are the materials its parts use.

Paths other parts of the scene use:
  /World/Terrain                      tagged "Terren" (the ground and the sea bed)
  /World/Sun                          the directional light
  /World/DayLight                     LevelTimer_System (the controller's `lts`)
  /World/Weather                      WeatherSystem and SnowFalling
  /World/Water/Surface                box collider the jet ski rides on (off until enabled)
  /World/Water/TriggerSouth, TriggerNorth   Water_TriggreScript volumes under the surface
  /World/City/PoliceStation           with DoorLeft and DoorRight
  /World/Prison                       walls, gate (south side) and yard
  /World/Port/CruiseShipProp          the cruise ship at its berth (static)
  /World/ArmyBase/Checkpost/Barrier   the boom, clips "CheckpostAnim" / "ChekpostCloseAnim"
  /World/Depot/Ramp, /World/Depot/SliderPlane   shown by truckAnimScript (start hidden)
  /World/Helipads/DepotPad, BasePad, CityPad, PrisonPad
  /World/Props/Set0, Set1, Set2       alternative prop sets (the controller's LevelProps)"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(__file__))
import world_meshes as wm  # noqa: E402
import water_meshes  # noqa: E402
import level_vehicles  # noqa: E402  (the cruise ship's model)
from level_layout import WORLD_HALF, SEA_LEVEL, SEA_BED, COAST_X, ROAD_WIDTH, PLACES  # noqa: E402
from scenekit import obj  # noqa: E402

CONTENT = os.path.join(os.path.dirname(__file__), "..", "..", "content")
GAMEPLAY = "/GamePlay"
CHASE_CAMERA = "/TailMainCam"
VIEW_RIG = "/Arrow"
SEED = 20240611


def _mat(name, color, texture=None, lit=True, emission=None, **extra):
    m = {"name": name, "color": color, "lit": lit}
    if texture:
        m["texture"] = texture
    if emission:
        m["emission"] = emission
    m.update(extra)
    return m


def _sky(name, top, horizon, bottom):
    return {"name": name, "sky": True, "skyTop": top, "skyHorizon": horizon, "skyBottom": bottom}


# Colours chosen to read well from the chase camera: warm ground, dark roads with bright
# lines, buildings in pale tints so the trucks' paint stands out against them.
WORLD_MATERIALS = [
    _sky("WorldSkySunny", "#3f7fd0", "#cfe2f2", "#8c9a78"),
    _sky("WorldSkyCloudy", "#7d8fa6", "#d5dbe0", "#878d80"),
    _sky("WorldSkyRain", "#4a525c", "#8d959c", "#5b6058"),
    _sky("WorldSkyOvercast", "#69727e", "#b3b8bb", "#767a70"),
    _sky("WorldSkyEvening", "#36508f", "#f0b27a", "#6d5a4a"),
    # variation: metres of the soft patches of light and colour laid over a texture in
    # world space so that its repeats do not show (the renderer's Full tier).
    _mat("WorldGrass", "#62893d", "world_grass", variation=45),
    _mat("WorldMeadow", "#7c9646", "world_grass", variation=45),
    _mat("WorldLawn", "#67903f", "world_grass", variation=35),
    _mat("WorldSand", "#d9c58f", "world_sand", variation=30),
    _mat("WorldSeaBed", "#4f5b4a"),
    _mat("WorldRock", "#8b8478", "world_asphalt"),
    _mat("WorldPaving", "#a29d92", "world_pavement", variation=30),
    _mat("WorldConcrete", "#a09e97", "world_concrete", variation=35),
    _mat("WorldGravel", "#a39878", "world_asphalt"),
    # The road textures carry their own colour and markings.
    _mat("WorldAsphalt", "#ffffff", "world_road", variation=50),
    _mat("WorldAsphaltPlain", "#ffffff", "world_road_plain", variation=50),
    _mat("WorldLineWhite", "#f1efe6"),
    _mat("WorldLineYellow", "#f2c12e"),
    _mat("WorldSidewalk", "#b3ada0", "world_pavement", variation=25),
    _mat("WorldKerb", "#c4c1ba", "world_kerb"),
    _mat("WorldWater", "#124a66", water=True),
    _mat("WorldFacadeA", "#e8d9bf", "world_facade", variation=25),
    _mat("WorldFacadeB", "#d7a184", "world_facade", variation=25),
    _mat("WorldFacadeC", "#b9c7d2", "world_facade", variation=25),
    _mat("WorldFacadeD", "#efe8d8", "world_facade", variation=25),
    _mat("WorldFacadeE", "#c9d7b8", "world_facade", variation=25),
    _mat("WorldFacadeBrick", "#c8765a", "world_brick", variation=25),
    _mat("WorldFacadeBrickDark", "#9a6a58", "world_brick", variation=25),
    _mat("WorldFacadeGlass", "#9fc3dd", "world_curtain"),
    _mat("WorldGroundFloor", "#d9d2c4", "world_ground_floor", variation=25),
    _mat("WorldDoor", "#4f7396", "world_door"),
    _mat("WorldDoorRed", "#a8473a", "world_door"),
    _mat("WorldRoof", "#7a7874", "world_flat_roof", variation=20),
    _mat("WorldRoofDark", "#55585c", "world_flat_roof", variation=20),
    _mat("WorldRoofPlant", "#b7bcc0", "world_corrugated"),
    _mat("WorldRoofTiles", "#a4533b", "world_roof_tiles", variation=20),
    _mat("WorldRoofTilesDark", "#6a4a40", "world_roof_tiles", variation=20),
    _mat("WorldShopFront", "#f2efe8", "world_shopfront"),
    _mat("WorldAwning", "#c0392b"),
    _mat("WorldStationWall", "#e9e6df", "world_facade"),
    _mat("WorldStationTrim", "#d8d2c4"),
    _mat("WorldGlass", "#2c4256"),
    _mat("WorldPoliceBlue", "#1f4aa8"),
    _mat("WorldFloor", "#8f8d88", "world_asphalt"),
    _mat("WorldDoorSteel", "#5c6d80", "world_corrugated"),
    _mat("WorldDoorStripe", "#f2c12e"),
    _mat("WorldPrisonWall", "#bdb6a6", "world_asphalt"),
    _mat("WorldPrisonTop", "#8d877a"),
    _mat("WorldCellBlock", "#a9a296", "world_asphalt"),
    _mat("WorldBars", "#3b3d40"),
    _mat("WorldContainer0", "#c8452f", "world_corrugated"),
    _mat("WorldContainer1", "#2f6fb0", "world_corrugated"),
    _mat("WorldContainer2", "#3f8f4a", "world_corrugated"),
    _mat("WorldContainer3", "#e0a52a", "world_corrugated"),
    _mat("WorldContainer4", "#7b8691", "world_corrugated"),
    _mat("WorldContainer5", "#1f8a8a", "world_corrugated"),
    _mat("WorldContainer6", "#d9661c", "world_corrugated"),
    _mat("WorldContainer7", "#7d2f3c", "world_corrugated"),
    _mat("WorldContainer8", "#e4e2da", "world_corrugated"),
    _mat("WorldCraneYellow", "#f0b51c"),
    _mat("WorldCraneDark", "#3d4147"),
    _mat("WorldQuayStone", "#9a978f", "world_quay", variation=30),
    _mat("WorldQuayTop", "#a8a398", "world_concrete", variation=35),
    _mat("WorldBollard", "#2f3236"),
    _mat("WorldShed", "#8e99a3", "world_corrugated"),
    _mat("WorldShedRoof", "#5e666e"),
    _mat("WorldTyre", "#1e1f21"),
    _mat("WorldHullDark", "#1f2d4a"),
    _mat("WorldHullWhite", "#f4f4f2"),
    _mat("WorldDeck", "#b48a5a"),
    _mat("WorldCabin", "#fbfbf8"),
    _mat("WorldShipGlass", "#24384d"),
    _mat("WorldFunnel", "#d23a2c"),
    _mat("WorldFunnelTop", "#222222"),
    _mat("WorldLifeboat", "#f08a1c"),
    _mat("WorldWarehouse", "#b7a48b", "world_corrugated"),
    _mat("WorldWarehouseRoof", "#6d6258"),
    _mat("WorldOffice", "#dfe4e8", "world_facade"),
    _mat("WorldFuelCanopy", "#d7263d"),
    _mat("WorldPump", "#e8e8e8"),
    _mat("WorldStripe", "#e9b72b", "world_corrugated"),
    _mat("WorldArmyGreen", "#56623b"),
    _mat("WorldArmyDark", "#3f4a2f"),
    _mat("WorldBarracks", "#a7a07c", "world_facade"),
    _mat("WorldBarracksRoof", "#4e5540"),
    _mat("WorldFence", "#9aa0a4", "world_corrugated"),
    _mat("WorldFencePost", "#55595c"),
    _mat("WorldFencePicket", "#efede6"),
    _mat("WorldBenchWood", "#8a5a32"),
    _mat("WorldBin", "#2f5d3a"),
    _mat("WorldSignBlue", "#2456a6", emission="#0a1630"),
    # The signs' lettered faces (world_signs: white capitals on the plates' blue).
    _mat("WorldSignFace", "#ffffff", "world_signs", emission="#10141c"),
    _mat("WorldSandbag", "#b8a77a"),
    _mat("WorldTrack", "#2a2b2c"),
    _mat("WorldHut", "#d8d3c3"),
    _mat("WorldHutRoof", "#49523a"),
    _mat("WorldBarrierRed", "#d52b1e"),
    _mat("WorldBarrierWhite", "#f6f6f6"),
    _mat("WorldHelipad", "#ffffff", "world_helipad"),
    _mat("WorldPadEdge", "#f4d03f", emission="#3a3000"),
    _mat("WorldRampSteel", "#7f8790", "world_corrugated"),
    _mat("WorldRampStripe", "#f2c12e"),
    _mat("WorldTrunk", "#6b4a2e"),
    _mat("WorldLeaves", "#4f8a36"),
    _mat("WorldLeavesDark", "#3c6e2c"),
    _mat("WorldPine", "#2f5e35"),
    _mat("WorldLampPole", "#3e4247"),
    _mat("WorldLampGlow", "#fff4cf", emission="#8a7f5a"),
    _mat("WorldCloud", "#ffffff", lit=False),
    _mat("WorldSkin", "#d9a77e"),
    _mat("WorldSkinDark", "#8d5a3b"),
    _mat("WorldHair", "#3a2a1e"),
    _mat("WorldShirtRed", "#c0392b"),
    _mat("WorldShirtBlue", "#2e86c1"),
    _mat("WorldShirtWhite", "#ecf0f1"),
    _mat("WorldShirtYellow", "#f1c40f"),
    _mat("WorldJeans", "#34495e"),
    _mat("WorldTrousers", "#5d5247"),
    _mat("WorldUniform", "#5b6b3e"),
    _mat("WorldHelmet", "#434f30"),
    _mat("WorldCarRed", "#c0392b"),
    _mat("WorldCarBlue", "#2471a3"),
    _mat("WorldCarWhite", "#f2f3f4"),
    _mat("WorldCarSilver", "#aab2b8"),
    _mat("WorldCarGreen", "#1e8449"),
    _mat("WorldCarYellow", "#f4d03f"),
    _mat("WorldCarBlack", "#23272b"),
    _mat("WorldCarGlass", "#1c2833"),
    _mat("WorldCarTrim", "#2b2b2b"),
    _mat("WorldCarLights", "#fdfefe", emission="#505050"),
    _mat("WorldTyreRubber", "#1b1b1d"),
    _mat("WorldCone", "#f26b1d"),
    _mat("WorldCrate", "#a77b47"),
    _mat("WorldBarrel", "#2e6b9e"),
    _mat("WorldRain", "#c8d3dd", lit=False),
    _mat("WorldRockDark", "#5f5a52", "world_asphalt"),
    _mat("WorldFoam", [0.95, 0.97, 1.0, 0.55], "world_foam", transparent=True),
]


def _mesh_file(name):
    return wm.MESH_FOLDER + "/" + name + ".obj"


def _write(mesh, name):
    mesh.write(os.path.join(CONTENT, wm.MESH_FOLDER, name + ".obj"))
    return _mesh_file(name)


def _renderer(mesh_name, slots, shadows=True):
    r = {"mesh": mesh_name, "materials": ["World" + s for s in slots]}
    if not shadows:
        r["castShadows"] = False
    return r


def _boxes(name, boxes, tag=None):
    """Static box colliders, one child each (centre, size[, pitch])."""
    kids = []
    for i, b in enumerate(boxes):
        c, s = b[0], b[1]
        rot = (b[2], 0, 0) if len(b) > 2 else None
        kids.append(obj("%s%d" % (name, i), {"BoxCollider": {"size": list(s)}}, position=c, rotation=rot, tag=tag))
    return kids


# ---- ground, roads, water -----------------------------------------------------------------

def terrain(heights, mesh_name):
    n = wm.TERRAIN_SAMPLES
    size = 2 * WORLD_HALF
    return obj("Terrain", {
        "TerrainCollider": {"samplesX": n, "samplesZ": n, "heights": heights,
                            "size": [size, wm.TERRAIN_HEIGHT, size]},
        "MeshRenderer": _renderer(mesh_name, wm.TERRAIN_SLOTS, shadows=False),
    }, tag="Terren", position=(0, SEA_BED, 0))


def boundary():
    """Invisible walls at the edges of the map, so nothing drives off the world."""
    e, h = WORLD_HALF - 5, 80
    walls = [((-e, h / 2, 0), (2, h, 2 * e)), ((e, h / 2, 0), (2, h, 2 * e)),
             ((0, h / 2, -e), (2 * e, h, 2)), ((0, h / 2, e), (2 * e, h, 2))]
    return obj("Boundary", children=_boxes("Wall", walls))


def water():
    far = 3000
    sea_x0 = COAST_X + 1
    cx = (sea_x0 + WORLD_HALF) / 2
    w = WORLD_HALF - sea_x0
    fail_top, fail_bottom = SEA_LEVEL - 3, SEA_BED - 1

    def trigger(name, z0, z1):
        return obj(name, {
            "BoxCollider": {"isTrigger": True, "size": [w, fail_top - fail_bottom, z1 - z0]},
            "Water_TriggreScript": {"Gameplay_Script_handler": GAMEPLAY},
        }, position=(cx, (fail_top + fail_bottom) / 2, (z0 + z1) / 2))

    return obj("Water", children=[
        obj("Sea", {"MeshRenderer": {"mesh": "plane", "materials": ["WorldWater"], "castShadows": False}},
            position=(sea_x0 + far / 2, SEA_LEVEL, 0), scale=(far / 10, 1, far / 10)),
        # The jet ski rides on this when its mission switches it on; off, ships sail through.
        obj("Surface", {"BoxCollider": {"size": [w, 2, 2 * WORLD_HALF], "enabled": False}},
            position=(cx, SEA_LEVEL - 0.3 - 1, 0)),
        # Under the surface, deeper than any hull: a vehicle or cargo that sinks here fails the mission.
        trigger("TriggerSouth", -WORLD_HALF, -100),
        trigger("TriggerNorth", -100, WORLD_HALF),
    ])


# ---- places ---------------------------------------------------------------------------------

def _door(name, hinge, side, clip_open, clip_close, leaf_mesh):
    """A door leaf turning about its hinge: +90 opens outward (toward the street)."""
    swing = 95 if side < 0 else -95
    base_yaw = 0 if side < 0 else 180
    keys_open = [{"t": 0, "position": list(hinge), "euler": [0, base_yaw, 0]},
                 {"t": 1.2, "position": list(hinge), "euler": [0, base_yaw + swing, 0]}]
    keys_close = [{"t": 0, "position": list(hinge), "euler": [0, base_yaw + swing, 0]},
                  {"t": 1.2, "position": list(hinge), "euler": [0, base_yaw, 0]}]
    return obj(name, {
        "AnimationPlayer": {"clips": [{"name": clip_open, "keys": keys_open}, {"name": clip_close, "keys": keys_close}]},
        "MeshRenderer": _renderer(leaf_mesh, wm.DOOR_SLOTS),
        "BoxCollider": {"center": [wm.STATION_DOOR / 4, wm.STATION_DOOR_H / 2, 0],
                        "size": [wm.STATION_DOOR / 2, wm.STATION_DOOR_H, 0.3]},
    }, position=hinge, rotation=(0, base_yaw, 0))


def police_station(station_mesh, leaf_mesh):
    px, _, pz = PLACES["PoliceStation"]
    hd = wm.STATION_D / 2
    half = wm.STATION_DOOR / 2
    front = -hd
    return obj("PoliceStation", {
        "MeshRenderer": _renderer(station_mesh, wm.STATION_SLOTS),
        "MeshCollider": {"mesh": station_mesh},
    }, [
        _door("DoorLeft", (-half, 0, front - 0.2), -1, "LeftDoorOpen", "LeftDoorClose", leaf_mesh),
        _door("DoorRight", (half, 0, front - 0.2), 1, "RightDoorOpen", "RightDoorClose", leaf_mesh),
    ], position=(px, 0, pz + hd - 12))


def prison(prison_mesh):
    return obj("Prison", {"MeshRenderer": _renderer(prison_mesh, wm.PRISON_SLOTS)},
               _boxes("Wall", wm.prison_walls()) + _boxes("Block", [((292, 6, 412), (50, 12, 20))]))


def port(port_mesh, boxes):
    sx, sy, sz = PLACES["CruiseShip"]
    c, s = wm.ship_collider()
    return obj("Port", children=[
        obj("Structures", {"MeshRenderer": _renderer(port_mesh, wm.PORT_SLOTS)}, _boxes("Block", boxes)),
        # In 100 m pieces: rays against one very long box (the wheels' rays) come out
        # a third of a metre off.
        obj("Quay", children=_boxes("Piece", [((wm.quay_block()[0][0], wm.quay_block()[0][1], z + 50),
                                               (wm.quay_block()[1][0], wm.quay_block()[1][1], 100))
                                              for z in range(-WORLD_HALF, WORLD_HALF, 100)])),
        obj("QuayFoam", {"MeshRenderer": _renderer(_write(water_meshes.quay_foam_mesh(), "quay_foam"), ["Foam"],
                                                   shadows=False)}),
        # The drivable ship's model, which takes this one's place in the hand-over.
        obj("CruiseShipProp", {"BoxCollider": {"center": list(c), "size": list(s)}},
            [level_vehicles.ship_model_object()], position=(sx, sy, sz), rotation=(0, 0, 0)),
    ])


def depot(depot_mesh, boxes, ramp_mesh):
    rx, _, rz = PLACES["DepotRamp"]
    c, s, pitch = wm.ramp_slope()
    dock = ((0, wm.RAMP_RISE / 2, wm.RAMP_RUN + 4), (wm.RAMP_W + 2, wm.RAMP_RISE, 8))
    return obj("Depot", children=[
        obj("Buildings", {"MeshRenderer": _renderer(depot_mesh, wm.DEPOT_SLOTS)}, _boxes("Block", boxes)),
        # Rises toward the north from the drive off SouthRoad to a dock 1.6 m high.
        obj("Ramp", {"MeshRenderer": _renderer(ramp_mesh, wm.RAMP_SLOTS)},
            _boxes("Slope", [(c, s, pitch)]) + _boxes("Dock", [dock]), active=False,
            position=(rx, 0, rz - wm.RAMP_RUN)),
        obj("SliderPlane", {"MeshRenderer": {"mesh": "box", "materials": ["WorldRampStripe"]},
                            "BoxCollider": {}}, active=False,
            position=(rx, wm.RAMP_RISE + 0.05, rz + 4), scale=(wm.RAMP_W, 0.1, 8)),
    ])


def _clip(name, keys, loop=False):
    return {"name": name, "loop": loop, "keys": keys}


def army_base(base_mesh, boxes, hut_mesh, boom_mesh, soldiers):
    cx, _, cz = PLACES["Checkpost"]
    pivot = (0, 1.05, ROAD_WIDTH / 2 + 0.4)    # on the north edge of the road, the boom across it
    down = {"position": list(pivot), "euler": [0, 0, 0]}
    up = {"position": list(pivot), "euler": [80, 0, 0]}
    barrier = obj("Barrier", {
        "AnimationPlayer": {"clips": [
            _clip("CheckpostAnim", [dict(down, t=0), dict(up, t=1.0)]),
            _clip("ChekpostCloseAnim", [dict(up, t=0), dict(down, t=1.0)])]},
        "MeshRenderer": _renderer(boom_mesh, wm.CHECKPOST_SLOTS),
    }, position=pivot)
    checkpost = obj("Checkpost", {"MeshRenderer": _renderer(hut_mesh, wm.CHECKPOST_SLOTS)}, [
        barrier,
        obj("Hut", {"BoxCollider": {"center": [0, 1.5, 3.5 + ROAD_WIDTH / 2], "size": [3, 3, 3]}}),
    ], position=(cx, 0, cz))
    return obj("ArmyBase", children=[
        obj("Structures", {"MeshRenderer": _renderer(base_mesh, wm.BASE_SLOTS)}, _boxes("Block", boxes)),
        checkpost,
        obj("Soldiers", children=soldiers),
    ])


def helipads(pad_mesh):
    kids = []
    for name in ("DepotPad", "BasePad", "CityPad", "PrisonPad"):
        x, _, z = PLACES[name]
        # Not tagged "Terren": a helicopter may touch down here.
        kids.append(obj(name, {"MeshRenderer": _renderer(pad_mesh, wm.HELIPAD_SLOTS),
                               "BoxCollider": {"center": [0, 0.15, 0], "size": [18, 0.3, 18]}},
                        position=(x, 0, z)))
    return obj("Helipads", children=kids)


ISLAND_SLOTS = ["Deck", "Bollard", "HullWhite", "BarrierRed", "Rock", "RockDark", "LampGlow", "FunnelTop", "Hut",
                "HutRoof", "Foam"]
ISLAND_PAD = (640, 540)      # the helicopter's pad (level_missions.island_pad), 16 m across


def lighthouse_spot():
    """On the island's eastern point, well clear of the pad and of the dock to the west."""
    ix, _, iz = PLACES["Island"]
    return ix + 44, iz - 22


def island(rng, pier_mesh):
    dx, _, dz = PLACES["IslandDock"]
    ix, _, iz = PLACES["Island"]
    shore = ix - wm.ISLAND_R + 4
    lx, lz = lighthouse_spot()
    return obj("Island", {"MeshRenderer": _renderer(pier_mesh, ISLAND_SLOTS)}, [
        obj("Pier", {"BoxCollider": {"size": [shore - dx + 4, 1.0, 8]}},
            position=((shore + dx) / 2, -0.5, dz)),
        obj("Lighthouse", {"BoxCollider": {"center": [0, 11, 0], "size": [5, 22, 5]}}, position=(lx, 0, lz)),
    ])


def _drawn_ground(x, z, _grid=[]):
    """The ground's height as the terrain mesh draws it: its samples, interpolated."""
    if not _grid:
        _grid.append(wm.terrain_heights())
    n, step = wm.TERRAIN_SAMPLES, wm.TERRAIN_STEP
    fx, fz = (x + WORLD_HALF) / step, (z + WORLD_HALF) / step
    i, j = min(max(int(fx), 0), n - 2), min(max(int(fz), 0), n - 2)
    u, v = fx - i, fz - j
    h = _grid[0]
    a = h[j * n + i] * (1 - u) + h[j * n + i + 1] * u
    b = h[(j + 1) * n + i] * (1 - u) + h[(j + 1) * n + i + 1] * u
    return SEA_BED + (a * (1 - v) + b * v) * wm.TERRAIN_HEIGHT


def _shore_radius(angle):
    """Distance from the island's centre at which its drawn ground meets the sea, that way."""
    ix, _, iz = PLACES["Island"]
    r = wm.ISLAND_R - 30.0
    while r < wm.ISLAND_R + 25 and _drawn_ground(ix + r * math.sin(angle), iz + r * math.cos(angle)) > SEA_LEVEL:
        r += 0.5
    return r


def island_mesh(rng):
    dx, _, dz = PLACES["IslandDock"]
    ix, _, iz = PLACES["Island"]
    shore = ix - wm.ISLAND_R + 4
    m = wm.Mesh(ISLAND_SLOTS)
    m.box("Deck", ((shore + dx) / 2, -0.5, dz), (shore - dx + 4, 1.0, 8))
    for k in range(int((shore - dx) // 6) + 1):
        for sz in (-3.6, 3.6):
            m.prism("Bollard", (dx + k * 6, SEA_BED, dz + sz), 0.3, -SEA_BED - 0.9, sides=6)
            water_meshes.pile_foam(m, "Foam", dx + k * 6, dz + sz, 0.3, 1.6)
    # The lighthouse: a tapering tower in white and red bands, a gallery, the lantern
    # (lit from inside) under a dark cap, and the keeper's hut at its foot.
    lx, lz = lighthouse_spot()
    y0 = wm.ground_height(lx, lz) - 0.5
    for k in range(6):
        m.prism("HullWhite" if k % 2 == 0 else "BarrierRed", (lx, y0 + k * 3, lz), 2.2 - k * 0.14, 3,
                sides=12, radius_top=2.2 - (k + 1) * 0.14)
    m.prism("FunnelTop", (lx, y0 + 18, lz), 2.1, 0.35, sides=12)
    for k in range(12):
        a = 2 * math.pi * k / 12
        m.box("FunnelTop", (lx + 1.95 * math.sin(a), y0 + 18.8, lz + 1.95 * math.cos(a)), (0.08, 0.9, 0.08))
    m.prism("LampGlow", (lx, y0 + 18.35, lz), 1.05, 2.0, sides=10)
    m.cone("FunnelTop", (lx, y0 + 20.35, lz), 1.4, 1.6, sides=10)
    m.box("Hut", (lx - 5.5, 1.2, lz + 1), (4.5, 2.6, 3.5), side_slot="Hut")
    m.box("HutRoof", (lx - 5.5, 2.65, lz + 1), (5.0, 0.3, 4.0))
    # Rocks along the waterline, none on the dock's side, and a foam ring where the
    # island's ground meets the sea.
    dock_angle = math.atan2(dx - ix, dz - iz)
    for k in range(46):
        a = rng.uniform(0, 2 * math.pi)
        if abs(math.remainder(a - dock_angle, 2 * math.pi)) < 0.45:
            continue
        r = _shore_radius(a) + rng.uniform(-3.5, 2.5)
        x, z = ix + r * math.sin(a), iz + r * math.cos(a)
        size = rng.uniform(0.8, 2.6)
        m.blob("Rock" if k % 3 else "RockDark", (x, SEA_LEVEL + size * 0.15, z),
               (size * rng.uniform(0.9, 1.5), size * rng.uniform(0.5, 0.9), size * rng.uniform(0.9, 1.5)), rings=3,
               sides=6)
    n = 48
    ring = []
    for k in range(n + 1):
        a = 2 * math.pi * k / n
        ring.append((a, _shore_radius(a)))
    for k in range(n):
        (a0, r0), (a1, r1) = ring[k], ring[k + 1]
        inner = [(ix + (r - 1.0) * math.sin(a), iz + (r - 1.0) * math.cos(a)) for a, r in ((a0, r0), (a1, r1))]
        outer = [(ix + (r + 3.0) * math.sin(a), iz + (r + 3.0) * math.cos(a)) for a, r in ((a0, r0), (a1, r1))]
        y = SEA_LEVEL + 0.04
        pts = [(inner[0][0], y, inner[0][1]), (outer[0][0], y, outer[0][1]), (outer[1][0], y, outer[1][1]),
               (inner[1][0], y, inner[1][1])]
        m.quad("Foam", pts, [(k / 4, 0), (k / 4, 1), ((k + 1) / 4, 1), ((k + 1) / 4, 0)], (0, 1, 0))
    return m


# ---- traffic and people -----------------------------------------------------------------------

def lane_loop(corners, offset, radius=8.0):
    """A closed drive round road centre-line corners, on the lane `offset` metres to
    the right, with the corners rounded."""
    n = len(corners)
    lines = []
    for i in range(n):
        (ax, az), (bx, bz) = corners[i], corners[(i + 1) % n]
        length = math.hypot(bx - ax, bz - az)
        ux, uz = (bx - ax) / length, (bz - az) / length
        rx, rz = uz, -ux
        lines.append(((ax + rx * offset, az + rz * offset), (ux, uz)))
    pts = []
    for i in range(n):
        (p, u), (q, v) = lines[i - 1], lines[i]
        # Where the lane of the edge before meets the lane of this edge.
        det = u[0] * (-v[1]) - u[1] * (-v[0])
        t = ((q[0] - p[0]) * (-v[1]) - (q[1] - p[1]) * (-v[0])) / det
        cx, cz = p[0] + u[0] * t, p[1] + u[1] * t
        ax, az = cx - u[0] * radius, cz - u[1] * radius
        bx, bz = cx + v[0] * radius, cz + v[1] * radius
        for k in range(4):
            f = k / 3
            # A quadratic curve from the incoming lane through the corner to the outgoing one.
            x = (1 - f) ** 2 * ax + 2 * (1 - f) * f * cx + f * f * bx
            z = (1 - f) ** 2 * az + 2 * (1 - f) * f * cz + f * f * bz
            pts.append((round(x, 2), round(z, 2)))
    return pts


def _along(pts, s):
    """The point and the index of the next corner at distance s along the closed path."""
    n = len(pts)
    total = sum(math.dist(pts[i], pts[(i + 1) % n]) for i in range(n))
    s %= total
    for i in range(n):
        a, b = pts[i], pts[(i + 1) % n]
        d = math.dist(a, b)
        if s <= d:
            f = s / d if d else 0
            return (a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f), (i + 1) % n, (b[0] - a[0], b[1] - a[1])
        s -= d
    return pts[0], 1, (1, 0)


def _spin(pos, rate):
    """A looping wheel turn about its axle (wheels lie on their side: z 90)."""
    return _clip("spin", [{"t": rate * k / 3, "position": list(pos), "euler": [120 * k, 0, 90]} for k in range(4)],
                 loop=True)


def traffic_vehicle(name, kind, paint, loop, start, speed):
    pos, nxt, d = _along(loop, start)
    heading = math.degrees(math.atan2(d[0], d[1]))
    points = [[p[0], 0, p[1]] for p in loop[nxt:] + loop[:nxt]]
    if kind == "car":
        wheels = [(-0.82, 0.34, 1.35), (0.82, 0.34, 1.35), (-0.82, 0.34, -1.35), (0.82, 0.34, -1.35)]
        body_mesh, size, behaviour, radius = _mesh_file("car_body"), (1.8, 1.6, 4.3), "trafficcarScript", 0.34
    else:
        wheels = [(sx, 0.5, z) for z in (4.3, 1.2, -1.3, -3.4, -4.6) for sx in (-1.1, 1.1)]
        body_mesh, size, behaviour, radius = _mesh_file("lorry_body"), (2.5, 3.4, 11.2), "TrafficMovementHandler", 0.5
    rate = 2 * math.pi * radius / max(speed, 0.1)
    wheel_objs = [obj("Wheel%d" % i, {
        "MeshRenderer": {"mesh": "cylinder", "materials": ["WorldTyreRubber"], "castShadows": False},
        "AnimationPlayer": {"clips": [_spin(w, rate)], "playOnStart": "spin"}},
        position=w, rotation=(0, 0, 90), scale=(2 * radius, 0.13, 2 * radius)) for i, w in enumerate(wheels)]
    body = obj("Body", {
        # The vehicles' lamp materials: lit at dusk and in the rain with the player's.
        "MeshRenderer": {"mesh": body_mesh, "materials": [paint, "WorldCarGlass", "WorldCarTrim", "VehLamp",
                                                          "VehTailLamp"]},
        "BoxCollider": {"center": [0, size[1] / 2 + 0.2, 0], "size": list(size)},
    }, wheel_objs)
    # The volume reaches ahead of the bonnet: the car stops before it touches the player.
    ahead = size[2] / 2 + 5
    return obj(name, {
        "PathFollower": {"points": points, "speed": speed, "loop": True, "turnSpeed": 120, "keepLevel": True},
        "Rigidbody": {"isKinematic": True, "useGravity": False},
        "BoxCollider": {"isTrigger": True, "center": [0, 1.9, ahead / 2], "size": [size[0] + 1.5, 3, size[2] + ahead]},
        behaviour: {},
    }, [body], tag="Traffic", position=(pos[0], 0, pos[1]), rotation=(0, heading, 0))  # the radar's red blips


# Drives round the blocks. All loops turn the same way round, so two loops never use
# one lane of a shared street in the same direction.
TRAFFIC_LOOPS = [
    [(-300, 0), (-300, 300), (0, 300), (0, 0)],
    [(-300, -300), (-300, 0), (0, 0), (0, -300)],
    [(0, 0), (0, 300), (250, 300), (250, 0)],
    [(0, -300), (0, 0), (250, 0), (250, -300)],
]
# The outer ring the other way round uses the other lane of the outer streets.
OUTER_RING = [(-300, -300), (250, -300), (250, 300), (-300, 300)]


def traffic(rng):
    paints = ["WorldCarRed", "WorldCarBlue", "WorldCarWhite", "WorldCarSilver", "WorldCarGreen", "WorldCarYellow",
              "WorldCarBlack"]
    cars = []
    lane = 3.0
    plan = [(TRAFFIC_LOOPS[i], 4, i) for i in range(4)] + [(OUTER_RING, 4, 4)]
    k = 0
    for corners, count, li in plan:
        loop = lane_loop(corners, lane)
        total = sum(math.dist(loop[i], loop[(i + 1) % len(loop)]) for i in range(len(loop)))
        speed = 9 + li * 0.8
        for j in range(count):
            kind = "lorry" if (k % 5 == 3) else "car"
            cars.append(traffic_vehicle("Car%02d" % k, kind, rng.choice(paints), loop,
                                        total * j / count + rng.uniform(0, 20), speed))
            k += 1
    return obj("Traffic", children=cars)


def person(name, pos, heading, shirt, trousers="WorldJeans", skin="WorldSkin", hair="WorldHair",
           soldier=False, walk=None):
    comps = {"MeshRenderer": {"mesh": _mesh_file("person"), "materials": [skin, shirt, trousers, hair],
                              "castShadows": True}}
    comps["BoxCollider"] = {"isTrigger": True, "center": [0, 0.9, 0], "size": [0.9, 1.8, 0.9]}
    if soldier:
        at = list(pos)
        comps["AnimationPlayer"] = {"clips": [_clip("death", [
            {"t": 0, "position": at, "euler": [0, heading, 0]},
            {"t": 0.3, "position": at, "euler": [-35, heading, 0]},
            {"t": 0.8, "position": [at[0], at[1] + 0.15, at[2]], "euler": [-88, heading, 0]}])]}
        comps["AudioSource"] = {"clip": "hit", "volume": 0.8, "spatial": True}
        comps["CivillianHitTriger"] = {"HitSound": "."}
    else:
        comps["CivillianHitTriger"] = {}
    if walk:
        comps["PathFollower"] = {"points": walk, "speed": 1.3, "loop": True, "turnSpeed": 180, "keepLevel": True}
    return obj(name, comps, tag="Soldier" if soldier else None, position=pos, rotation=(0, heading, 0))


def civilians(rng):
    shirts = ["WorldShirtRed", "WorldShirtBlue", "WorldShirtWhite", "WorldShirtYellow"]
    kids = []
    # Walkers on the sidewalks round two city blocks and along the promenade.
    walks = [lane_loop([(-300, 0), (-300, 300), (0, 300), (0, 0)], -(ROAD_WIDTH / 2 + 2.5), radius=3),
             lane_loop([(-300, -300), (-300, 0), (0, 0), (0, -300)], -(ROAD_WIDTH / 2 + 2.5), radius=3)]
    k = 0
    for loop in walks:
        total = sum(math.dist(loop[i], loop[(i + 1) % len(loop)]) for i in range(len(loop)))
        for j in range(4):
            pos, nxt, d = _along(loop, total * j / 4 + rng.uniform(0, 30))
            pts = [[p[0], wm.WALK_Y, p[1]] for p in loop[nxt:] + loop[:nxt]]
            kids.append(person("Walker%02d" % k, (pos[0], wm.WALK_Y, pos[1]), math.degrees(math.atan2(d[0], d[1])),
                               rng.choice(shirts), skin=rng.choice(["WorldSkin", "WorldSkinDark"]), walk=pts))
            k += 1
    # People standing about: at the shops, the police station, the port gate, the depot.
    spots = [(-200, -11), (-120, 11), (-60, -11), (-250, 11), (-143, 20), (-157, 20), (330, -8), (300, -290),
             (-420, -236), (-380, -236), (80, 12), (150, -12), (400, 100), (400, 160)]
    for i, (x, z) in enumerate(spots):
        kids.append(person("Person%02d" % i, (x, wm.WALK_Y, z), rng.uniform(0, 360), rng.choice(shirts),
                           trousers=rng.choice(["WorldJeans", "WorldTrousers"]),
                           skin=rng.choice(["WorldSkin", "WorldSkinDark"])))
    return obj("People", children=kids)


def soldiers(rng):
    kids = []
    # A squad drilling on the parade ground, guards at the gate and by the barracks.
    spots = [(-500 + c * 3, 380 + r * 3, 90) for r in range(2) for c in range(4)]
    spots += [(-395, 310, 180), (-395, 290, 0), (-470, 435, 180), (-520, 435, 180)]
    for i, (x, z, yaw) in enumerate(spots):
        kids.append(person("Soldier%02d" % i, (x, 0, z), yaw, "WorldUniform", trousers="WorldUniform",
                           hair="WorldHelmet", soldier=True))
    return kids


# ---- prop sets --------------------------------------------------------------------------------

def props(rng):
    """Three alternative sets of loose scenery; the gameplay controller shows one."""
    sets = []
    # Set 0: road works along the city streets (cones and barriers on the sidewalk edge).
    m0 = wm.Mesh(["Cone", "BarrierRed", "BarrierWhite"])
    for x0, z0, along in ((-230, -9.5, "x"), (-90, 9.5, "x"), (9.5, 150, "z"), (-9.5, -180, "z"), (150, 9.5, "x")):
        for k in range(6):
            x, z = (x0 + k * 3, z0) if along == "x" else (x0, z0 + k * 3)
            m0.cone("Cone", (x, wm.WALK_Y, z), 0.3, 0.8, sides=8)
        bx, bz = (x0 + 7.5, z0) if along == "x" else (x0, z0 + 7.5)
        size = (6, 0.5, 0.3) if along == "x" else (0.3, 0.5, 6)
        m0.box("BarrierRed", (bx, 0.9, bz), size)
        m0.box("BarrierWhite", (bx, 0.4, bz), (size[0] * 0.9, 0.5, size[2] * 0.9))
    # Set 1: parked cars in the depot, the port and beside the town houses.
    m1 = wm.Mesh(["CarRed", "CarBlue", "CarWhite", "CarSilver", "CarGlass", "TyreRubber"])
    boxes1 = []
    for x0, z0, n, heading in ((-500, -232, 6, 0), (300, -120, 6, 90), (100, 18, 5, 90), (-60, 18, 3, 90)):
        for k in range(n):
            x, z = (x0 + k * 3.2, z0) if heading == 0 else (x0 + k * 6, z0)
            col = rng.choice(["CarRed", "CarBlue", "CarWhite", "CarSilver"])
            w, ln = (1.8, 4.2) if heading == 0 else (4.2, 1.8)
            m1.box(col, (x, 0.65, z), (w, 0.7, ln))
            m1.box("CarGlass", (x, 1.22, z), (w * 0.88, 0.5, ln * 0.55))
            boxes1.append(((x, 0.8, z), (w, 1.6, ln)))
    # Set 2: crates and barrels at the port and the depot, market stalls on the promenade.
    m2 = wm.Mesh(["Crate", "Barrel", "Awning", "Crate"])
    boxes2 = []
    for x, z in ((320, -200), (350, -110), (370, -60), (-505, -300), (-410, -330)):
        for k in range(5):
            m2.box("Crate", (x + (k % 3) * 1.3, 0.6 + (k // 3) * 1.2, z), (1.2, 1.2, 1.2))
        for k in range(4):
            m2.prism("Barrel", (x - 2 - k * 0.9, 0, z + 2), 0.4, 1.1, sides=8)
        boxes2.append(((x + 1.3, 1.2, z + 1), (5, 2.4, 4)))
    for k in range(5):
        z = 60 + k * 40
        m2.box("Awning", (402, 2.6, z), (4, 0.2, 4))
        m2.box("Crate", (402, 0.5, z), (3, 1, 2))
    sets.append(obj("Set0", {"MeshRenderer": _renderer(_write(m0, "props_roadworks"), m0.slots)}))
    sets.append(obj("Set1", {"MeshRenderer": _renderer(_write(m1, "props_parked"), m1.slots)},
                    _boxes("Car", boxes1), active=False))
    sets.append(obj("Set2", {"MeshRenderer": _renderer(_write(m2, "props_cargo"), m2.slots)},
                    _boxes("Stack", boxes2), active=False))
    return obj("Props", children=sets)


# ---- weather, sun, sky ------------------------------------------------------------------------

def _env(sky, amb_sky, amb_eq, amb_ground, fog_color, fog_start, fog_end, mode="Gradient", flat=None):
    e = {"skybox": sky, "ambientMode": mode, "ambientSky": amb_sky, "ambientEquator": amb_eq,
         "ambientGround": amb_ground, "fog": True, "fogColor": fog_color, "fogStart": fog_start, "fogEnd": fog_end,
         # Linear light with a filmic curve; the haze takes each weather's sky colour.
         "linearLighting": True, "fogFromSky": True}
    if flat:
        e["ambientLight"] = flat
    return e


# Each weather its own sky (whose horizon colours the haze) and its own haze distances:
# clear air sees farthest, the overcast less, the rain least.
PRESETS = [
    {"weatherType": "Sunny", "skybox": "WorldSkySunny", "skyGradient": "#9cbde0", "equatorGradient": "#b5b5a8",
     "groundGradient": "#5f5a48", "fogStart": 180, "fogEnd": 720},
    {"weatherType": "Cloudy", "skybox": "WorldSkyCloudy", "skyGradient": "#9aa5b3", "equatorGradient": "#a7a9a4",
     "groundGradient": "#5a5a50", "fogStart": 140, "fogEnd": 600},
    {"weatherType": "Rainy", "skybox": "WorldSkyRain", "skyGradient": "#7a828c", "equatorGradient": "#80847f",
     "groundGradient": "#4a4a44", "fogStart": 40, "fogEnd": 330},
    {"weatherType": "ThickClouds", "skybox": "WorldSkyOvercast", "skyGradient": "#8b939c", "equatorGradient": "#979990",
     "groundGradient": "#55554c", "fogStart": 90, "fogEnd": 460},
]


def _rain(name, env):
    return obj(name, {
        # Rides with the view of the vehicle driven (the arrow's rig: the chase camera,
        # the ship's or the helicopter's camera), so the rain is always round the player.
        "FollowTargetCamera": {"Target": VIEW_RIG, "PositionFolowForce": 20, "RotationFolowForce": 5},
        "ParticleEmitter": {"rate": 1400, "lifetime": 1.1, "velocity": [0, -16, 0], "area": [40, 0, 40],
                            "areaOffset": [0, 14, 4], "color": [0.78, 0.83, 0.9, 0.5], "size": 0.03,
                            "stretch": 0.05, "maxParticles": 2000},
        "RenderEnvironment": env,
    }, active=False)


def weather():
    rainy = PRESETS[2]
    rain_env = _env("WorldSkyRain", rainy["skyGradient"], rainy["equatorGradient"], rainy["groundGradient"],
                    "#8a9096", 40, 330)
    # The rainy levels' own look: flat mid-grey light under the rain sky.
    dim_env = _env("WorldSkyRain", "#808080", "#808080", "#808080", "#7d838a", 30, 280, mode="Flat",
                   flat=[0.5, 0.5, 0.5, 1])
    return obj("Weather", {
        "WeatherSystem": {"Rain": "Rain", "weathers": PRESETS},
        "SnowFalling": {"DirectionalLightDay": "/World/Sun", "rainCamera": "RainCamera", "rainSkybox": "WorldSkyRain"},
        # The vehicles' lamps light up as the sun sinks and in the rain.
        "VehicleLamps": {"sun": "/World/Sun", "rain": "Rain", "rainCamera": "RainCamera",
                         "headLamp": "VehLamp", "tailLamp": "VehTailLamp"},
    }, [_rain("Rain", rain_env), _rain("RainCamera", dim_env)])


def sun_and_sky(cloud_mesh):
    return [
        obj("Environment", {"RenderEnvironment": _env("WorldSkySunny", "#9cbde0", "#b5b5a8", "#5f5a48",
                                                      "#c7d8e6", 180, 720)}),
        obj("Sun", {"Light": {"intensity": 1.1, "color": "#fff3df", "shadows": True}}, rotation=(50, -35, 0)),
        # The day moves on slowly once the mission starts: a quarter degree a second.
        obj("DayLight", {"LevelTimer_System": {"directionalLight": "/World/Sun",
                                               "directionalLight_Rotation_TimingLevel": 10, "dividingFactor": 4,
                                               "factor_ForIntensity": 0.00002}}),
        obj("Clouds", {"MeshRenderer": _renderer(cloud_mesh, wm.CLOUD_SLOTS, shadows=False),
                       "skyrotatingscript": {}}, rotation=(-90, 0, 0)),
    ]


# ---- the whole world ----------------------------------------------------------------------------

def world():
    rng = random.Random(SEED)
    heights = wm.terrain_heights()
    city_mesh, feet, houses = wm.city_mesh(rng)
    port_mesh, port_boxes = wm.port_mesh(rng)
    depot_mesh, depot_boxes = wm.depot_mesh()
    base_mesh, base_boxes = wm.base_mesh()
    station = _write(wm.police_station_mesh(), "police_station")
    leaf = _write(wm.door_leaf_mesh(), "door_leaf")
    _write(wm.person_mesh(), "person")
    _write(wm.car_body_mesh(), "car_body")
    _write(wm.lorry_body_mesh(), "lorry_body")
    px, _, pz = PLACES["PoliceStation"]
    feet.append((px - 20, pz - 20, px + 20, pz + 20))
    trees = wm.tree_spots(rng, feet + [(b[0][0] - b[1][0] / 2, b[0][2] - b[1][2] / 2, b[0][0] + b[1][0] / 2,
                                        b[0][2] + b[1][2] / 2) for b in base_boxes])
    city_file = _write(city_mesh, "city")
    kids = sun_and_sky(_write(wm.clouds_mesh(rng), "clouds")) + [
        weather(),
        terrain(heights, _write(wm.terrain_mesh(heights), "terrain")),
        boundary(),
        obj("Roads", {"MeshRenderer": _renderer(_write(wm.roads_mesh(), "roads"), wm.ROAD_SLOTS, shadows=False)}),
        water(),
        obj("City", children=[
            obj("Buildings", {"MeshRenderer": _renderer(city_file, wm.CITY_SLOTS), "MeshCollider": {"mesh": city_file}}),
            police_station(station, leaf),
            obj("StreetLights", {"MeshRenderer": _renderer(_write(wm.lamps_mesh(wm.lamp_spots()), "lamps"),
                                                           wm.LAMP_SLOTS)}),
            # Benches, bins, street-name signs, garden fences and hedges; no colliders.
            obj("StreetFurniture", {"MeshRenderer": _renderer(
                _write(wm.street_props_mesh(houses, random.Random(SEED + 3)), "street_props"), wm.STREET_SLOTS)}),
            civilians(rng),
        ]),
        prison(_write(wm.prison_mesh(), "prison")),
        port(_write(port_mesh, "port"), port_boxes),
        depot(_write(depot_mesh, "depot"), depot_boxes, _write(wm.ramp_mesh(), "ramp")),
        army_base(_write(base_mesh, "army_base"), base_boxes, _write(wm.checkpost_hut_mesh(), "checkpost_hut"),
                  _write(wm.barrier_boom_mesh(), "barrier_boom"), soldiers(rng)),
        helipads(_write(wm.helipad_mesh(), "helipad")),
        island(rng, _write(island_mesh(random.Random(SEED + 1)), "island")),
        obj("Trees", {"MeshRenderer": _renderer(_write(wm.trees_mesh(trees), "trees"), wm.TREE_SLOTS)}),
        traffic(rng),
        props(rng),
    ]
    return obj("World", children=kids)
