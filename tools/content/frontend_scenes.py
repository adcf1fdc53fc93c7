#!/usr/bin/env python3
"""Writes the splash scene and the menu scene (main menu, level selection, garage,
settings, about, rating, loading) into content/scenes/."""
import json
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scenekit import obj, rect, flow, full, call, text, image, button, write  # noqa: E402
from level_vehicles import VEHICLE_MATERIALS  # noqa: E402
import world_meshes  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "scenes")

MENU = "/Menu"
GARAGE = "/UI/Garage"
SOUND = "/Sound"
MENU_AUDIO = "/MenuAudio"
BLUE, GREEN, ORANGE, RED, GREY = "#2f6fd6", "#2e9e4f", "#e58a1f", "#c83a32", "#5a6270"
PANEL = [0.06, 0.08, 0.12, 0.86]

MATERIALS = [
    # The gameplay world's textures (drawn by its texture makers): grass, the marked
    # road (its own colour and lines), concrete slabs, with the world's soft patches of
    # light and colour over them (metres) so that the repeats do not show.
    {"name": "MenuGrass", "color": "#62893d", "texture": "world_grass", "variation": 45},
    {"name": "MenuAsphalt", "color": "#ffffff", "texture": "world_road", "variation": 50},
    {"name": "MenuConcrete", "color": "#8c8981", "texture": "world_concrete", "variation": 35},
    {"name": "TruckRed", "color": "#c8302a"},
    {"name": "TruckBlue", "color": "#2458b8"},
    {"name": "TruckYellow", "color": "#e2b21c"},
    {"name": "TruckChrome", "color": "#c9ccd1"},
    {"name": "TruckGlass", "color": "#27323f"},
    {"name": "TyreRubber", "color": "#1b1b1d"},
    {"name": "TrailerSteel", "color": "#8a9099"},
    {"name": "HeliGreen", "color": "#4b5a34"},
    {"name": "HeliRotor", "color": "#222222"},
    {"name": "MenuSky", "sky": True, "skyTop": "#3d78c8", "skyHorizon": "#bcd6ee", "skyBottom": "#7b8a6a"},
]


def mesh(name, kind, mat, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), children=None, active=True):
    return obj(name, {"MeshRenderer": {"mesh": kind, "materials": [mat]}}, children, active=active,
               position=position, rotation=rotation, scale=scale)


def truck(name, paint, active=True):
    """A garage truck: the game's truck `paint` (0, 1, 2), its own model in its own
    paint, as a plain model (no paint components: each garage truck keeps its colours)."""
    path = os.path.join(os.path.dirname(__file__), "..", "..", "content", "templates", "vehicles", "truck_prop.json")
    with open(path) as f:
        t = json.loads(re.sub(r"^\s*//.*$", "", f.read(), flags=re.M))

    def plain(o):
        out = {k: v for k, v in o.items() if k not in ("components", "children", "tag", "assets")}
        mr = o.get("components", {}).get("MeshRenderer")
        if mr:
            mats = [m.replace("VehPaint0", f"VehPaint{paint}") for m in mr["materials"]]
            # Each garage truck has its own model (what TruckModel puts on the truck driven).
            models = o["components"].get("TruckModel", {}).get("meshes")
            out["components"] = {"MeshRenderer": dict(mr, materials=mats, **({"mesh": models[paint]} if models else {}))}
        kids = [plain(c) for c in o.get("children", []) if c.get("components", {}).get("MeshRenderer") or c.get("children")]
        if kids:
            out["children"] = kids
        return out
    o = plain(t)
    o["name"] = name
    if not active:
        o["active"] = False
    return o


def helicopter():
    # The game's cargo helicopter (its models from level_vehicles), its rotor hub at 1.9.
    heli_mesh = "meshes/vehicles/heli_body.obj"
    return obj("Heli", position=(14, 3.5, 0), rotation=(0, 180, 0), children=[
        obj("Body", {"MeshRenderer": {"mesh": heli_mesh, "materials": ["VehHeli", "VehHeliDark", "VehGlass", "VehLamp",
                                                                        "VehRotor"]}}, position=(0, -2.3, 0)),
        obj("RotorHub", {"rotatingyaxis": {}}, [
            obj("Untilt", rotation=(90, 0, 0), children=[
                obj("Blades", {"MeshRenderer": {"mesh": "meshes/vehicles/heli_rotor.obj",
                                                "materials": ["VehRotor", "VehHeliDark"]}}),
            ])], position=(0, 1.9, 0.4)),
    ])


