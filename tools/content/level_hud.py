"""The gameplay object, the sounds, the cameras, the arrows and the HUD of the gameplay
scene: root objects /GamePlay, /Sound, /UI, /Cameras, /CamPos, /TailMainCam, /Arrow and
/HeliArrow. The look follows the menu (frontend_scenes.py): dark translucent panels,
bold white labels, yellow titles, green / blue / orange / grey buttons.

What the missions reference (paths below):
  GamePlayScript      /GamePlay
  Tailcontrol         /UI/Tailcontrol
  GpButtons           GP_BUTTONS           (horn, camera view)
  shipGP_Buttons      SHIP_BUTTONS         (the same horn: one horn in every leg)
  submarineControls   /UI/SubmarineControls  (its joystick: SHIP_JOYSTICK)
  Helicontrol         /UI/HeliControl        (the ControlPanel: HELI_PANEL)
  resetButton         RESET_BUTTON
  TailMainCam         /TailMainCam
  arrow               ARROW                  (Arrowm)
  HeliArrow           HELI_ARROW             (LookAtTargetController)
  Parking.ParkingBar  PARKING_BAR
  MapSwitcher         mini_map MINI_MAP, offroad_map OFFROAD_MAP
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scenekit import obj, rect, flow, full, call, text, image, button  # noqa: E402

GP = "/GamePlay"
SOUND = "/Sound"
TAIL = "/TailMainCam"
# The top row (pause, reset, view, horn) closes up where one of them is hidden.
TOP_ROW = "/UI/TopRow"
GP_BUTTONS = [TOP_ROW + "/GpButtons/Horn", TOP_ROW + "/GpButtons/Camera"]
SHIP_BUTTONS = [TOP_ROW + "/GpButtons/Horn"]
RESET_BUTTON = TOP_ROW + "/ResetButton"
SHIP_JOYSTICK = "/UI/SubmarineControls/Joystick"
HELI_PANEL = "/UI/HeliControl"
ARROW = "/Arrow/Pointer"
HELI_ARROW = "/HeliArrow/Pointer"
PARKING_BAR = "/UI/ParkingBar"
MINI_MAP = "/UI/MiniMap"
OFFROAD_MAP = "/UI/MiniMap/Offroad"

BLUE, GREEN, ORANGE, RED, GREY = "#2f6fd6", "#2e9e4f", "#e58a1f", "#c83a32", "#5a6270"
YELLOW = "#ffd34d"
PANEL = [0.06, 0.08, 0.12, 0.86]
KEY = [0.06, 0.08, 0.12, 0.62]       # on-screen controls: see-through over the road
KEY_EDGE = [1, 1, 1, 0.22]

HUD_MATERIALS = [
    {"name": "HudArrow", "color": "#ffc21a", "lit": False, "emission": "#8a5a00"},
    {"name": "HudArrowTip", "color": "#ff7a1a", "lit": False, "emission": "#8a3000"},
    {"name": "HudHeliArrow", "color": "#35d0ff", "lit": False, "emission": "#00506e"},
]

# Radar blips by tag (the world's tags; objects without these tags are not shown).
RADAR_TAGS = [("Zone", "blip_green"), ("Traffic", "blip_red"), ("Soldier", "blip_orange")]


def gp(method, arg=None):
    return call(GP, "Gameplay_Script_Handler." + method, arg)


def snd(method):
    return call(SOUND, "soundManagerGamePlay." + method)


# ---- dialogs ---------------------------------------------------------------------------

def dialog(name, title, size, children, title_first=True, color=YELLOW, portrait=None):
    """A full-screen shade with a centred panel. The panel is child 1. portrait: the
    panel's size on an upright screen (its children are laid out for that width)."""
    tr = rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(size[0], 60), position=(0, -14),
              portrait=rect(anchor=(0.5, 1), pivot=(0.5, 1), size=((portrait or size)[0], 60), position=(0, -14)))
    t = text("Title", title, tr, size=34, bold=True, color=color)
    kids = [t] + children if title_first else children + [t]
    return obj(name, dict(full()), [
        image("Shade", full(), color=[0, 0, 0, 0.55]),
        image("Panel", rect(size=size, fit=10, portrait=rect(size=portrait) if portrait else None), color=PANEL,
              children=kids),
    ], active=False)


