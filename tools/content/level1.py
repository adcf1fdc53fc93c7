#!/usr/bin/env python3
"""Writes the gameplay scene content/scenes/Level1.json: the world, the HUD and
gameplay object, and the eleven mission groups, with the templates they use."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import level_hud  # noqa: E402
import level_missions  # noqa: E402
import level_vehicles  # noqa: E402
try:
    import level_world  # noqa: E402
except ImportError:  # the world is still being made: a flat stand-in
    level_world = None
from scenekit import obj, write  # noqa: E402

CONTENT = os.path.join(os.path.dirname(__file__), "..", "..", "content")


def write_template(rel, o):
    path = os.path.join(CONTENT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("// Made by tools/content/level_missions.py through level1.py; edit the generator, not this file.\n")
        json.dump(o, f, indent=1)
        f.write("\n")


def resolver():
    def resolve(token, n, group):
        if token == "@GP_BUTTONS":
            return list(level_hud.GP_BUTTONS)
        if token == "@SHIP_BUTTONS":
            return list(level_hud.SHIP_BUTTONS)
        if token == "@RESET_BUTTON":
            return level_hud.RESET_BUTTON
        if token == "@ARROW":
            return level_hud.ARROW
        if token == "@HELI_ARROW":
            return level_hud.HELI_ARROW
        if token == "@SHIP_CAMERA":
            return "Vehicles/Slot5/" + level_vehicles.SHIP_CAMERA
        if token == "@HELI_DATA":
            return "Helicopter/" + level_vehicles.HELI_DATA if level_vehicles.HELI_DATA != "." else "Helicopter"
        if token == "@HELI_MODAL":
            return "Helicopter/" + level_vehicles.HELI_MODAL
        if token == "@HELI_FIRST":
            return "Helicopter/" + level_vehicles.HELI_FIRST
        if token == "@HELI_SPAWN":
            # The helicopter's own body: the hand-over after a landing leaves it where it is.
            return "Helicopter/" + level_vehicles.HELI_MODAL
        raise KeyError(token)
    return resolve


def materials(*lists):
    seen, out = set(), []
    for lst in lists:
        for m in lst:
            if m["name"] in seen:
                continue
            seen.add(m["name"])
            out.append(m)
    return out


def main():
    for rel, o in level_missions.zone_templates().items():
        write_template(rel, o)
    level_vehicles.write_templates(CONTENT)

    # The controller picks entry n for mission n; entry 0 is never chosen.
    mission_paths = ["/Levels/NoMission"] + [f"/Levels/Mission{n}" for n in range(1, 12)]
    hud = level_hud.hud(mission_paths, truck="/Levels/Mission1/Vehicles/Slot2")
    for o in hud:
        if o["name"] == "GamePlay":
            # Day light moves once the player starts; one of the world's prop sets per play.
            o["components"]["Gameplay_Script_Handler"].update({
                "skyboxrotation": True, "lts": "/World/DayLight",
                "LevelProps": ["/World/Props/Set0", "/World/Props/Set1", "/World/Props/Set2"]})
    levels = level_missions.groups(level_vehicles.vehicle, level_vehicles.prop, resolver(),
                                   level_vehicles.jetski_water)
    # Entry 0 of the controller's list: a number 0 activates this empty group, so the
    # scene runs with no mission, as for any number without one.
    levels["children"].insert(0, obj("NoMission", active=False))
    # In the helicopter legs the chase rig (and the arrows riding it) is hidden: the
    # helicopter brings its own arrow, which the director turns to the open zone.
    for g in levels["children"]:
        if "components" not in g:
            continue
        f = g["components"]["LevelsArchitecture"]
        if "HelicopterData" in f:
            g["children"].append(obj("HeliArrowRig", {"FollowTargetCamera": {
                "Target": "../" + f["HeliModal"], "PositionFolowForce": 50, "RotationFolowForce": 50}},
                [level_hud.heli_arrow("Pointer", position=(0, 6, 0))]))
            f["HeliArrow"] = "HeliArrowRig/Pointer"
    if level_world is None:
        print("level1.py: no level_world.py yet, writing a flat stand-in world", file=sys.stderr)
        world = [obj("World", children=[
            obj("Ground", {"BoxCollider": {"size": [1, 1, 1]},
                           "MeshRenderer": {"mesh": "box", "materials": ["StandInGround"]}},
                tag="Terren", position=(0, -0.5, 0), scale=(1400, 1, 1400)),
            obj("Sun", {"Light": {"intensity": 1.1}}, rotation=(50, -30, 0))])]
        world_materials = [{"name": "StandInGround", "color": "#6f8f4a"}]
    else:
        w = level_world.world()
        world = [w] if isinstance(w, dict) else list(w)
        world_materials = level_world.WORLD_MATERIALS
    scene = {
        "_generator": "level1.py",
        "assets": {"materials": materials(world_materials, level_vehicles.VEHICLE_MATERIALS,
                                          level_hud.HUD_MATERIALS, level_missions.MATERIALS)},
        "objects": world + hud + [levels, level_vehicles.skid_marks()],
    }
    write(os.path.join(CONTENT, "scenes", "Level1.json"),
          "The gameplay scene: the world, the HUD and gameplay object, and the eleven missions.", scene)


if __name__ == "__main__":
    main()