def backdrop():
    """The 3D scene behind the menu: a road through fields, the garage's trucks on a
    turntable and a cargo helicopter circling overhead."""
    turntable = obj("Turntable", {"rotatingyaxis": {}}, [
        obj("Untilt", rotation=(90, 0, 0), children=[
            truck("Truck0", 0), truck("Truck1", 1, active=False),
            truck("Truck2", 2, active=False)]),
    ], position=(0, 0.2, 0))
    # The garage's swap ("Button" animator parameter): the truck on show rolls off the
    # pad, the next one rolls on once it is swapped in.
    lift = obj("TruckLift", {"AnimationPlayer": {"clips": [
        clip("TruckOut", [(0, (0, 0, 0)), (0.6, (GARAGE_SLIDE, 0, 0))]),
        clip("TruckIn", [(0, (-GARAGE_SLIDE, 0, 0)), (0.6, (0, 0, 0))])]}}, [turntable])
    # Round the far right of the view, below the title and clear of the buttons on the left.
    circling = obj("HeliOrbit", {"rotatingyaxis": {}}, [obj("Untilt", rotation=(90, 0, 0), children=[helicopter()])],
                   position=(16, 0, 34))
    return [
        obj("Sun", {"Light": {"intensity": 1.15, "color": "#fff1dc"}}, rotation=(48, -35, 0)),
        obj("Environment", {"RenderEnvironment": {"skybox": "MenuSky", "ambientMode": "Gradient",
                                                  "ambientSky": "#8fb3dc", "ambientEquator": "#a0a49a",
                                                  "ambientGround": "#58604a", "fog": True,
                                                  "fogColor": "#bcd6ee", "fogStart": 80, "fogEnd": 420,
                                                  # Lit as the gameplay world is: linear light
                                                  # with a filmic curve, the haze the sky's.
                                                  "linearLighting": True, "fogFromSky": True}}),
        obj("MenuCamera", {"Camera": {"fieldOfView": 50, "farClip": 800}, "AudioListener": {}},
            position=(-7, 5.5, -17), rotation=(12, 22, 0)),
        obj("Ground", {"MeshRenderer": {"mesh": write_menu_ground(),
                                        "materials": ["MenuGrass", "MenuAsphalt", "MenuConcrete"]}}),
        lift, circling,
    ]


GARAGE_SLIDE = 26   # metres: out of the menu camera's view
MENU_GROUND = "meshes/menu/ground.obj"


def menu_ground_mesh():
    """The field, the road past the turntable and the turntable's pad, mapped in
    metres as the gameplay world maps them: grass every 10 m, the road's markings a
    repeat every 16 m along and once across its 9 m, concrete slabs every 8 m."""
    m = world_meshes.Mesh(["Grass", "Road", "Concrete"])
    m.slab("Grass", -300, -300, 300, 300, 0, uv_metres=10)
    x0, x1, y = -13.5, -4.5, 0.03
    m.quad("Road", [(x0, y, -300), (x1, y, -300), (x1, y, 300), (x0, y, 300)],
           [(-300 / 16, 0), (-300 / 16, 1), (300 / 16, 1), (300 / 16, 0)], (0, 1, 0))
    # The pad: a 24-sided disc 18 m across and 10 cm high, its top in slabs.
    sides, r, h = 24, 9.0, 0.1
    ring = [(r * math.sin(2 * math.pi * i / sides), r * math.cos(2 * math.pi * i / sides)) for i in range(sides)]
    for i in range(sides):
        (ax, az), (bx, bz) = ring[i], ring[(i + 1) % sides]
        m.quad("Concrete", [(ax, 0, az), (bx, 0, bz), (bx, h, bz), (ax, h, az)],
               [(i / 8, 0), ((i + 1) / 8, 0), ((i + 1) / 8, h / 8), (i / 8, h / 8)], ((ax + bx) / 2, 0, (az + bz) / 2))
    m.face("Concrete", [m.vertex((x, h, z), (x / 8, z / 8)) for x, z in ring], (0, 1, 0))
    return m


