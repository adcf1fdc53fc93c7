"""The vehicles of the gameplay scene: models (OBJ files made from boxes, wedges,
cylinders and spheres) and templates under content/templates/vehicles/, and helpers
that return template instances for the mission groups.

Every vehicle faces +z (heading 0 = north) with its origin on the ground under its
middle (on the water line for the ship and the jet ski). Wheeled vehicles drop on
their springs from the 0.6 m lift that spawn markers have.

Child layouts the scenario director relies on:
- jeep, car and jet ski: child 7 is "OpeningShot", a camera looking at the vehicle,
  shown when the vehicle is and hidden by the director after 3 s;
- jet ski: child 8 is "Model", whose children 5 and 6 (the tyres of the wheels it
  rides on) are hidden one second after it starts;
- ship: "ShipCamera" (hidden; the ship hand-over shows it);
- helicopter: the instance root is the helicopter group, "HeliModal" its body and
  "HeliCamera" the object whose first child (the camera) the hand-over shows."""
import json
import math
import os

from level_layout import SEA_LEVEL
from meshkit import Model
import vehicle_meshes as vm
import world_meshes  # noqa: E402  (textured flat meshes: the wakes)
from scenekit import obj, template

TEMPLATE_DIR = "templates/vehicles"
MESH_DIR = "meshes/vehicles"

# Paths inside an instance, for the mission groups.
SHIP_CAMERA = "ShipCamera"
HELI_DATA = "."
HELI_MODAL = "HeliModal"
HELI_FIRST = "HeliCamera"
OPENING_SHOT = "OpeningShot"

# Scene objects outside the vehicles that they reference.
GAMEPLAY = "/GamePlay"
HELI_PANEL = "/UI/HeliControl"
SHIP_JOYSTICK = "/UI/SubmarineControls/Joystick"
# The vehicle the player drives hands the mini-map its follow target when it comes out.
MAP_SWITCHER = {"mini_map": "/UI/MiniMap", "offroad_map": "/UI/MiniMap/Offroad"}
JETSKI_WATER = "../../JetskiWater"   # from /Levels/MissionN/Vehicles/SlotK

# Camera drawing order: the view cameras and the chase camera draw below these.
SHIP_CAMERA_DEPTH = 4
HELI_CAMERA_DEPTH = 4
OPENING_SHOT_DEPTH = 6

# ---- materials -------------------------------------------------------------------

# The garage's three trucks (menu: red, blue, yellow), by painted part:
# main (cab), front (cab front and roof fairing), back (cargo body, decks),
# side (side skirts, deck rails), accent (rear doors, stripes, ramps).
PAINTS = [
    {"Main": "#c8302a", "Front": "#9e221d", "Back": "#e9e4da", "Side": "#5a1512", "Accent": "#f0b930"},
    {"Main": "#2458b8", "Front": "#1a418a", "Back": "#dfe5ee", "Side": "#10254d", "Accent": "#e8e8e8"},
    {"Main": "#e2b21c", "Front": "#b88d10", "Back": "#f3ead0", "Side": "#3c3c3c", "Accent": "#2a2a2a"},
]
PAINT_PARTS = ["Main", "Front", "Back", "Side", "Accent"]


def paint(i, part):
    return f"VehPaint{i}{part}"


VEHICLE_MATERIALS = [
    {"name": paint(i, part), "color": colors[part]} for i, colors in enumerate(PAINTS) for part in PAINT_PARTS
] + [
    {"name": "VehChrome", "color": "#c9ccd1"},
    {"name": "VehGlass", "color": "#1f2a36"},
    {"name": "VehDark", "color": "#26282c"},
    {"name": "VehTyre", "color": "#161618"},
    {"name": "VehHub", "color": "#9aa0a8"},
    {"name": "VehLamp", "color": "#fff6d8", "emission": "#6a6450"},
    {"name": "VehTailLamp", "color": "#d0201a", "emission": "#501010"},
    # Shown only while the vehicle brakes (BrakeLamps): bright whatever the light.
    {"name": "VehBrakeLamp", "color": "#ff2010", "lit": False},
    {"name": "VehArmy", "color": "#56623a"},
    {"name": "VehArmyDark", "color": "#3b4428"},
    {"name": "VehCanvas", "color": "#8c8056"},
    {"name": "VehCarRed", "color": "#b8262a"},
    {"name": "VehCarSilver", "color": "#b4b9c0"},
    {"name": "VehCarBlue", "color": "#2b5fa8"},
    {"name": "VehCarWhite", "color": "#eeeeea"},
    {"name": "VehCarBlack", "color": "#2a2c30"},
    {"name": "VehCarGreen", "color": "#2f7a4a"},
    {"name": "VehShipHull", "color": "#1d3557"},
    {"name": "VehShipWhite", "color": "#f2f2ee"},
    {"name": "VehShipDeck", "color": "#a8825a"},
    {"name": "VehShipFunnel", "color": "#d8a020"},
    {"name": "VehShipRed", "color": "#b02a22"},
    {"name": "VehLifeboat", "color": "#ee7a18"},
    {"name": "VehPool", "color": "#3fb8d8"},
    {"name": "VehJetski", "color": "#e63c2c"},
    {"name": "VehJetskiWhite", "color": "#f4f4f0"},
    {"name": "VehRider", "color": "#234a8a"},
    {"name": "VehSkin", "color": "#d9a27a"},
    {"name": "VehFoam", "color": [0.95, 0.97, 1.0, 0.55], "lit": False, "transparent": True},
    {"name": "VehWake", "color": [0.95, 0.97, 1.0, 0.8], "texture": "world_foam", "transparent": True},
    {"name": "VehHeli", "color": "#4b5a34"},
    {"name": "VehHeliDark", "color": "#2e3620"},
    {"name": "VehRotor", "color": "#222222"},
    {"name": "VehWreck", "color": "#1c1a18"},
    {"name": "VehRamp", "color": "#7c8188"},
]

# ---- small helpers ---------------------------------------------------------------


def mesh_name(name):
    return f"{MESH_DIR}/{name}.obj"