def row(buttons, y, width=190, gap=16, height=58, portrait_width=None, touch_height=66):
    """Buttons side by side, centred on x = 0 at height y of the panel; portrait_width:
    their width on an upright screen, where the panel is narrower; touch_height: their
    height on a touch screen (a finger's), where a desktop window keeps height."""
    n = len(buttons)
    out = []
    for i, (name, label, color, calls) in enumerate(buttons):
        x = (i - (n - 1) / 2) * (width + gap)
        p = None
        if portrait_width:
            p = rect(size=(portrait_width, touch_height), position=((i - (n - 1) / 2) * (portrait_width + 10), y))
        out.append(button(name, rect(size=(width, height), position=(x, y), portrait=p,
                                     touch=rect(size=(width, touch_height), position=(x, y))), label, calls, color=color,
                          label_size=22))
    return out


def objective():
    # The objective's text is the panel's first child (child 1, then child 0).
    return dialog("Objective", "MISSION", (640, 320), [
        text("Text", "", rect(size=(580, 150), position=(0, 14),
                              portrait=rect(size=(380, 230), position=(0, 20))), size=28),
        button("OK", rect(anchor=(0.5, 0), pivot=(0.5, 0), size=(200, 60), position=(0, 22),
                          touch=rect(anchor=(0.5, 0), pivot=(0.5, 0), size=(200, 66), position=(0, 22))), "OK",
               [gp("Ok_dailoug_pressed")], color=GREEN, label_size=28),
    ], title_first=False, portrait=(420, 420))


def pause():
    return dialog("Pause", "PAUSED", (520, 400), [
        button("Resume", rect(size=(300, 60), position=(0, 90), touch=rect(size=(300, 66), position=(0, 90))), "RESUME", [gp("resume_game_play")], color=GREEN),
        button("Settings", rect(size=(300, 60), position=(0, 16), touch=rect(size=(300, 66), position=(0, 16))), "SETTINGS",
               [call("/UI/Settings", "SceneObject.setActive", True)], color=BLUE),
        *row([("Restart", "RESTART", ORANGE, [gp("restart_game_play")]),
              ("Menu", "MENU", GREY, [gp("home")])], -66, width=142),
        text("Hint", "Back key: pause", rect(anchor=(0.5, 0), pivot=(0.5, 0), size=(380, 30), position=(0, 14)),
             size=16, color="#9aa3b0"),
    ], portrait=(420, 400))


def settings():
    def slider(name, label, y, method):
        return obj(name, dict(rect(size=(440, 66), position=(0, y), portrait=rect(size=(380, 66), position=(0, y)))), [
            text("Label", label, rect(anchor=(0, 0.5), pivot=(0, 0.5), size=(160, 50), position=(0, 0),
                                      portrait=rect(anchor=(0, 0.5), pivot=(0, 0.5), size=(110, 50), position=(0, 0))),
                 size=24, align=0),
            # The bar is touched across a finger's height; its track and fill are drawn thin.
            obj("Bar", dict(rect(anchor=(1, 0.5), pivot=(1, 0.5), size=(260, 66), position=(0, 0)), **{
                "UIImage": {"color": [0, 0, 0, 0]},
                "UISlider": {"onValueChanged": [snd(method)], "fillRect": "Fill", "handleRect": "Handle"}}), [
                image("Track", rect(anchor=(0, 0.36), anchor_max=(1, 0.64), size=(0, 0)), color="#2a2f38"),
                image("Fill", rect(anchor=(0, 0.36), anchor_max=(0, 0.64), pivot=(0, 0.5), size=(0, 0)), color=GREEN),
                image("Handle", rect(anchor=(0, 0.5), size=(34, 34)), color="#f2f2f2")]),
        ])
    return dialog("Settings", "SETTINGS", (540, 360), [
        slider("Music", "Music", 50, "musicValueChanged"),
        slider("Effects", "Effects", -30, "soundValueChanged"),
        *row([("Back", "BACK", GREY, [call("/UI/Settings", "SceneObject.setActive", False)]),
              ("Resume", "RESUME", GREEN, [call("/UI/Settings", "SceneObject.setActive", False),
                                            gp("resume_on_settings")])], -120, width=180, portrait_width=180),
    ], portrait=(420, 360))