def write_menu_ground():
    menu_ground_mesh().write(os.path.join(os.path.dirname(__file__), "..", "..", "content", MENU_GROUND))
    return MENU_GROUND


def clip(name, keys):
    """An animation clip of (time, position) keys."""
    return {"name": name, "keys": [{"t": t, "position": list(p)} for t, p in keys]}


def bottom(size, y, touch_size, touch_y=None):
    """Centred along the bottom of its parent, y above it; touch_size (at touch_y) on a
    touch screen held sideways."""
    return rect(anchor=(0.5, 0), pivot=(0.5, 0), size=size, position=(0, y),
                touch=rect(anchor=(0.5, 0), pivot=(0.5, 0), size=touch_size, position=(0, y if touch_y is None else touch_y)))


def level_button(n):
    # Placed by the grid's flow. A touch screen gets a taller button with a VIDEO strip
    # a finger can hit; a desktop window keeps the flatter one.
    return button(f"Level{n}", rect(size=(140, 112), touch=rect(size=(124, 122))), None,
                  [call(MENU, "Menus_Script_Handler.PlayLevel", n)], color=BLUE, interactable=False, children=[
                      # Children 0 and 1 show while the mission is locked: the unlock
                      # hides their images, so each is one image with nothing under it.
                      image("LockShade", full(), color=[0.05, 0.05, 0.08, 0.72], extra={"UIImage": {
                          "color": [0.05, 0.05, 0.08, 0.72], "raycastTarget": False}}),
                      image("LockBadge", rect(size=(44, 44), position=(44, 30), touch=rect(size=(30, 30), position=(46, 40))), extra={"UIImage": {
                          "color": "#ffffff", "texture": "ui_padlock", "raycastTarget": False}}),
                      text("Number", str(n), rect(size=(140, 70), position=(0, 14), touch=rect(size=(124, 56), position=(0, 31))),
                           size=44, bold=True),
                      button("Video", rect(size=(128, 34), position=(0, -34), touch=rect(size=(116, 64), position=(0, -24))),
                             "VIDEO",
                             [call(MENU, "Menus_Script_Handler.WatchVideoClicked", n)], color=ORANGE,
                             label_size=20),
                  ])


def screen(name, children, active=True):
    return obj(name, dict(full()), children, active=active)


def dialog(name, title, size, children, active=False, portrait=None, touch=None):
    """A shade with a centred panel; portrait: the panel's size on an upright screen;
    touch: on a touch screen held sideways (taller buttons)."""
    tr = rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(size[0], 60), position=(0, -14),
              portrait=rect(anchor=(0.5, 1), pivot=(0.5, 1), size=((portrait or size)[0], 60), position=(0, -14)))
    return obj(name, dict(full()), [
        image("Shade", full(), color=[0, 0, 0, 0.55]),
        image("Panel", rect(size=size, fit=10, portrait=rect(size=portrait) if portrait else None,
                            touch=rect(size=touch) if touch else None), color=PANEL,
              children=[text("Title", title, tr, size=34, bold=True)] + children),
    ], active=active)