def renderer(mesh, materials, shadows=True):
    r = {"mesh": mesh, "materials": list(materials)}
    if not shadows:
        r["castShadows"] = False
    return {"MeshRenderer": r}


def look_at(frm, to):
    """Euler angles (x pitch down, y heading) that look from frm toward to."""
    d = [to[i] - frm[i] for i in range(3)]
    yaw = math.degrees(math.atan2(d[0], d[2]))
    pitch = math.degrees(math.atan2(-d[1], math.hypot(d[0], d[2])))
    return (round(pitch, 2), round(yaw, 2), 0)


def opening_shot(frm, to):
    return obj(OPENING_SHOT, {"Camera": {"fieldOfView": 50, "farClip": 600, "depth": OPENING_SHOT_DEPTH}},
               position=frm, rotation=look_at(frm, to))


def audio(engine_pitch, engine_volume=0.35):
    """The engine (first source) and the horn; the tyres' squeal on the Squeal child."""
    return obj("Audio", {"AudioSource": [
        {"clip": "engine_hum", "loop": True, "playOnStart": True, "pitch": engine_pitch, "volume": engine_volume},
        {"clip": "horn", "volume": 0.6},
    ]}, [obj("Squeal", {"AudioSource": {"clip": "tyre_squeal", "loop": True, "volume": 0}})])


def car_sound(engine_pitch, engine_volume=0.35):
    """CarSound for a vehicle whose Audio child audio() made: the note runs from below
    the vehicle's own pitch at idle to well above it at the limiter."""
    return {"engine": "Audio", "squeal": "Audio/Squeal", "idlePitch": round(engine_pitch * 0.7, 3),
            "topPitch": round(engine_pitch * 1.7, 3), "idleVolume": round(engine_volume * 0.7, 3),
            "fullVolume": round(min(1.0, engine_volume * 1.4), 3)}


# ---- wheels ----------------------------------------------------------------------

def wheel_model(name, radius, width, rims="VehHub"):
    m = Model(["Tyre", "Hub"])
    m.cylinder("Tyre", (0, 0, 0), radius, width, axis="x", segments=18, cap_slot="Tyre")
    for s in (-1, 1):
        m.cylinder("Hub", (s * (width / 2 + 0.005), 0, 0), radius * 0.58, 0.01, axis="x", segments=12)
        m.cylinder("Hub", (s * (width / 2 + 0.02), 0, 0), radius * 0.16, 0.04, axis="x", segments=8)
    # Tread blocks make the spin visible.
    for k in range(8):
        a = 2 * math.pi * k / 8
        m.box("Hub", (0, radius * math.sin(a) * 1.0, radius * math.cos(a) * 1.0), (width * 0.9, 0.04, 0.06),
              rotation=(-math.degrees(a), 0, 0))
    return name, m


def wheels(setup, steer_front=True):
    """Wheel objects for axles [(z, powered, steered, friction[, side grip])]: Wheel on
    the object, the tyre model a child spun by TireRotation from the wheel's rate."""
    out = []
    r, w, half = setup["radius"], setup["width"], setup["halfTrack"]
    for a, (z, powered, steered, friction, *side_grip) in enumerate(setup["axles"]):
        for side, tag in ((-1, "L"), (1, "R")):
            offsets = [0.0] if not setup.get("twin") or steered else [-w * 0.55, w * 0.55]
            tyres = []
            for k, off in enumerate(offsets):
                tyres.append(obj(f"Tyre{k}" if len(offsets) > 1 else "Tyre",
                                 dict(renderer(mesh_name(setup["wheelMesh"]), ["VehTyre", "VehHub"]),
                                      TireRotation={"Wheel": ".."}),
                                 position=(side * off, 0, 0)))
            wheel = {"radius": r, "suspensionRest": setup.get("rest", 0.3),
                     "suspensionStiffness": setup.get("stiffness", 30), "suspensionDamping": setup.get("damping", 4.4),
                     "friction": friction, "steered": steered, "powered": powered, "animateModel": False}
            if side_grip:
                wheel["sideGrip"] = side_grip[0]
            out.append(obj(f"Wheel{a}{tag}", {"Wheel": wheel}, tyres, position=(side * half, r, z)))
    return out


# ---- models ----------------------------------------------------------------------

TRUCK_SLOTS = ["Main", "Front", "Chrome", "Back", "Side", "Glass", "Accent", "Dark", "Lamp", "TailLamp"]


def truck_materials(i=0):
    p = {part: paint(i, part) for part in PAINT_PARTS}
    return [p["Main"], p["Front"], "VehChrome", p["Back"], p["Side"], "VehGlass", p["Accent"], "VehDark",
            "VehLamp", "VehTailLamp"]


# Paint components and the material slot each one paints (the slot order above).
PAINTERS = [("truckcolor", 0, "Main"), ("front_BodyColorChange", 1, "Front"), ("BackColorchange", 3, "Back"),
            ("SideBarColorChange", 4, "Side"), ("BackColor", 6, "Accent")]


TRUCK_MESHES = [mesh_name(f"truck_body{k}") for k in range(3)]


def truck_body():
    """The painted truck body: the garage's chosen truck gives both its model
    (TruckModel) and its paint."""
    return obj("Body", dict(renderer(TRUCK_MESHES[0], truck_materials()), TruckModel={"meshes": TRUCK_MESHES},
                            **paint_components()))


def brake_lamps(kind, name="BrakeLamps"):
    """The lamps BrakeLamps lights while the vehicle brakes."""
    return obj(name, renderer(mesh_name(f"brake_lamps_{kind}"), ["VehBrakeLamp"], shadows=False))


def paint_components():
    return {cls: {"colors": [paint(i, part) for i in range(3)]} for cls, _slot, part in PAINTERS}