def fail():
    return dialog("Fail", "MISSION FAILED", (560, 300), [
        text("Body", "The job is not done. Try it again?", rect(size=(500, 60), position=(0, 34),
                                                                portrait=rect(size=(380, 80), position=(0, 30))),
             size=24),
        *row([("Restart", "RESTART", ORANGE, [gp("restart_game_play")]),
              ("Menu", "MENU", GREY, [gp("home")])], -70, portrait_width=180),
    ], color="#ff6b5e", portrait=(420, 320))


def complete():
    return dialog("Complete", "MISSION COMPLETE", (620, 330), [
        text("Reward", "+500 XP", rect(size=(500, 70), position=(0, 50), portrait=rect(size=(380, 70), position=(0, 50))),
             size=48, bold=True, color=YELLOW),
        text("Body", "Delivered on time. The next mission is open.", rect(size=(560, 40), position=(0, -4),
                                                                          portrait=rect(size=(380, 60), position=(0, -6))),
             size=22),
        *row([("Next", "NEXT", GREEN, [gp("next_button_pressed")]),
              ("Restart", "RESTART", ORANGE, [gp("restart_game_play")]),
              ("Menu", "MENU", GREY, [gp("home")])], -86, width=170, portrait_width=124),
    ], portrait=(420, 330))


def rate():
    return dialog("Rate", "ENJOYING THE GAME?", (560, 280), [
        text("Body", "Tell others what you think of Transport Cadet.", rect(size=(520, 60), position=(0, 30),
                                                                            portrait=rect(size=(380, 70),
                                                                                          position=(0, 30))),
             size=22),
        *row([("RateNow", "RATE NOW", GREEN, [gp("RateUsClicked")]),
              ("NotNow", "NOT NOW", BLUE, [gp("NotNowClicked")])], -60, width=200, portrait_width=180),
    ], portrait=(420, 280))


# ---- the play screen -----------------------------------------------------------------

def key(name, r, label, on_press=None, on_release=None, on_click=None, size=22, color=None, children=None,
        active=True, k=None):
    """An on-screen control: a see-through dark key with a light label."""
    return button(name, r, label, on_click or [], color=color or KEY, label_size=size, on_press=on_press,
                  on_release=on_release, children=children, active=active, key=k)


def corner(anchor, pivot, size, position):
    return rect(anchor=anchor, pivot=pivot, size=size, position=position)


def top_left(size, position):
    return corner((0, 1), (0, 1), size, position)


def bottom_left(size, position):
    return corner((0, 0), (0, 0), size, position)


def bottom_right(size, position):
    return corner((1, 0), (1, 0), size, position)


def timer():
    # The countdown's text is /UI/Timer/Text.
    return image("Timer", corner((0.5, 1), (0.5, 1), (190, 70), (0, -10)), color=PANEL, children=[
        text("Label", "TIME", rect(anchor=(0.5, 1), pivot=(0.5, 1), size=(190, 20), position=(0, -4)), size=14,
             bold=True, color="#9aa3b0"),
        text("Text", "", rect(anchor=(0.5, 0), pivot=(0.5, 0), size=(190, 46), position=(0, 2)), size=38, bold=True,
             color=YELLOW),
    ])


def parking_bar():
    """The parking zones fill this bar while the vehicle stands in them; its own image is
    the fill, the outline and label are drawn over it. Under the timer, clear of every
    vehicle's controls; the label has a backing, readable over a white truck."""
    w, h, t = 300, 24, 3
    edge = [1, 1, 1, 0.9]
    return obj("ParkingBar", dict(corner((0.5, 1), (0.5, 1), (w, h), (0, -124)), UIImage={
        "color": "#39d26a", "filled": True, "fillMethod": "Horizontal", "fillAmount": 0, "raycastTarget": False}), [
        image("Top", rect(anchor=(0, 1), anchor_max=(1, 1), pivot=(0.5, 1), size=(0, t)), color=edge),
        image("Bottom", rect(anchor=(0, 0), anchor_max=(1, 0), pivot=(0.5, 0), size=(0, t)), color=edge),
        image("Left", rect(anchor=(0, 0), anchor_max=(0, 1), pivot=(0, 0.5), size=(t, 0)), color=edge),
        image("Right", rect(anchor=(1, 0), anchor_max=(1, 1), pivot=(1, 0.5), size=(t, 0)), color=edge),
        image("LabelBack", rect(anchor=(0.5, 1), pivot=(0.5, 0), size=(w, 28), position=(0, 3)), color=PANEL,
              extra={"UIImage": {"color": PANEL, "raycastTarget": False}}, children=[
                  text("Label", "PARKING - HOLD STILL", full(), size=17, bold=True)]),
    ], active=False)