def main_menu():
    buttons = [("Play", "PLAY", GREEN, [call(MENU, "Menus_Script_Handler.playButton")]),
               ("Garage", "GARAGE", BLUE, [call(MENU, "Menus_Script_Handler.playButton"),
                                           call(MENU, "Menus_Script_Handler.ButtonTruckSelection"),
                                           call(GARAGE, "SceneObject.setActive", True)]),
               ("Settings", "SETTINGS", GREY, [call(MENU, "Menus_Script_Handler.SettingClicked")]),
               ("About", "ABOUT", GREY, [call(MENU, "Menus_Script_Handler.AboutUsClicked")]),
               ("Rate", "RATE US", ORANGE, [call(MENU, "Menus_Script_Handler.rateUSButton")])]
    # Sideways: the title across the top, the buttons down the left below it, the
    # privacy link bottom right; upright: all in one column, the title on two lines.
    kids = [
        text("Title", "TRANSPORT CADET", rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(640, 70), position=(0, -12),
                                              portrait=rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(420, 130),
                                                            position=(0, -24))),
             size=56, bold=True, color="#ffd34d"),
        text("Subtitle", "Trucks, ships and helicopters: deliver before the clock runs out",
             rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(680, 28), position=(0, -82),
                  portrait=rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(400, 56), position=(0, -160))), size=18),
    ]
    for i, (name, label, color, calls) in enumerate(buttons):
        # A desktop window: one column down the left. A touch screen held sideways: the
        # finger-sized buttons in two columns, to fit under the title in 440 units.
        col, line = (0, i) if i < 3 else (1, i - 2)
        kids.append(button(name, rect(anchor=(0, 0.5), pivot=(0, 0.5), size=(250, 54), position=(40, -51 + (2 - i) * 62),
                                      touch=rect(anchor=(0, 0.5), pivot=(0, 0.5), size=(250, 66),
                                                 position=(40 + col * 264, -40 + (1 - line) * 78)),
                                      portrait=rect(size=(280, 66), position=(0, -50 + (2 - i) * 78))),
                           label, calls, color=color))
    kids.append(button("Privacy", rect(anchor=(1, 0), pivot=(1, 0), size=(200, 48), position=(-16, 16),
                                       touch=rect(anchor=(1, 0), pivot=(1, 0), size=(200, 66), position=(-16, 16)),
                                       portrait=rect(anchor=(0.5, 0), pivot=(0.5, 0), size=(220, 66),
                                                     position=(0, 20))),
                       "PRIVACY POLICY", [call(MENU, "Menus_Script_Handler.PolicyButton")], color=GREY,
                       label_size=16))
    return screen("MainMenu", kids)


def level_selection():
    # The missions in rows that wrap to the screen's width, smaller where they would not
    # fit between the title and the bottom buttons; those keep their own places.
    kids = [image("Shade", rect(anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), own_place=True),
                  color=[0.02, 0.04, 0.08, 0.55]),
            text("Title", "SELECT MISSION", rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(520, 64), position=(0, -14),
                                                  portrait=rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(420, 60),
                                                                position=(0, -20)), own_place=True),
                 size=44, bold=True, color="#ffd34d")]
    kids += [level_button(n) for n in range(1, 12)]
    kids.append(button("Back", rect(anchor=(0, 0), pivot=(0, 0), size=(160, 56), position=(20, 16), own_place=True,
                                     touch=rect(anchor=(0, 0), pivot=(0, 0), size=(160, 66), position=(20, 16))),
                       "BACK", [call(MENU, "Menus_Script_Handler.backButton"),
                                # The menu music again at the menu pair's volume.
                                call(MENU_AUDIO, "SoundManager.PlayMainMenuMusic")], color=GREY))
    kids.append(button("Garage", rect(anchor=(1, 0), pivot=(1, 0), size=(200, 56), position=(-20, 16),
                                      own_place=True, touch=rect(anchor=(1, 0), pivot=(1, 0), size=(200, 66),
                                                                 position=(-20, 16))), "GARAGE",
                       [call(MENU, "Menus_Script_Handler.ButtonTruckSelection"),
                        call(GARAGE, "SceneObject.setActive", True)], color=BLUE))
    grid = flow(full(), spacing=(12, 12), columns=6, shrink=True, padding=((20, 84), (20, 100)))
    return obj("LevelSelection", grid, kids, active=False)