# How each vehicle drives (CarController fields; the tyres' peak grip is the fourth
# entry of each axle). The figures these give, and the ranges they are tuned to, are
# in docs/vehicles.md; build/handling prints them.
CAR_DRIVE = {"motorTorque": 190, "idleRpm": 850, "maxRpm": 6200, "gearRatios": [3.3, 2.0, 1.4, 1.05, 0.85],
             "finalDrive": 3.9, "shiftTime": 0.25, "brakeTorque": 5200, "handbrakeTorque": 3000,
             "maxSteerAngle": 34, "topSpeed": 120, "dragArea": 0.68, "rollingResistance": 0.012}
JEEP_DRIVE = {"motorTorque": 280, "idleRpm": 800, "maxRpm": 5200, "gearRatios": [3.6, 2.1, 1.4, 1.0, 0.82],
              "finalDrive": 3.7, "shiftTime": 0.3, "brakeTorque": 7500, "handbrakeTorque": 4000,
              "maxSteerAngle": 34, "topSpeed": 110, "dragArea": 1.0, "rollingResistance": 0.014}
TRUCK_GRIP = 0.62
TRUCK_DRIVE = {"motorTorque": 1000, "idleRpm": 600, "maxRpm": 2600, "gearRatios": [5.0, 3.2, 2.1, 1.4, 1.0, 0.78],
               "finalDrive": 4.1, "shiftTime": 0.5, "brakeTorque": 33000, "handbrakeTorque": 30000,
               "maxSteerAngle": 34, "topSpeed": 80, "dragArea": 5.5, "rollingResistance": 0.008}
CARRIER_GRIP = 0.6
CARRIER_DRIVE = {"motorTorque": 1800, "idleRpm": 600, "maxRpm": 2400,
                 "gearRatios": [6.0, 4.0, 2.7, 1.8, 1.3, 1.0, 0.8], "finalDrive": 4.1, "shiftTime": 0.6,
                 "brakeTorque": 30000, "handbrakeTorque": 30000, "maxSteerAngle": 38, "topSpeed": 75,
                 "dragArea": 7.0, "rollingResistance": 0.008}
# A trailer has no engine: it brakes with the vehicle that tows it.
TRAILER_DRIVE = {"motorTorque": 0, "brakeTorque": 18000, "handbrakeTorque": 0, "maxSteerAngle": 0, "dragArea": 2.0,
                 "rollingResistance": 0.008, "keyboard": False}
# The jet ski is pushed by its jet and held by the water: a quick launch, no brakes to
# speak of (backing off the jet and the water's drag slow it), and a hull that slides
# across its path in a turn, the stern more than the bow (the side grip, each axle's
# fifth entry); its body turns against the water's hold (angularDrag).
JETSKI_DRIVE = {"motorTorque": 160, "idleRpm": 1200, "maxRpm": 7000, "gearRatios": [2.6, 1.6, 1.1],
                "finalDrive": 3.0, "shiftTime": 0.2, "brakeTorque": 300, "handbrakeTorque": 1400,
                "maxSteerAngle": 30, "topSpeed": 70, "dragArea": 1.2, "rollingResistance": 0.02}

TRUCK_SETUP = {
    "radius": 0.52, "width": 0.4, "halfTrack": 1.0, "wheelMesh": "wheel_truck", "twin": True,
    "axles": [(3.3, False, True, TRUCK_GRIP), (-2.0, True, False, TRUCK_GRIP), (-3.4, True, False, TRUCK_GRIP)],
    "rest": 0.3, "stiffness": 30, "damping": 4.4,
}
CARRIER_SETUP = {
    "radius": 0.52, "width": 0.4, "halfTrack": 1.0, "wheelMesh": "wheel_truck", "twin": True,
    "axles": [(7.0, False, True, CARRIER_GRIP), (3.6, True, False, CARRIER_GRIP), (-6.2, False, False, CARRIER_GRIP),
              (-7.5, False, False, CARRIER_GRIP), (-8.8, False, False, CARRIER_GRIP)],
    "rest": 0.3, "stiffness": 30, "damping": 4.4,
}

CAR_COLORS = ["VehCarRed", "VehCarSilver", "VehCarBlue", "VehCarWhite", "VehCarBlack", "VehCarGreen"]
CAR_SLOTS = ["Body", "Glass", "Dark", "Chrome", "Lamp", "TailLamp", "Tyre"]


def car_materials(color):
    return [color, "VehGlass", "VehDark", "VehChrome", "VehLamp", "VehTailLamp", "VehTyre"]


def car_model(tyres):
    return vm.ensure_slots(vm.car(Model(CAR_SLOTS), tyre="Tyre" if tyres else None))


def jeep_model():
    return vm.jeep(Model(["Body", "Dark", "Glass", "Canvas", "Lamp", "TailLamp", "Tyre", "Chrome"]))


def jetski_hull():
    return vm.jetski(Model(["Hull", "White", "Dark"]))


def ship_model():
    return vm.ship(Model(vm.SHIP_SLOTS))


def wake_mesh(half_width, length, y=0.06):
    """Foam on the water behind a hull whose stern is at z 0: the churned band straight
    behind it and the two arms spreading at the wake's 19.5 degrees, thick at the stern
    and thinning out (the foam texture fades along v)."""
    m = world_meshes.Mesh(["Wake"])
    spread = math.tan(math.radians(19.5))
    steps = 4
    for k in range(steps):
        f0, f1 = k / steps, (k + 1) / steps
        z0, z1 = -length * f0, -length * f1
        w0, w1 = half_width * (0.85 + 0.5 * f0), half_width * (0.85 + 0.5 * f1)
        m.quad("Wake", [(-w0, y, z0), (w0, y, z0), (w1, y, z1), (-w1, y, z1)],
               [(0, f0), (1, f0), (1, f1), (0, f1)], (0, 1, 0))
        for s in (-1, 1):
            a0, a1 = half_width + length * spread * f0, half_width + length * spread * f1
            b0, b1 = a0 + half_width * (0.3 + 0.6 * f0), a1 + half_width * (0.3 + 0.6 * f1)
            m.quad("Wake", [(s * a0, y + 0.01, z0), (s * b0, y + 0.01, z0), (s * b1, y + 0.01, z1),
                            (s * a1, y + 0.01, z1)], [(0, f0), (1, f0), (1, f1), (0, f1)], (0, 1, 0))
    return m