def wheeled_controls():
    """Steering on the left, pedals and handbrake on the right. Each control's graphic
    (its "Graphic" child) tilts or turns while it is held; the input goes to the car the
    chase camera follows."""
    anim = "/UI/Tailcontrol"

    def control(name, r, label, drive, tilt_down, tilt_up, size=24, face=KEY_EDGE):
        graphic = "/UI/Tailcontrol/" + name + "/Graphic"
        return key(name, r, None,
                   on_press=[call(anim, "CarButtons." + drive + "Down"),
                             call(anim, "carcontrolbuttonsanim." + tilt_down, graphic)],
                   on_release=[call(anim, "CarButtons." + drive + "Up"),
                               call(anim, "carcontrolbuttonsanim." + tilt_up, graphic)],
                   children=[obj("Graphic", dict(full(6)), [
                       image("Face", full(), color=face, extra={"UIImage": {"color": face, "raycastTarget": False}}),
                       text("Label", label, full(), size=size, bold=True)])])

    return obj("Tailcontrol", dict(full(), carcontrolbuttonsanim={"HandBrakeSound": SOUND + "/Handbrake"},
                                   CarButtons={"chaseCamera": TAIL}), [
        control("Left", bottom_left((120, 120), (20, 20)), "<", "left", "leftbuttondown", "leftbuttonup", 56),
        control("Right", bottom_left((120, 120), (156, 20)), ">", "right", "rightbuttondown", "rightbuttonup", 56),
        control("Accelerator", bottom_right((110, 170), (-20, 20)), "GAS", "accelerate", "racedown", "raceup",
                face=[0.18, 0.62, 0.31, 0.6]),
        control("Brake", bottom_right((110, 120), (-146, 20)), "BRAKE", "brake", "breakdown", "breakup", 20,
                face=[0.78, 0.23, 0.2, 0.6]),
        control("Handbrake", rect(anchor=(1, 0), pivot=(1, 0), size=(110, 62), position=(-146, 156),
                                  touch=bottom_right((110, 70), (-146, 154))), "P", "handbrake", "handbrakedown",
                "handbrakeup", 28, face=[0.9, 0.54, 0.12, 0.6]),
    ], active=False)


def joystick(position, label):
    """A ring and, over its centre, the stick ("Joystick") that follows the finger."""
    # The knob stays inside the ring: its range is the ring's radius less its own.
    size, stick = 184, 84
    centre = (position[0] + size / 2 - stick / 2, position[1] + size / 2 - stick / 2)
    return [
        image("Ring", bottom_left((size, size), position), color=[0.06, 0.08, 0.12, 0.5], children=[
            image("Edge", full(8), color=[1, 1, 1, 0.12], extra={"UIImage": {"color": [1, 1, 1, 0.12],
                                                                              "raycastTarget": False}})],
              extra={"UIImage": {"color": [0.06, 0.08, 0.12, 0.5], "raycastTarget": False}}),
        obj("Joystick", dict(bottom_left((stick, stick), centre), UIImage={"color": [0.9, 0.92, 0.95, 0.85]},
                             Joystick={"movementRange": (size - stick) / 2 - 2}), [
            text("Label", label, full(), size=16, bold=True, color="#1b2130")]),
    ]