def garage():
    g = "/UI/Garage"
    swap = []
    for value, lift_clip in ((False, "TruckOut"), (True, "TruckIn")):
        swap.append({"parameter": "Button", "value": value, "player": "/Backdrop/TruckLift", "clip": lift_clip})
    return obj("Garage", dict(full(), **{
        "Animator": {"links": swap},
        "test": {"left": "Next", "right": "Previous",
                 "totalobjects": ["/Backdrop/TruckLift/Turntable/Untilt/Truck0",
                                  "/Backdrop/TruckLift/Turntable/Untilt/Truck1",
                                  "/Backdrop/TruckLift/Turntable/Untilt/Truck2"],
                 "truckselection": g, "mainMenu": "/UI/MainMenu", "XPText": "XPBox/XP",
                 "Lockeddialoge": "Locked", "selectButton": "Select", "xps": [0, 3000, 6000],
                 "buyText": "Locked/Price", "Loading": "/UI/Loading", "soundManagerGamePlayHandler": SOUND}}), [
        text("Title", "GARAGE", rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(230, 64), position=(0, -16)), size=44,
             bold=True, color="#ffd34d"),
        # Beside the title held sideways, under it upright.
        image("XPBox", rect(anchor=(1, 1), pivot=(1, 1), size=(220, 54), position=(-16, -20),
                            portrait=rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(220, 54), position=(0, -88))),
              color=PANEL, children=[
            text("XPLabel", "XP", rect(anchor=(0, 0.5), pivot=(0, 0.5), size=(60, 50), position=(10, 0)), size=22,
                 color="#ffd34d", bold=True),
            text("XP", "   0", rect(anchor=(1, 0.5), pivot=(1, 0.5), size=(150, 50), position=(-12, 0)), size=28,
                 align=2, bold=True)]),
        button("Next", rect(anchor=(1, 0.5), pivot=(1, 0.5), size=(80, 110), position=(-20, 20)), ">",
               [call(g, "test.OnNextButton")], color=BLUE, label_size=54),
        button("Previous", rect(anchor=(0, 0.5), pivot=(0, 0.5), size=(80, 110), position=(20, 20)), "<",
               [call(g, "test.OnBackButton")], color=BLUE, label_size=54, active=False),
        image("Locked", bottom((420, 124), 88, (420, 134)), color=PANEL,
              active=False, children=[
                  text("Price", "", rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(400, 50), position=(0, -6)),
                       size=21),
                  button("Buy", bottom((200, 56), 10, (200, 66)), "BUY",
                         [call(g, "test.BuyButtonClicked")], color=GREEN)]),
        button("Select", bottom((240, 60), 100, (240, 66)), "DRIVE IT",
               [call(g, "test.SelectButton")], color=GREEN),
        button("WatchVideo", rect(anchor=(1, 0), pivot=(1, 0), size=(250, 56), position=(-16, 16),
                                   touch=rect(anchor=(1, 0), pivot=(1, 0), size=(250, 66), position=(-16, 16))),
               "VIDEO  +300 XP", [call(g, "test.WatchVideoClicked")], color=ORANGE, label_size=20),
        button("Back", rect(anchor=(0, 0), pivot=(0, 0), size=(140, 56), position=(16, 16),
                            touch=rect(anchor=(0, 0), pivot=(0, 0), size=(140, 66), position=(16, 16))), "BACK",
               [call(g, "test.BackButton")], color=GREY),
    ], active=False)


def settings():
    def beside(x):
        return rect(anchor=(0.5, 0), pivot=(0.5, 0), size=(180, 52), position=(x, 18),
                    touch=rect(anchor=(0.5, 0), pivot=(0.5, 0), size=(180, 66), position=(x, 16)))

    def slider(name, label, y, targets):
        # The menu's volume pair (SoundManager through UIHandler) shows and stores the
        # value; the audio controller follows it for the tracks it plays.
        return obj(name, dict(rect(size=(420, 66), position=(0, y), portrait=rect(size=(380, 66), position=(0, y)))), [
            text("Label", label, rect(anchor=(0, 0.5), pivot=(0, 0.5), size=(160, 50), position=(0, 0),
                                      portrait=rect(anchor=(0, 0.5), pivot=(0, 0.5), size=(120, 50), position=(0, 0))),
                 size=24, align=0),
            # The bar is touched across a finger's height; its track and fill are drawn thin.
            obj("Bar", dict(rect(anchor=(1, 0.5), pivot=(1, 0.5), size=(250, 66), position=(0, 0)), **{
                "UIImage": {"color": [0, 0, 0, 0]},
                "UISlider": {"onValueChanged": [call(MENU_AUDIO if t.startswith("UIHandler.") else SOUND, t)
                                                for t in targets],
                             "fillRect": "Fill", "handleRect": "Handle"}}), [
                image("Track", rect(anchor=(0, 0.36), anchor_max=(1, 0.64), size=(0, 0)), color="#2a2f38"),
                image("Fill", rect(anchor=(0, 0.36), anchor_max=(0, 0.64), pivot=(0, 0.5), size=(0, 0)), color=GREEN),
                image("Handle", rect(anchor=(0, 0.5), size=(34, 34)), color="#f2f2f2")]),
        ])
    return dialog("Settings", "SETTINGS", (520, 340), [
        slider("Music", "Music", 42, ["UIHandler.MusicSliderValueChanged", "soundManagerGamePlay.musicValueChanged"]),
        slider("Effects", "Effects", -36, ["UIHandler.SoundSliderValueChanged",
                                           "soundManagerGamePlay.soundValueChanged"]),
        # CONTROLS and CLOSE side by side along the bottom.
        button("Controls", beside(-100), "CONTROLS",
               [call(CONTROLS, "SceneObject.setActive", True), call(CONTROLS, "ControlsPage.Open")], color=GREY,
               label_size=22),
        button("Close", beside(100), "CLOSE",
               [call(MENU, "Menus_Script_Handler.SettingClickedOff")], color=BLUE),
    ], portrait=(420, 340))