WAKE_MODELS = {"ship_wake": wake_mesh(8.0, 90.0), "jetski_wake": wake_mesh(0.45, 9.0, y=0.04)}


HELI_SLOTS = ["Body", "Dark", "Glass", "Lamp", "Rotor"]


def heli_body(m, slot="Body", dark="Dark", glass="Glass", lamp="Lamp"):
    return vm.heli(m, slot, dark, glass, lamp)


def heli_model():
    m = Model(HELI_SLOTS)
    heli_body(m)
    return m


def heli_wreck_model():
    m = Model(["Wreck", "Dark"])
    heli_body(m, slot="Wreck", dark="Dark", glass="Dark", lamp="Dark")
    return m


def rotor_model(diameter, blades, axis="y", slot="Rotor", chord=0.45):
    return vm.rotor(Model([slot, "Hub"]), diameter, blades, axis=axis, slot=slot, chord=chord)


def carrier_trailer(m, z_front, z_back):
    """The two-deck car-carrier trailer behind a tractor."""
    low, high = 1.25, 3.15
    mid = (z_front + z_back) / 2
    m.box("Dark", (0, low - 0.25, (1.6 + z_back) / 2), (1.0, 0.3, 1.6 - z_back))
    m.box("Back", (0, low, (1.4 + z_back) / 2), (2.5, 0.14, 1.4 - z_back))
    m.box("Back", (0, high, mid), (2.5, 0.14, z_front - z_back))
    m.box("Dark", (0, low + 0.6, 2.6), (2.0, 1.0, 2.2))     # gooseneck over the fifth wheel
    # Headboard and the posts and rails of both decks.
    m.box("Accent", (0, (low + high) / 2 + 0.6, z_front - 0.05), (2.5, high - low + 1.6, 0.1))
    for s in (-1, 1):
        for k in range(7):
            z = z_front - 0.2 - (z_front - z_back - 0.4) * k / 6
            m.box("Side", (s * 1.2, (low + high) / 2 + 0.35, z), (0.1, high - low + 1.1, 0.12))
        m.box("Side", (s * 1.2, high + 0.75, mid), (0.08, 0.1, z_front - z_back))
        m.box("Side", (s * 1.2, low + 0.5, (1.4 + z_back) / 2), (0.08, 0.1, 1.4 - z_back))
        m.box("Side", (s * 1.2, low - 0.05, (1.4 + z_back) / 2), (0.1, 0.35, 1.4 - z_back))
        m.box("TailLamp", (s * 1.05, low - 0.25, z_back - 0.05), (0.3, 0.15, 0.06))
    # Folded rear ramps.
    for s in (-1, 1):
        m.box("Accent", (s * 0.75, low + 0.7, z_back - 0.12), (0.6, 1.4, 0.1))
    m.box("Dark", (0, low - 0.45, z_back - 0.05), (2.3, 0.2, 0.2))


def carrier_model(part="all"):
    """The car-carrier: a tractor and a two-deck trailer, 19.4 m long; "tractor" and
    "trailer" are its two bodies, which turn about the hitch."""
    m = Model(TRUCK_SLOTS)
    if part in ("all", "tractor"):
        vm.carrier_tractor(m, 8.4)
    if part in ("all", "trailer"):
        carrier_trailer(m, 3.8, -10.6)
    return vm.ensure_slots(m)


# Cars carried on the carrier's decks: (deck height, z, colour).
CARRIER_CARGO = [(1.32, -0.6, "VehCarSilver"), (1.32, -6.5, "VehCarBlue"),
                 (3.22, 1.3, "VehCarRed"), (3.22, -4.0, "VehCarWhite"), (3.22, -8.4, "VehCarBlack")]


def carrier_cargo():
    return obj("Cargo", children=[
        obj(f"Car{k}", renderer(mesh_name("car_prop"), car_materials(color)), position=(0, y, z), scale=(0.92, 0.92, 0.92))
        for k, (y, z, color) in enumerate(CARRIER_CARGO)])


MODELS = {
    "truck_body0": lambda: vm.truck_variant(0),
    "truck_body1": lambda: vm.truck_variant(1),
    "truck_body2": lambda: vm.truck_variant(2),
    "carrier_body": carrier_model,
    "carrier_tractor": lambda: carrier_model("tractor"),
    "carrier_trailer": lambda: carrier_model("trailer"),
    "car_body": lambda: car_model(False),
    "car_prop": lambda: car_model(True),
    "jeep_body": jeep_model,
    "jetski_hull": jetski_hull,
    "jetski_seat": lambda: vm.jetski_seat(Model(["Seat"])),
    "ship": ship_model,
    "heli_body": heli_model,
    "heli_wreck": heli_wreck_model,
    "heli_rotor": lambda: rotor_model(13.0, 4),
    "heli_rotor_wreck": lambda: rotor_model(6.0, 2, slot="Rotor"),
    "heli_tail_rotor": lambda: rotor_model(2.3, 2, axis="x"),
}
BRAKE_KINDS = ("truck", "trailer", "car", "jeep")
WHEEL_MODELS = dict([wheel_model("wheel_truck", 0.52, 0.4), wheel_model("wheel_jeep", 0.42, 0.32),
                     wheel_model("wheel_car", 0.34, 0.24)])


# ---- vehicles --------------------------------------------------------------------

def wheeled(name, body_children, setup, mass, drive, colliders, engine_pitch, extra_children=(),
            center_of_mass=None, brakes=None):
    # No body drag: the car controller works out the air's and the tyres' resistance.
    # A small bounce off walls: a hit head-on gives back a fifth of the speed.
    rb = {"mass": mass, "drag": 0, "angularDrag": 0.1, "bounciness": 0.2}
    if center_of_mass is not None:
        rb["centerOfMass"] = list(center_of_mass)
    kids = list(body_children) + colliders + [obj("Wheels", children=wheels(setup))]
    kids.append(audio(engine_pitch))
    kids += list(extra_children)
    comps = {"Rigidbody": rb, "CarController": drive, "CarSound": car_sound(engine_pitch), "MapSwitcher": MAP_SWITCHER}
    if brakes:
        comps["BrakeLamps"] = {"lamps": brakes}
    return obj(name, comps, kids)