def ship_controls():
    # The ship sails with the stick alone; its depth never changes.
    return obj("SubmarineControls", dict(full()), [
        *joystick((20, 16), "SHIP"),
        image("HintBack", rect(anchor=(0, 0), pivot=(0, 0), size=(300, 28), position=(214, 16), show_in="Landscape"),
              color=PANEL,
              extra={"UIImage": {"color": PANEL, "raycastTarget": False}}, children=[
                  text("Hint", "Push the stick to sail and steer", full(), size=16, color="#d7dde6")]),
    ], active=False)


def heli_controls():
    p = HELI_PANEL

    def hold(name, r, label, pressed, released, size=22):
        return key(name, r, label, on_press=[call(p, "ControlPanel." + pressed)],
                   on_release=[call(p, "ControlPanel." + released)], size=size)

    return obj("HeliControl", dict(full(), ControlPanel={"joystickValue": "Joystick", "MusicSound": SOUND + "/Music"}),
               [
                   *joystick((20, 16), "FLY"),
                   hold("Up", bottom_right((120, 100), (-20, 140)), "UP", "SpeedUpPressed", "SpeedUpReleaseed"),
                   hold("Down", bottom_right((120, 100), (-20, 24)), "DOWN", "SpeedDownPressed", "SpeedDownReleased"),
                   hold("TurnLeft", bottom_right((90, 90), (-250, 30)), "<<", "TrunedLeftButtonPressed",
                        "TrunedLeftButtonReleased", 34),
                   hold("TurnRight", bottom_right((90, 90), (-150, 30)), ">>", "TrunedRightButtonPressed",
                        "TrunedRightButtonReleased", 34),
               ], active=False)


def radar():
    # Drawn in the GUI pass in screen pixels, top left under the top row: its offset
    # grows with the screen's height, the row with the canvas's scale, and 108 keeps it
    # below the row from 4:3 to 21:9.
    # It carries its own heading: it follows the chase camera's rig.
    return obj("Radar", {
        "FollowTargetCamera": {"Target": TAIL, "PositionFolowForce": 50, "RotationFolowForce": 50},
        "RadarSystem": {
            "Size": 130, "Distance": 260, "Scale": 1.85, "ScaleIndicator": 1.6, "PositionAlignment": "LeftTop",
            "PositionOffset": [14, 108], "MapRotation": True,
            "NavBG": "radar_bg", "NavCompass": "radar_compass", "radarRotate": "radar_beam",
            "EnemyTag": [t for t, _ in RADAR_TAGS], "Navtexture": [b for _, b in RADAR_TAGS],
            "ColorMult": [1, 1, 1, 0.92]}})


def mini_map():
    # Vehicles hand the map its follow target when they become active (MapSwitcher).
    return obj("MiniMap", children=[
        obj("Map", {"MiniMap": {"worldSize": 420, "screenSize": 140, "anchor": [1, 0], "margin": 12,
                                "gridSpacing": 100, "rotateWithTarget": True,
                                "backgroundColor": [0.21, 0.31, 0.17, 0.9], "gridColor": [1, 1, 1, 0.08],
                                "roadColor": [0.86, 0.85, 0.8, 1], "yardColor": [0.45, 0.46, 0.43, 1],
                                "landColor": [0.21, 0.31, 0.17, 1], "waterColor": [0.13, 0.36, 0.62, 1]}}),
        obj("Offroad", active=False),
    ])


def map_shapes():
    """What the mini-map draws of the town: empty objects whose x / z scale is the
    footprint of a road, a paved yard, the sea or the island (the map's tags)."""
    import math
    from level_layout import ROADS, ROAD_WIDTH, COAST_X, WORLD_HALF, PLACES
    from world_meshes import YARDS, ISLAND_R
    kids = []
    sea_w = 3000
    kids.append(obj("Sea", tag="MapWater", position=(COAST_X + sea_w / 2, 0, 0), scale=(sea_w, 1, sea_w)))
    ix, _, iz = PLACES["Island"]
    # The round island as two crossed squares.
    for i, turn in enumerate((0, 45)):
        kids.append(obj(f"Island{i}", tag="MapLand", position=(ix, 0, iz), rotation=(0, turn, 0),
                        scale=(1.8 * ISLAND_R, 1, 1.8 * ISLAND_R)))
    for name, (x0, z0, x1, z1, _kind) in YARDS.items():
        if _kind == "Lawn":
            continue
        kids.append(obj(f"Yard{name}", tag="MapYard", position=((x0 + x1) / 2, 0, (z0 + z1) / 2),
                        scale=(x1 - x0, 1, z1 - z0)))
    for name, ((x0, z0), (x1, z1)) in ROADS.items():
        length = math.hypot(x1 - x0, z1 - z0)
        heading = math.degrees(math.atan2(x1 - x0, z1 - z0))
        kids.append(obj(f"Road{name}", tag="Road", position=((x0 + x1) / 2, 0, (z0 + z1) / 2),
                        rotation=(0, heading, 0), scale=(ROAD_WIDTH, 1, length + ROAD_WIDTH)))
    return obj("MapShapes", children=kids)