CONTROLS = "/UI/Controls"
# The actions of the game's key bindings (engine/platform/Controls.cpp), one row each;
# the page names in the log an action that has no row here.
CONTROL_ACTIONS = ["accelerate", "brake", "left", "right", "handbrake", "liftup", "liftdown", "turnleft",
                   "turnright", "horn", "camera", "pause", "music", "fullscreen"]


def controls():
    """The controls page: the actions in rows that wrap (two across held sideways, one
    upright), six to a page; tap one, then press its new key or button."""
    def row(action):
        return button(action, rect(size=(340, 64)), None, [call(CONTROLS, "ControlsPage.Choose", action)],
                      color="#2e3a4f", children=[
                          text("Label", action, rect(anchor=(0, 0.5), pivot=(0, 0.5), size=(142, 60), position=(10, 0)),
                               size=18, align=0, bold=True),
                          text("Keys", "", rect(anchor=(0, 0.5), pivot=(0, 0.5), size=(92, 60), position=(156, 0)),
                               size=17, color="#ffd34d"),
                          text("Pad", "", rect(anchor=(1, 0.5), pivot=(1, 0.5), size=(84, 60), position=(-4, 0)),
                               size=17, color="#9fd0ff")])
    rows = obj("Rows", flow(rect(anchor=(0, 0), anchor_max=(1, 1), size=(-20, -208), position=(0, 30),
                                 portrait=rect(anchor=(0, 0), anchor_max=(1, 1), size=(-20, -228), position=(0, 40))),
                            cell=(340, 64), spacing=(12, 10), columns=2),
               [row(a) for a in CONTROL_ACTIONS])

    def bottom(name, label, calls, size, place, portrait_size, portrait_place, anchor=(0, 0), color=GREY, label_size=26):
        return button(name, rect(anchor=anchor, pivot=anchor, size=(size, 66), position=(place, 16),
                                 portrait=rect(anchor=anchor, pivot=anchor, size=(portrait_size, 66),
                                               position=(portrait_place, 16))),
                      label, calls, color=color, label_size=label_size)
    page = "ControlsPage."
    kids = [
        image("Shade", full(), color=[0.02, 0.04, 0.08, 0.88]),
        text("Title", "CONTROLS", rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(400, 60), position=(0, -10)), size=40,
             bold=True, color="#ffd34d"),
        rows,
        text("Status", "", rect(anchor=(0.5, 0), pivot=(0.5, 0), size=(680, 40), position=(0, 88),
                                portrait=rect(anchor=(0.5, 0), pivot=(0.5, 0), size=(416, 60), position=(0, 88))),
             size=19),
        bottom("Back", "BACK", [call(CONTROLS, page + "Back")], 140, 16, 100, 12),
        bottom("Reset", "RESET", [call(CONTROLS, page + "Reset")], 160, 168, 110, 118, color=RED),
        bottom("Previous", "<", [call(CONTROLS, page + "PreviousPage")], 80, -192, 64, -142, anchor=(1, 0),
               color=BLUE, label_size=34),
        text("PageNumber", "1 / 3", rect(anchor=(1, 0), pivot=(1, 0), size=(80, 66), position=(-104, 16),
                                          portrait=rect(anchor=(1, 0), pivot=(1, 0), size=(60, 66),
                                                        position=(-78, 16))), size=22),
        bottom("Next", ">", [call(CONTROLS, page + "NextPage")], 80, -16, 64, -12, anchor=(1, 0), color=BLUE,
               label_size=34),
    ]
    return obj("Controls", dict(full(), ControlsPage={
        "Rows": CONTROLS + "/Rows", "Status": CONTROLS + "/Status", "PageNumber": CONTROLS + "/PageNumber",
        "Settings": "/UI/Settings", "Behind": "/UI/MainMenu", "RowsPerPage": 6}), kids, active=False)