def cargo_volume(name, size, center):
    """Where a vehicle's load rides: a volume that fails the mission when the load
    meets the ground (a vehicle on its side or roof, a ship run aground), and the load
    itself, a solid within the vehicle's own colliders tagged so that the sea's fail
    volumes fail it too when it goes under (a volume does not meet a volume)."""
    inner = [s - 0.2 for s in size]
    return obj(name, {"BoxCollider": {"isTrigger": True, "size": list(size), "center": list(center)},
                      "CargoFallTriggerScript": {"Gameplay_Script_handler": GAMEPLAY}}, [
        obj("Load", {"BoxCollider": {"size": inner, "center": list(center)}}, tag="LevelFailTrigger")])


def collider(name, size, center):
    return obj(name, {"BoxCollider": {"size": list(size), "center": list(center)}}, tag="Player")


def truck():
    """Slot 0 (and 4): the prisoner truck. Children: 0 Body (painted), 1 Chassis and
    2 Cargo colliders, 3 Wheels, 4 Audio, 5 CargoVolume, 6 BrakeLamps."""
    body = truck_body()
    return wheeled("Truck", [body], TRUCK_SETUP, 9000,
                   TRUCK_DRIVE,
                   [collider("ChassisCollider", (2.4, 1.0, 9.2), (0, 1.05, 0)),
                    collider("CargoCollider", (2.5, 2.6, 9.2), (0, 2.4, 0))], 0.75,
                   # The prisoners' box.
                   extra_children=[cargo_volume("CargoVolume", (2.3, 2.4, 8.8), (0, 2.6, 0)), brake_lamps("truck")],
                   center_of_mass=(0, 0.7, 0), brakes="BrakeLamps")


# The carrier's hitch (the fifth wheel over the drive axle), in the carrier's axes.
CARRIER_HITCH = (0, 1.25, 3.3)


def carrier():
    """Slot 2: the car carrier, a tractor and its trailer joined at the hitch.
    Children: 0 Body (painted), 1 Cab collider, 2 Wheels, 3 Audio, 4 Trailer (its own
    body: 0 Body, 1 Trailer collider, 2 Wheels, 3 Cargo, the cars on its decks,
    4 CargoVolume, 5 BrakeLamps)."""
    body = obj("Body", dict(renderer(mesh_name("carrier_tractor"), truck_materials()), **paint_components()))
    tractor_setup = dict(CARRIER_SETUP, axles=CARRIER_SETUP["axles"][:2])
    trailer_setup = dict(CARRIER_SETUP, axles=CARRIER_SETUP["axles"][2:])
    trailer = obj("Trailer", {
        "Rigidbody": {"mass": 9000, "drag": 0, "angularDrag": 0.1, "centerOfMass": [0, 1.6, -4.0]},
        "CarController": dict(TRAILER_DRIVE, towedBy=".."),
        "Joint": {"connectedBody": "..", "anchor": list(CARRIER_HITCH), "maxSwing": 75, "maxTilt": 12},
        "BrakeLamps": {"lamps": "BrakeLamps"},
    }, [obj("Body", dict(renderer(mesh_name("carrier_trailer"), truck_materials()), **paint_components())),
        collider("TrailerCollider", (2.5, 3.6, 14.2), (0, 2.9, -3.5)),
        obj("Wheels", children=wheels(trailer_setup)),
        carrier_cargo(),
        # Above the lower deck, the length of the trailer.
        cargo_volume("CargoVolume", (2.3, 3.0, 14.0), (0, 3.2, -3.4)),
        brake_lamps("trailer")])
    return wheeled("Carrier", [body], tractor_setup, 7000,
                   CARRIER_DRIVE,
                   [collider("CabCollider", (2.5, 2.4, 7.0), (0, 2.0, 5.0))], 0.7,
                   extra_children=[trailer], center_of_mass=(0, 0.9, 5.0))


def car_like(name, mesh, materials, setup, mass, drive, collider_size, shot_from, engine_pitch, brake_kind):
    """Jeep and car. Children: 0 Body, 1 BodyCollider, 2 Wheels, 3 Audio, 4-6 lamps
    and driver, 7 OpeningShot."""
    body = obj("Body", renderer(mesh, materials))
    col = collider("BodyCollider", collider_size, (0, collider_size[1] / 2 + 0.3, 0))
    fillers = [obj("HeadLamps"), brake_lamps(brake_kind, "TailLamps"),
               obj("Driver", renderer("capsule", ["VehRider"]), position=(-0.38, 1.05, -0.1), scale=(0.42, 0.3, 0.42))]
    shot = opening_shot(shot_from, (0, 0.9, 0))
    return wheeled(name, [body], setup, mass, drive, [col], engine_pitch, extra_children=fillers + [shot],
                   center_of_mass=(0, 0.45, 0.1), brakes="TailLamps")


JEEP_SETUP = {"radius": 0.42, "width": 0.32, "halfTrack": 0.78, "wheelMesh": "wheel_jeep",
             "axles": [(1.35, True, True, 0.88), (-1.35, True, False, 0.88)], "rest": 0.28, "stiffness": 32,
             "damping": 4.0}
CAR_SETUP = {"radius": 0.34, "width": 0.24, "halfTrack": 0.74, "wheelMesh": "wheel_car",
            "axles": [(1.35, False, True, 0.92), (-1.35, True, False, 0.92)], "rest": 0.34, "stiffness": 34,
            "damping": 4.0}


def jeep():
    return car_like("Jeep", mesh_name("jeep_body"),
                    ["VehArmy", "VehArmyDark", "VehGlass", "VehCanvas", "VehLamp", "VehTailLamp", "VehTyre",
                     "VehChrome"], JEEP_SETUP, 1800,
                    JEEP_DRIVE, (1.8, 1.3, 3.9), (-4.5, 1.6, 6.5), 1.0, "jeep")


