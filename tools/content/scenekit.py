"""Small helpers for writing the game's scene files from Python generators.

Canvas units: the 960 x 640 reference screen, y up; a UIRect's position is the
pivot's offset from its anchor point.

Layout rules (engine/ui Canvas): every screen is laid out on a canvas of at least
720 x 440 units held sideways and 440 x 720 upright, above the banner's strip and
inside the device's safe insets; a phone's canvas is about that small, a desktop
window's larger. So: anchor to the edges and corners, keep a layout inside the least
canvas, give a portrait screen its own rect() (portrait=...) where the landscape one
does not fit, let rows of buttons wrap with flow(), give dialogs fit= so they shrink
rather than get cut off, and make on-screen controls at least 64 units (about 9 mm on
a phone) across on a touch screen: where a desktop window should keep smaller ones, give
the phone's sizes as rect(touch=...) (and portrait=... upright, which touch or not)."""
import json


def obj(name, components=None, children=None, active=True, tag=None, position=None, rotation=None, scale=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = list(position)
    if rotation is not None:
        o["rotation"] = list(rotation)
    if scale is not None:
        o["scale"] = list(scale)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def template(path, name, active=None, position=None, rotation=None, overrides=None):
    o = {"template": path, "name": name}
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = list(position)
    if rotation is not None:
        o["rotation"] = list(rotation)
    if overrides:
        o["overrides"] = overrides
    return o


def rect(anchor=(0.5, 0.5), size=(100, 100), position=(0, 0), pivot=(0.5, 0.5), anchor_max=None, portrait=None,
         show_in=None, fit=None, own_place=False, touch=None):
    """A layout rectangle. portrait: another rect() used on a portrait screen instead;
    touch: another rect() used on a touch screen held sideways (a phone: controls sized
    for a finger), where a desktop window keeps these values (an upright touch screen
    takes portrait, else touch);
    show_in: "Landscape" or "Portrait" to lay it out only there; fit: a margin, and the
    element (with all in it) shrinks where it would not fit its parent with that margin;
    own_place: a flow() on the parent leaves it where these values put it."""
    r = {"UIRect": {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
                    "pivot": list(pivot), "position": list(position), "size": list(size)}}
    if show_in:
        r["UIRect"]["showIn"] = show_in
    if fit is not None:
        r["UIRect"]["fitInParent"] = True
        r["UIRect"]["fitMargin"] = fit
    if own_place:
        r["UIRect"]["ignoreFlow"] = True
    for key, alt in (("UIPortraitRect", portrait), ("UITouchRect", touch)):
        if alt:
            r[key] = {k: v for k, v in alt["UIRect"].items()
                      if k in ("anchorMin", "anchorMax", "pivot", "position", "size")}
    return r


def flow(r, cell=(0, 0), spacing=(10, 10), columns=0, align=(0.5, 0.5), shrink=False, padding=((0, 0), (0, 0))):
    """The rectangle r placing what is under it in rows that wrap (UIFlow): hidden
    elements take no place; shrink makes a block too large for r smaller; padding is
    ((left, bottom), (right, top)) kept free inside r."""
    r = dict(r)
    r["UIFlow"] = {"cellSize": list(cell), "spacing": list(spacing), "maxColumns": columns,
                   "alignment": list(align), "shrinkToFit": shrink, "paddingMin": list(padding[0]),
                   "paddingMax": list(padding[1])}
    return r


def full(margin=0):
    """A rectangle that fills its parent."""
    return {"UIRect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                       "position": [0, 0], "size": [-2 * margin, -2 * margin]}}


def call(target, method, arg=None):
    b = {"target": target, "call": method}
    if arg is not None:
        b["arg"] = arg
    return b


def text(name, value, r, size=24, color="#ffffff", align=1, bold=False, active=True):
    c = dict(r)
    c["UIText"] = {"text": value, "fontSize": size, "color": color, "alignment": align, "bold": bold}
    return obj(name, c, active=active)


def image(name, r, color="#ffffff", children=None, active=True, extra=None, texture=None):
    c = dict(r)
    c["UIImage"] = {"color": color}
    if texture:
        c["UIImage"]["texture"] = texture
    if extra:
        c.update(extra)
    return obj(name, c, children, active=active)


def button(name, r, label, on_click, color="#2f6fd6", label_size=26, text_color="#ffffff", active=True,
           interactable=True, children=None, on_press=None, on_release=None, key=None):
    c = dict(r)
    c["UIImage"] = {"color": color}
    b = {"interactable": interactable, "onClick": on_click}
    if on_press:
        b["onPress"] = on_press
    if on_release:
        b["onRelease"] = on_release
    if key:
        b["key"] = key
    c["UIButton"] = b
    kids = []
    if label:
        kids.append(text("Label", label, full(), size=label_size, color=text_color, bold=True))
    kids += children or []
    return obj(name, c, kids, active=active)


def write(path, header, scene):
    with open(path, "w") as f:
        f.write("// " + header.replace("\n", "\n// ") + "\n")
        f.write("// Made by tools/content/" + scene.pop("_generator") + "; edit the generator, not this file.\n")
        json.dump(scene, f, indent=1)
        f.write("\n")