def about():
    a = "/UI/About"
    links = [("Facebook", "FACEBOOK", "facebookButtonClicked"), ("Twitter", "TWITTER", "twitterButtonClicked"),
             ("GPlus", "GOOGLE+", "gPlusButtonClicked"), ("Youtube", "YOUTUBE", "youtubeButtonClicked")]
    # Sideways four to a row; upright two to a row in a taller panel.
    def cell(i, row_y):
        return rect(size=(190, 66), position=(-100 + (i % 2) * 200, row_y - (i // 2) * 76))
    kids = [text("Body", "Transport Cadet: a driving and transport game.\nMade with our own engine.",
                 rect(size=(560, 70), position=(0, 92), touch=rect(size=(560, 70), position=(0, 86)), portrait=rect(size=(380, 90), position=(0, 170))), size=20)]
    for i, (name, label, method) in enumerate(links):
        kids.append(button(name, rect(size=(130, 46), position=(-210 + i * 140, 20), portrait=cell(i, 86),
                                touch=rect(size=(130, 66), position=(-210 + i * 140, 0))), label,
                           [call(a, "aboutUsScript." + method)], color=BLUE, label_size=16))
    for i in range(4):
        kids.append(button(f"Game{i + 1}", rect(size=(130, 46), position=(-210 + i * 140, -40), portrait=cell(i, -68),
                                               touch=rect(size=(130, 66), position=(-210 + i * 140, -74))),
                           f"GAME {i + 1}", [call(a, f"aboutUsScript.game{i + 1}Clicked")], color=GREY,
                           label_size=16))
    kids.append(button("More", rect(size=(200, 46), position=(-110, -100), touch=rect(size=(200, 66), position=(-110, -148)),
                                    portrait=rect(size=(190, 66), position=(-100, -222))), "MORE GAMES",
                       [call(a, "aboutUsScript.moreButtonClicked")], color=ORANGE, label_size=18))
    kids.append(button("Close", rect(size=(200, 46), position=(110, -100), touch=rect(size=(200, 66), position=(110, -148)),
                                     portrait=rect(size=(190, 66), position=(100, -222))), "CLOSE",
                       [call(a, "aboutUsScript.crossButtonClicked"), call(MENU, "Menus_Script_Handler.AboutUsOff")],
                       color=GREY, label_size=18))
    d = dialog("About", "ABOUT", (640, 360), kids, portrait=(440, 580), touch=(640, 400))
    d["components"]["aboutUsScript"] = {"ButtonClick": SOUND + "/Click"}
    return d


def rate():
    r = "/UI/Rate"
    d = dialog("Rate", "ENJOYING THE GAME?", (560, 280), portrait=(420, 280), children=[
        text("Body", "Tell others what you think of Transport Cadet.", rect(size=(520, 60), position=(0, 30),
                                                                            portrait=rect(size=(380, 70), position=(0, 30))),
             size=22),
        button("RateNow", rect(size=(160, 52), position=(-180, -60), touch=rect(size=(160, 66), position=(-180, -62)),
                                    portrait=rect(size=(124, 66), position=(-134, -62))), "RATE NOW", [call(r, "rateUs.RateUsClicked")],
               color=GREEN, label_size=20),
        button("NotNow", rect(size=(160, 52), position=(0, -60), touch=rect(size=(160, 66), position=(0, -62)),
                                    portrait=rect(size=(124, 66), position=(0, -62))), "NOT NOW", [call(r, "rateUs.NotNowClicked")],
               color=BLUE, label_size=20),
        button("Never", rect(size=(160, 52), position=(180, -60), touch=rect(size=(160, 66), position=(180, -62)),
                                    portrait=rect(size=(124, 66), position=(134, -62))), "NEVER", [call(r, "rateUs.NeverClicked")],
               color=GREY, label_size=20),
    ])
    d["components"]["rateUs"] = {"RateUsDialogue": r, "ButtonClick": SOUND + "/Click"}
    return d


def menu_scene():
    ui = obj("UI", {"Canvas": {}}, [
        main_menu(), level_selection(), garage(),
        settings(), controls(), about(), rate(),
        image("NoVideo", rect(anchor=(0.5, 0), pivot=(0.5, 0), size=(520, 60), position=(0, 90)), color=PANEL,
              active=False, children=[text("Text", "No video is ready. Please try again later.", full(), size=22)]),
        obj("Loading", dict(full()), [image("Shade", full(), color="#0b0f16"),
                                      text("Text", "LOADING...", rect(size=(600, 80)), size=44, bold=True,
                                           color="#ffd34d")], active=False),
    ])
    sound = obj("Sound", {"soundManagerGamePlay": {
        "MainMenuMusic": "/Sound/MenuMusic", "SelectionScreenMusic": "/Sound/SelectionMusic",
        "HeliSound": "/Sound/Heli", "buttonClicked": "/Sound/Click",
        # The menu pair's defaults (its SoundManager), so every menu track starts alike.
        "defaultMusic": 0.4, "defaultSound": 0.8}}, [
        obj("MenuMusic", {"AudioSource": {"clip": "music_menu", "loop": True}}),
        obj("SelectionMusic", {"AudioSource": {"clip": "music_selection", "loop": True}}),
        # The circling helicopter's rotor, from the scene's start; the menu music's
        # stop ends it too.
        obj("Heli", {"AudioSource": {"clip": "heli_rotor", "loop": True, "volume": 0.4, "playOnStart": True}}),
        obj("Click", {"AudioSource": {"clip": "click"}}),
    ])
    # The menu's own volume pair: the sliders start at its stored volumes (or its
    # defaults) and the menu music plays at them.
    menu_audio = obj("MenuAudio", {
        "SoundManager": {"MainMenuMusic": "/Sound/MenuMusic", "ButtonClickSound": "/Sound/Click"},
        "UIHandler": {"musicSlider": "/UI/Settings/Panel/Music/Bar", "soundSlider": "/UI/Settings/Panel/Effects/Bar",
                      "soundManager": "."}})
    controller = obj("Menu", {"Menus_Script_Handler": {
        "loadingScreenObject": "/UI/Loading", "main_menu_screen": "/UI/MainMenu",
        "level_selection": "/UI/LevelSelection",
        "level": [f"/UI/LevelSelection/Level{n}" for n in range(1, 12)],
        "soundManagerGamePlayhandler": SOUND, "RateusDialoge": "/UI/Rate", "Setting": "/UI/Settings",
        "aboutus": "/UI/About", "videoNotAvailable": "/UI/NoVideo"}})
    return {"_generator": "frontend_scenes.py", "assets": {"materials": MATERIALS + VEHICLE_MATERIALS},
            "objects": [obj("Backdrop", children=backdrop()), sound, controller, menu_audio, ui]}


def splash_scene():
    return {"_generator": "frontend_scenes.py", "objects": [
        obj("SplashCamera", {"Camera": {}, "AudioListener": {}}),
        obj("Splash", {"SplashVideo": {"sceneToLoad": "Main_Menu"}}),
    ]}


if __name__ == "__main__":
    os.makedirs(ROOT, exist_ok=True)
    write(os.path.join(ROOT, "Main_Menu.json"), "The menu scene: main menu, level selection, garage and dialogs\n"
          "over a 3D backdrop.", menu_scene())
    write(os.path.join(ROOT, "Splash.json"), "The splash scene: the intro film, then the menu.", splash_scene())