def car(color="VehCarRed"):
    return car_like("Car", mesh_name("car_body"), car_materials(color), CAR_SETUP, 1400,
                    CAR_DRIVE, (1.8, 1.0, 4.4), (-4.2, 1.4, 6.2), 1.15, "car")


JETSKI_SETUP = {"radius": 0.3, "width": 0.2, "halfTrack": 0.4, "wheelMesh": "wheel_car",
               "axles": [(0.9, False, True, 1.0, 0.6), (-0.9, True, False, 1.0, 0.35)], "rest": 0.2, "stiffness": 40,
               "damping": 4.0}


def jetski(water=JETSKI_WATER):
    """Slot 3 in mission 4: a jet ski that rides the water box like a car on its wheels.
    Children: 0 HullCollider, 1 Wheels, 2 Audio, 3-6 spray and rider props,
    7 OpeningShot, 8 Model (0 Hull, 1 Seat, 2 Handlebar, 3 Rider, 4 Head, 5 FrontTyres,
    6 RearTyres: the last two are hidden a second after start)."""
    tyre = lambda n, z: obj(n, renderer(mesh_name("wheel_car"), ["VehTyre", "VehHub"]), position=(0, 0.3, z),
                            scale=(4.0, 0.9, 0.9))
    model = obj("Model", {"Boat": {"waveSpeed": 2.2, "moveDis": 0.06}}, [
        obj("Hull", renderer(mesh_name("jetski_hull"), ["VehJetski", "VehJetskiWhite", "VehDark"])),
        obj("Seat", renderer(mesh_name("jetski_seat"), ["VehDark"]), position=(0, 0.78, -0.35), scale=(0.5, 0.16, 1.1)),
        obj("Handlebar", renderer("cylinder", ["VehChrome"]), position=(0, 1.0, 0.55), rotation=(0, 0, 90),
            scale=(0.05, 0.35, 0.05)),
        obj("Rider", renderer("capsule", ["VehRider"]), position=(0, 1.25, -0.2), rotation=(15, 0, 0),
            scale=(0.42, 0.45, 0.36)),
        obj("Head", renderer("sphere", ["VehSkin"]), position=(0, 1.88, -0.05), scale=(0.26, 0.28, 0.26)),
        tyre("FrontTyres", 0.9), tyre("RearTyres", -0.9),
    ])
    body = [collider("HullCollider", (1.1, 0.5, 2.8), (0, 0.55, 0)),
            obj("Wheels", children=wheels(JETSKI_SETUP)), audio(1.4, 0.3),
            obj("Wake", dict(renderer(mesh_name("jetski_wake"), ["VehWake"], shadows=False),
                             VesselWake={"minSpeed": 1.0, "fullSpeed": 8.0}), position=(0, 0.02, -1.4)),
            obj("SprayL", renderer("box", ["VehFoam"], shadows=False), position=(-0.7, 0.12, 0.6),
                rotation=(0, -20, -25), scale=(0.1, 0.05, 1.0)),
            obj("SprayR", renderer("box", ["VehFoam"], shadows=False), position=(0.7, 0.12, 0.6),
                rotation=(0, 20, 25), scale=(0.1, 0.05, 1.0)),
            obj("Light"),
            opening_shot((-3.6, 1.8, 4.8), (0, 0.7, 0)), model]
    return obj("Jetski", {"Rigidbody": {"mass": 450, "drag": 0.05, "angularDrag": 3, "centerOfMass": [0, 0.25, 0]},
                          "CarController": JETSKI_DRIVE,
                          # No squeal on the water.
                          "CarSound": {k: v for k, v in car_sound(1.4, 0.3).items() if k != "squeal"},
                          "JetskiInWater": {"water": water}, "MapSwitcher": MAP_SWITCHER}, body)


def ship(joystick=SHIP_JOYSTICK):
    """Slot 5: the cruise ship. Its hull collider stays above the sea's fail volumes,
    which start 3 m under the surface. Children: 0 Model (bobbing), 1 HullCollider,
    2 ShipCamera (hidden until the ship hand-over), 3 Audio, 4 DeckCargo."""
    model = ship_model_object()
    cam = obj(SHIP_CAMERA, {"Camera": {"fieldOfView": 55, "farClip": 1500, "depth": SHIP_CAMERA_DEPTH}},
              active=False, position=(0, 42, -105), rotation=(17, 0, 0))
    return obj("Ship", {
        "Rigidbody": {"mass": 200000, "drag": 1, "angularDrag": 5, "useGravity": False, "isKinematic": True},
        "SubmarineController": {"ForwardSpeed": 12, "BackWardSpeed": 4, "turnSpeed": 15, "UpSpeed": 2,
                                "DownSpeed": 2, "Movable": ".", "Joystick": joystick},
        "MapSwitcher": MAP_SWITCHER,
    }, [model, collider("HullCollider", (18, 9, 96), (0, 2.5, 2)), cam,
        obj("Audio", {"AudioSource": [{"clip": "engine_hum", "loop": True, "playOnStart": True, "pitch": 0.45,
                                       "volume": 0.3}, {"clip": "horn", "volume": 0.8, "pitch": 0.6}]}),
        # The fore deck, where the prisoners and the trucks ride.
        cargo_volume("DeckCargo", (13, 3, 17), (0, 6.6, 33)),
        # On the water, not on the bobbing model.
        obj("Wake", dict(renderer(mesh_name("ship_wake"), ["VehWake"], shadows=False),
                         VesselWake={"minSpeed": 0.8, "fullSpeed": 10.0}), position=(0, 0, -45))])