def turn_phone():
    """Held upright, the play screen asks to be turned: the driving controls need the
    width. It covers the controls (and takes their touches); the dialogs lie over it."""
    return image("TurnPhone", rect(anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), show_in="Portrait"),
                 color=[0.04, 0.05, 0.08, 1], children=[
                     text("Text", "Turn your phone sideways to drive", rect(size=(380, 120)), size=30, bold=True,
                          color=YELLOW)])


def ui():
    # One horn for every leg: the ship's horn group names this same button.
    gp_buttons = obj("GpButtons", children=[
        key("Camera", rect(size=(64, 64)), "VIEW", on_click=[gp("change_camera_prespective")], size=16,
            active=False, k="c"),
        key("Horn", rect(size=(64, 64)), "HORN", on_click=[gp("HornSoundClicked")], size=16, active=False, k="h"),
    ])
    top_row = obj("TopRow", flow(top_left((420, 64), (14, -14)), spacing=(8, 8), align=(0, 1)), [
        obj("gp1", children=[key("Pause", rect(size=(64, 64)), "II", on_click=[gp("pause_game_play")], size=28)]),
        key("ResetButton", rect(size=(64, 64)), "RESET", on_click=[gp("ResetJeep")], size=14),
        gp_buttons,
    ])
    return obj("UI", {"Canvas": {}}, [
        mini_map(),
        radar(),
        timer(),
        parking_bar(),
        top_row,
        obj("gp2"), obj("gp3"), obj("gp4"),
        wheeled_controls(),
        ship_controls(),
        heli_controls(),
        turn_phone(),
        # Dialogs last: drawn over the controls and first to catch a finger.
        objective(), pause(), settings(), fail(), complete(), rate(),
    ])


# ---- gameplay object, sound, cameras, arrows -----------------------------------------

def gameplay(total_levels, truck):
    return obj("GamePlay", {
        "Gameplay_Script_Handler": {
            "objective_dailoug": "/UI/Objective",
            "gp_1": TOP_ROW + "/gp1", "gp_2": "/UI/gp2", "gp_3": "/UI/gp3", "gp_4": "/UI/gp4",
            "main_camera": "/Cameras/Main", "second_camera": "/Cameras/Second", "third_camera": "/Cameras/Third",
            "pause_dailoug": "/UI/Pause", "level_fail": "/UI/Fail", "level_complete": "/UI/Complete",
            "totalLevels": list(total_levels), "totalCamerasUsed_MainCameras": 3,
            "HornSound": SOUND + "/Horn", "Truck": truck, "camPos": "/CamPos",
            "soundManagerGamePlayHandler": SOUND, "RateUsDialogue": "/UI/Rate"},
        # Held through the opening shot and the objective: OK starts the count.
        "TimeScript": {"TimerText": "/UI/Timer/Text", "mm_ss": True, "Stop": True},
    })


def sound():
    def src(name, clip, loop=False, volume=1.0):
        return obj(name, {"AudioSource": {"clip": clip, "loop": loop, "volume": volume}})
    return obj("Sound", {"soundManagerGamePlay": {
        "gp": SOUND + "/Music", "buttonClicked": SOUND + "/Click", "levelComplete": SOUND + "/Complete",
        "levelFail": SOUND + "/Fail", "ringCheckpoint": SOUND + "/Ring", "objDialogue": SOUND + "/Dialog",
        # The settings sliders show the stored volumes (without storing anything).
        "musicBar": "/UI/Settings/Panel/Music/Bar", "soundBar": "/UI/Settings/Panel/Effects/Bar"}}, [
        src("Music", "music_gameplay", loop=True),
        src("Click", "click"),
        src("Complete", "cue_complete"),
        src("Fail", "cue_fail"),
        src("Ring", "ring"),
        src("Dialog", "dialog"),
        src("Horn", "horn", volume=0.8),
        src("Handbrake", "handbrake", volume=0.6),
    ])