def helicopter(panel=HELI_PANEL, gameplay=GAMEPLAY):
    """The helicopter group (HelicopterData): 0 HeliModal, the flown body,
    1 HeliCamera, whose first child is the camera, and 2 CameraRig, which keeps to the
    body's place and heading (not its tilt) and holds CameraPoint, where the camera
    settles: a wreck tipped on its nose is still seen from behind. HeliModal's
    children: 0 Router (main rotor), 1 HeliBody (with the tail rotor), 2 BlastRouter
    and 3 BlastBody (the wreck, hidden)."""
    body = obj(HELI_MODAL, {
        "Rigidbody": {"mass": 1000, "drag": 1, "angularDrag": 1},
        "BoxCollider": {"size": [2.5, 3, 8], "center": [0, 1.6, 0.2]},
        "AudioSource": {"clip": "heli_rotor", "loop": True, "volume": 0.6},
        "HelicopterController": {
            "HelicopterSound": ".", "ControlPanel": panel, "HelicopterModel": ".",
            "MainRotorController": "Router", "SubRotorController": "HeliBody/TailRotor",
            "Router": "Router", "HeliBody": "HeliBody", "BlastRouter": "BlastRouter", "BlastBody": "BlastBody",
            "Gameplay_Script_handler": gameplay, "maxHeight": 40, "floatStrength": 490000, "speed": 2},
        "MapSwitcher": MAP_SWITCHER,
    }, [
        obj("Router", dict(renderer(mesh_name("heli_rotor"), ["VehRotor", "VehHeliDark"], shadows=True),
                           HeliRotorController={"RotateAxis": "Y"}), position=(0, 4.2, 0.4)),
        obj("HeliBody", renderer(mesh_name("heli_body"), ["VehHeli", "VehHeliDark", "VehGlass", "VehLamp", "VehRotor"]),
            [obj("TailRotor", dict(renderer(mesh_name("heli_tail_rotor"), ["VehRotor", "VehHeliDark"]),
                                   HeliRotorController={"RotateAxis": "X"}), position=(0.3, 3.6, -6.8))]),
        obj("BlastRouter", dict(renderer(mesh_name("heli_rotor_wreck"), ["VehWreck", "VehWreck"]),
                                Rigidbody={"mass": 80, "continuousCollision": True},
                                BoxCollider={"size": [6, 0.2, 0.5]}),
            active=False, position=(0, 4.0, 0.4)),
        obj("BlastBody", renderer(mesh_name("heli_wreck"), ["VehWreck", "VehDark"]), active=False),
    ], tag="Player")
    rig = obj("CameraRig", {"FollowTargetCamera": {"Target": "../" + HELI_MODAL, "PositionFolowForce": 50,
                                                   "RotationFolowForce": 50}},
              [obj("CameraPoint", position=(0, 7.5, -19))])
    cam = obj(HELI_FIRST, {"FollowTargetCamera": {"Target": "../CameraRig/CameraPoint", "PositionFolowForce": 4,
                                                  "RotationFolowForce": 3}},
              [obj("Camera", {"Camera": {"fieldOfView": 60, "farClip": 1200, "depth": HELI_CAMERA_DEPTH}},
                   active=False, rotation=(14, 0, 0))], position=(0, 7.5, -19))
    return obj("HelicopterData", children=[body, cam, rig])


# ---- static models ---------------------------------------------------------------

def dummy_carrier():
    """DummyTruck: the carrier parked, ramps down, for a car to drive onto its lower
    deck. Static colliders only."""
    ramp_len, low = 4.2, 1.32
    angle = math.degrees(math.atan2(low, ramp_len))
    z_back = -10.6
    ramp_z = z_back - ramp_len / 2 * math.cos(math.radians(angle))
    kids = [obj("Body", renderer(mesh_name("carrier_body"), truck_materials())),
            obj("Cargo", children=[obj(f"Car{k}", renderer(mesh_name("car_prop"), car_materials(c)),
                                       position=(0, y, z), scale=(0.92, 0.92, 0.92))
                                   for k, (y, z, c) in enumerate(CARRIER_CARGO) if y > 2]),
            obj("CabCollider", {"BoxCollider": {"size": [2.5, 3.2, 6.4], "center": [0, 1.7, 5.3]}}),
            obj("DeckCollider", {"BoxCollider": {"size": [2.5, 0.3, 12.0], "center": [0, low - 0.15, -4.6]}}),
            obj("UpperDeckCollider", {"BoxCollider": {"size": [2.5, 0.3, 14.4], "center": [0, 3.15, -3.4]}})]
    for s in (-1, 1):
        kids.append(obj(f"Ramp{'L' if s < 0 else 'R'}", dict(renderer("box", ["VehRamp"]),
                                                             BoxCollider={"size": [1, 1, 1]}),
                        position=(s * 0.7, low / 2 - 0.05, ramp_z), rotation=(-angle, 0, 0),
                        scale=(0.9, 0.1, ramp_len / math.cos(math.radians(angle)) + 0.3)))
        kids.append(obj(f"Rail{'L' if s < 0 else 'R'}", {"BoxCollider": {"size": [0.1, 1.2, 12.0],
                                                                         "center": [s * 1.25, low + 0.6, -4.6]}}))
    for a, (z, *_rest) in enumerate(CARRIER_SETUP["axles"]):
        for s in (-1, 1):
            kids.append(obj(f"Tyre{a}{'L' if s < 0 else 'R'}",
                            renderer(mesh_name("wheel_truck"), ["VehTyre", "VehHub"]),
                            position=(s * CARRIER_SETUP["halfTrack"], CARRIER_SETUP["radius"], z)))
    return obj("DummyCarrier", children=kids)


def ship_model_object():
    """The cruise ship's model riding the swell: the driven ship's child 0, and the
    static ships' (the berth's in the port and DummyShip), so a hand-over that swaps
    one for the other shows the same ship."""
    return obj("Model", {"Boat": {"waveSpeed": 0.6, "moveDis": 0.25}}, [
        obj("Ship", renderer(mesh_name("ship"), ["VehShipHull", "VehShipWhite", "VehGlass", "VehShipDeck",
                                                 "VehShipFunnel", "VehShipRed", "VehLifeboat", "VehDark", "VehPool"]))])


def dummy_ship():
    """DummySubmarine: the cruise ship at its berth, a static model with a hull collider."""
    return obj("DummyShip", children=[
        ship_model_object(),
        obj("HullCollider", {"BoxCollider": {"size": [18, 10, 96], "center": [0, 1, 2]}})])


def dummy_heli():
    """DummyHeli: the helicopter standing on its pad, rotors still."""
    return obj("DummyHeli", {"BoxCollider": {"size": [2.5, 3, 8], "center": [0, 1.6, 0.2]}}, [
        obj("HeliBody", renderer(mesh_name("heli_body"), ["VehHeli", "VehHeliDark", "VehGlass", "VehLamp", "VehRotor"]),
            [obj("TailRotor", renderer(mesh_name("heli_tail_rotor"), ["VehRotor", "VehHeliDark"]),
                 position=(0.3, 3.6, -6.8))]),
        obj("Router", renderer(mesh_name("heli_rotor"), ["VehRotor", "VehHeliDark"]), position=(0, 4.2, 0.4),
            rotation=(0, 20, 0))])


def truck_prop():
    """A parked prisoner truck, painted like the player's, with static colliders."""
    kids = [truck_body(),
            obj("Collider", {"BoxCollider": {"size": [2.5, 3.2, 9.2], "center": [0, 1.9, 0]}})]
    for a, (z, *_rest) in enumerate(TRUCK_SETUP["axles"]):
        for s in (-1, 1):
            kids.append(obj(f"Tyre{a}{'L' if s < 0 else 'R'}", renderer(mesh_name("wheel_truck"), ["VehTyre", "VehHub"]),
                            position=(s * TRUCK_SETUP["halfTrack"], TRUCK_SETUP["radius"], z)))
    return obj("TruckProp", children=kids)


TEMPLATES = {
    "truck": truck, "carrier": carrier, "jeep": jeep, "car": car, "jetski": jetski, "ship": ship,
    "helicopter": helicopter,
    "dummy_carrier": dummy_carrier, "dummy_ship": dummy_ship, "dummy_heli": dummy_heli, "truck_prop": truck_prop,
}


def template_path(kind):
    return f"{TEMPLATE_DIR}/{kind}.json"


def write_templates(content_dir):
    """Writes the meshes and the templates into the content folder."""
    for name, make in MODELS.items():
        make().write(os.path.join(content_dir, mesh_name(name)),
                     f"{name}: made by tools/content/level_vehicles.py; edit the generator, not this file.")
    for name, m in WHEEL_MODELS.items():
        m.write(os.path.join(content_dir, mesh_name(name)),
                f"{name}: made by tools/content/level_vehicles.py; edit the generator, not this file.")
    for name, m in WAKE_MODELS.items():
        m.write(os.path.join(content_dir, mesh_name(name)))
    for kind in BRAKE_KINDS:
        vm.brake_lamps(kind).write(os.path.join(content_dir, mesh_name(f"brake_lamps_{kind}")),
                                   f"brake_lamps_{kind}: made by tools/content/level_vehicles.py; edit the generator.")
    for kind, make in TEMPLATES.items():
        o = make()
        o["assets"] = {"materials": VEHICLE_MATERIALS}
        path = os.path.join(content_dir, template_path(kind))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(f"// The {kind.replace('_', ' ')} ({o['name']}). Made by tools/content/level_vehicles.py; "
                    "edit the generator, not this file.\n")
            json.dump(o, f, indent=1)
            f.write("\n")


def _instance(kind, name, position, heading, active, overrides=None):
    return template(template_path(kind), name, active=active, position=position, rotation=(0, heading, 0),
                    overrides=overrides)


def vehicle(kind, name, position=(0, 0, 0), heading=0, active=False, **fields):
    """A drivable vehicle: "truck", "carrier", "jeep", "car", "jetski", "ship" or
    "helicopter". Keyword fields: color (car: a VehCar* material), water (jet ski: path
    of the water box it rides on), joystick (ship), panel and gameplay (helicopter)."""
    overrides = {}
    if kind == "car" and "color" in fields:
        overrides["Body"] = {"MeshRenderer": {"materials": car_materials(fields["color"])}}
    if kind == "jetski" and "water" in fields:
        overrides["."] = {"JetskiInWater": {"water": fields["water"]}}
    if kind == "ship" and "joystick" in fields:
        overrides["."] = {"SubmarineController": {"Joystick": fields["joystick"]}}
    if kind == "helicopter" and ("panel" in fields or "gameplay" in fields):
        h = {}
        if "panel" in fields:
            h["ControlPanel"] = fields["panel"]
        if "gameplay" in fields:
            h["Gameplay_Script_handler"] = fields["gameplay"]
        overrides[HELI_MODAL] = {"HelicopterController": h}
    if kind not in ("truck", "carrier", "jeep", "car", "jetski", "ship", "helicopter"):
        raise KeyError(kind)
    return _instance(kind, name, position, heading, active, overrides or None)


def prop(kind, name, position=(0, 0, 0), heading=0, active=True):
    """A static model: "dummy_carrier", "dummy_ship", "dummy_heli" or "truck_prop"."""
    if kind not in ("dummy_carrier", "dummy_ship", "dummy_heli", "truck_prop"):
        raise KeyError(kind)
    return _instance(kind, name, position, heading, active)


def jetski_water(name="JetskiWater", x0=421, x1=700, z0=-700, z1=700):
    """The solid sea surface the jet ski rides on (its JetskiInWater field names it):
    a static box whose top is at SEA_LEVEL. Put it in the jet ski's mission only, or
    everything that falls into the sea would land on it."""
    return obj(name, {"BoxCollider": {"size": [x1 - x0, 2, z1 - z0]}},
               position=((x0 + x1) / 2, SEA_LEVEL - 1, (z0 + z1) / 2))


def skid_marks(name="SkidMarks"):
    """The scene's skid-mark manager (the jet ski switches it off). The roads and the
    walks are drawn a few centimetres over the ground the wheels touch: the marks lie
    over the highest of them, or the road would hide them."""
    return obj(name, {"SkidMarkManager": {"lift": round(max(world_meshes.ROAD_Y, world_meshes.WALK_Y) + 0.03, 3)}})