def cameras():
    """The three views. Main is the chase camera's own view (it carries only the
    listener); Second, a higher view from farther back, and Third, straight down on the
    vehicle, draw over it. The group follows the chase camera's rig."""
    return obj("Cameras", {"FollowTargetCamera": {"Target": TAIL, "PositionFolowForce": 50,
                                                  "RotationFolowForce": 50}}, [
        obj("Main", {"AudioListener": {}}),
        obj("Second", {"Camera": {"fieldOfView": 55, "farClip": 500, "depth": 1}, "AudioListener": {}},
            active=False, position=(0, 7, -12), rotation=(28, 0, 0)),
        obj("Third", {"Camera": {"fieldOfView": 50, "farClip": 500, "depth": 1}, "AudioListener": {}},
            active=False, position=(0, 34, 8), rotation=(90, 0, 0)),
    ])


def arrow_model(material, tip):
    """A flat 3D arrow along +z: a shaft and a cone head."""
    return [
        obj("Shaft", {"MeshRenderer": {"mesh": "box", "materials": [material], "castShadows": False}},
            position=(0, 0, -0.6), scale=(0.45, 0.18, 1.6)),
        obj("Head", {"MeshRenderer": {"mesh": "cone", "materials": [tip], "castShadows": False}},
            position=(0, 0, 0.8), rotation=(90, 0, 0), scale=(1.1, 1.2, 0.3)),
    ]


def arrows():
    """The wheeled and sea legs' arrow rides in front of the view of the vehicle driven
    (the director points its rig at the chase camera or the ship's camera) and turns
    toward the open zone. In the helicopter legs the helicopter's own arrow
    (heli_arrow()) serves instead. /HeliArrow only takes the targets the director gives
    a helicopter arrow in the missions without one: no leg shows it."""
    follow = {"FollowTargetCamera": {"Target": TAIL, "PositionFolowForce": 50, "RotationFolowForce": 50}}
    return [
        obj("Arrow", dict(follow), [
            obj("Pointer", {"Arrowm": {}}, arrow_model("HudArrow", "HudArrowTip"), position=(0, -0.2, 10),
                scale=(1.4, 1.4, 1.4))]),
        obj("HeliArrow", dict(follow), active=False, children=[
            obj("Pointer", {"LookAtTargetController": {"damping": 6}}, arrow_model("HudHeliArrow", "HudHeliArrow"),
                position=(0, -1.0, 10), rotation=(28, 0, 0), scale=(0.9, 0.9, 0.9))]),
    ]


def heli_arrow(name="HeliArrow", position=(0, 4.5, 3)):
    """An arrow to put on a helicopter (its LookAtTargetController is what a helicopter
    mission's HeliArrow names)."""
    return obj(name, {"LookAtTargetController": {"damping": 6}}, arrow_model("HudHeliArrow", "HudHeliArrow"),
               position=position, scale=(1.4, 1.4, 1.4))


def chase_rig():
    return obj("TailMainCam", {"ChaseCamera": {"distance": 10, "height": 5}}, [
        obj("Rig", children=[
            obj("Camera", {"Camera": {"fieldOfView": 60, "farClip": 500}}),
        ]),
    ], tag="MainCamera", active=False)


def hud(total_levels, truck=None):
    """The root objects. total_levels: the controller's mission list, entry n for
    mission n (entry 0 is never chosen). truck: the body the controller freezes and
    releases (default: the first entry's first vehicle slot is not known here, so the
    lead passes it)."""
    if truck is None:
        raise ValueError("hud(): pass truck, the path of the body the controller freezes")
    return [gameplay(total_levels, truck), sound(), ui(), cameras(), obj("CamPos"), chase_rig(), map_shapes()] + arrows()
