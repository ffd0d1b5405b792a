#!/usr/bin/env python3
"""Builds content/scenes/menu.json, the main menu: a night clearing in the forest with an
abandoned car, the camera that circles it, and the menu's screens over it.

The scene is authored as code so that the forest and the ground round the clearing stay easy
to change; the output is an ordinary scene file. Run it after changing the layout:

    python3 scripts/make_menu.py

The camera only ever circles the origin at 10.5 m, 2.3 m up, looking across the clearing,
and the fog swallows everything 58 m from it; what the scene holds is what that circle sees.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_builder import SceneBuilder  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "content", "scenes", "menu.json")

B = SceneBuilder(digits=3)
obj, mesh, visual = B.obj, B.mesh, B.visual

NIGHT = [0.035, 0.045, 0.07]  # the fog and the sky behind it: one colour
SETTINGS = {"render": {"ambient": [0.1, 0.11, 0.16], "fogColor": NIGHT, "fogStart": 10, "fogEnd": 58,
                       "moonDirection": [0.45, -0.8, -0.55], "moonColor": [0.42, 0.5, 0.75]}}


# --- The clearing, the ground and the sky -----------------------------------------------
obj("world", components=[])
obj("menuCamera", tag="MainCamera", pos=[0, 2.3, -10.5], rot=[7, 0, 0],
    components=[{"type": "Camera", "fieldOfView": 55, "farClip": 120, "clearFlags": "color",
                 "clearColor": NIGHT + [1]},
                {"type": "ResolutionScaler", "Scale": 2}, {"type": "CameraRotate"}])
obj("moonLight", parent="world", rot=[48, -35, 0],
    components=[{"type": "Light", "kind": "directional", "color": [0.42, 0.5, 0.75, 1], "intensity": 1.0}])

# A disc of bare earth 14 m across (a 16-sided cylinder whose top stands 3 cm above the grass).
# It comes before the ground so that it hides the grass it lies on rather than covering it.
obj("clearing", parent="world", pos=[0, -0.47, 0], scale=[14, 1, 14],
    components=[mesh("cylinder", "dirt")])

# The grass, 160 m square.
obj("ground", parent="world", pos=[0, 0, 0], scale=[160, 1, 160], components=[mesh("plane", "grass")])
obj("moon", parent="world", pos=[29.5, 13, 5.2], scale=[5, 5, 5], components=[mesh("sphere", "lampGlow")])


# --- Props: the car, the lantern, stones, a log and stumps -----------------------------------
obj("car", parent="world", pos=[0.4, 0, 0.6], rot=[0, 28, 0], components=[])
CAR_PARTS = [  # id, primitive, material, position, rotation, scale (in the car's space)
    ("carBody", "box", "carBody", [0, 0.75, 0], [0, 0, -3.5], [1.9, 0.7, 4.3]),
    ("carCabin", "box", "carBody", [0, 1.38, -0.35], [0, 0, -3.5], [1.7, 0.62, 2.1]),
    ("carGlassF", "box", "glass", [0, 1.38, 0.72], [-18, 0, -3.5], [1.55, 0.5, 0.05]),
    ("carGlassS", "box", "glass", [0.0, 1.4, -0.35], [0, 0, -3.5], [1.72, 0.42, 1.7]),
    ("carBonnet", "box", "carBody", [0, 1.45, 1.45], [-52, 0, -3.5], [1.8, 0.06, 1.3]),
    ("carEngine", "box", "rust", [0, 1.0, 1.55], [0, 0, 0], [1.3, 0.35, 0.9]),
    ("carBumper", "box", "rust", [0, 0.45, 2.2], [0, 0, -3.5], [1.95, 0.22, 0.18]),
    ("carBumperB", "box", "rust", [0, 0.45, -2.2], [0, 0, -3.5], [1.95, 0.22, 0.18]),
    ("carLampL", "box", "lampGlow", [0.65, 0.8, 2.16], None, [0.35, 0.18, 0.06]),
    ("carLampR", "box", "black", [-0.65, 0.76, 2.16], None, [0.35, 0.18, 0.06]),  # broken
    ("carWheel0", "cylinder", "tyre", [0.95, 0.4, 1.35], [0, 0, 90], [0.8, 0.3, 0.8]),
    ("carWheel1", "cylinder", "tyre", [-0.95, 0.27, 1.35], [0, 0, 90], [0.55, 0.3, 0.55]),  # flat
    ("carWheel2", "cylinder", "tyre", [0.95, 0.4, -1.35], [0, 0, 90], [0.8, 0.3, 0.8]),
    ("carWheel3", "cylinder", "tyre", [-0.95, 0.4, -1.35], [0, 0, 90], [0.8, 0.3, 0.8]),
]
for pid, kind, material, pos, rot, scale in CAR_PARTS:
    visual(pid, "car", kind, material, pos=pos, rot=rot, scale=scale)
obj("carLampGlow", parent="car", pos=[0.65, 0.9, 3.0],
    components=[{"type": "Light", "kind": "point", "color": [1.0, 0.78, 0.45, 1], "intensity": 1.6, "range": 9}])

visual("lantern", "world", "cylinder", "lampGlow", pos=[-2.4, 0.18, -1.6], scale=[0.22, 0.36, 0.22])
obj("lanternLight", parent="world", pos=[-2.4, 0.6, -1.6],
    components=[{"type": "Light", "kind": "point", "color": [1.0, 0.55, 0.25, 1], "intensity": 1.3, "range": 6}])
# A cold glow deep in the trees behind the car.
obj("woodsGlow", parent="world", pos=[9, 3, 14],
    components=[{"type": "Light", "kind": "point", "color": [0.4, 0.55, 0.9, 1], "intensity": 0.9, "range": 14}])

STONES = [  # position, heading, size
    ([-1.755, 0.113, 3.508], 26.08, [0.876, 0.375, 0.625]),
    ([-4.409, 0.059, -1.011], 182.68, [0.461, 0.197, 0.329]),
    ([4.584, 0.06, 1.1], 32.66, [0.469, 0.201, 0.335]),
    ([-5.173, 0.065, 2.656], 80.37, [0.507, 0.217, 0.362]),
    ([-4.284, 0.106, -4.417], 142.8, [0.824, 0.353, 0.589]),
    ([3.59, 0.131, -0.54], 104.26, [1.021, 0.438, 0.729]),
    ([2.361, 0.082, 3.015], 293.81, [0.636, 0.273, 0.454]),
    ([2.162, 0.112, 4.65], 134.06, [0.867, 0.372, 0.619]),
    ([-3.512, 0.059, -1.086], 74.15, [0.462, 0.198, 0.33]),
]
for k, (pos, heading, size) in enumerate(STONES):
    visual(f"stone{k}", "world", "sphere", "stone", pos=pos, rot=[0, heading, 0], scale=size)
visual("log", "world", "cylinder", "bark", pos=[3.6, 0.3, -2.8], rot=[0, 35, 88], scale=[0.6, 3.2, 0.6])
for k, (x, z) in enumerate([(-5.2, 3.4), (5.8, 2.6), (-3.9, -5.6)]):
    visual(f"stump{k}", "world", "cylinder", "bark", pos=[x, 0.25, z], scale=[0.7, 0.5, 0.7])


# --- The forest: a ring of pines round the clearing, two dead trees at its edge ---------------
# The ring is 14-50 m from the centre. It holds only pines that the circling camera sees more
# than a sliver of: one standing behind nearer ones, or so far off that the fog has nearly
# swallowed it, costs as much to draw as the rest but shows only through gaps, a few pixels
# barely lighter than the fog. (Such trees were found by drawing each pine in a flat colour of
# its own with the fog off, at 72 points of the circle, and weighing its pixels by how much of
# it the fog leaves; the least seen were left out, a few at a time, and the rest drawn again.)
# A pine: a trunk and three cones of crown, heading and lean (degrees) and size its own. The
# trunk is an open tube: its foot stands in the ground and its top inside the lowest cone, so
# neither end could ever be seen.
CROWN = [("a", 3.0, [2.6, 2.8, 2.6]), ("b", 4.4, [2.0, 2.4, 2.0]), ("c", 5.7, [1.3, 2.0, 1.3])]


def pine(k, x, z, heading, lean, size):
    tid = f"tree{k}"
    obj(tid, parent="world", pos=[x, 0, z], rot=[0, heading, lean], scale=[size] * 3, components=[])
    visual(tid + "t", tid, "tube", "bark", pos=[0, 1.6, 0], scale=[0.32, 3.2, 0.32])
    for part, y, scale in CROWN:
        visual(tid + part, tid, "cone", "leaves", pos=[0, y, 0], scale=scale)


FOREST = [  # x, z, heading, lean, size
    (14.985, 0.595, 210.8, -0.28, 1.007),
    (15.69, 4.344, 87.87, 0.45, 1.199),
    (13.346, 9.81, 103.66, 2.88, 1.215),
    (9.78, 11.325, 54.71, -0.07, 1.229),
    (6.393, 14.491, 206.29, 2.25, 1.232),
    (0.652, 15.92, 208.76, -0.26, 1.147),
    (-6.373, 15.551, 239.09, -2.64, 1.087),
    (-9.822, 12.331, 295.89, -1.29, 1.347),
    (-12.577, 9.63, 166.21, -1.99, 0.861),
    (-12.633, 5.317, 46.56, -1.51, 1.234),
    (-16.545, 0.397, 161.71, 0.3, 0.89),
    (-15.085, -6.351, 100.23, -0.51, 1.282),
    (-13.722, -9.333, 54.33, -1.94, 1.329),
    (-9.083, -11.067, 212.08, -1.42, 1.092),
    (-6.147, -13.646, 203.88, 2.72, 1.035),
    (0.641, -15.291, 243.43, -2.68, 1.159),
    (6.35, -14.936, 287.23, -0.65, 1.287),
    (7.897, -11.393, 22.41, -2.6, 1.167),
    (10.829, -8.98, 18.93, -3.0, 1.02),
    (12.81, -5.278, 9.18, 2.25, 1.032),
    (18.037, 0.302, 125.06, -0.82, 1.093),
    (22.671, 3.522, 167.76, -0.1, 1.508),
    (16.591, 6.21, 95.31, 1.97, 1.144),
    (14.367, 9.386, 190.17, -2.12, 1.485),
    (11.421, 12.847, 352.26, 2.18, 1.248),
    (8.941, 16.569, 60.14, 1.63, 1.157),
    (6.836, 21.387, 80.3, 1.87, 1.137),
    (0.772, 22.955, 294.6, 1.44, 1.403),
    (-1.333, 20.58, 10.43, -2.83, 1.151),
    (-5.232, 18.072, 344.35, -0.32, 1.34),
    (-13.26, 19.904, 131.27, -1.68, 1.487),
    (-11.74, 14.138, 224.66, 2.4, 1.066),
    (-17.045, 11.129, 287.87, -2.49, 1.318),
    (-21.566, 9.0, 270.05, -0.13, 1.39),
    (-21.787, 5.716, 288.3, 2.83, 1.138),
    (-19.807, 0.302, 260.93, -1.98, 1.482),
    (-17.842, -2.784, 290.34, -2.12, 1.459),
    (-21.31, -10.738, 126.15, 0.29, 1.32),
    (-14.357, -9.288, 233.88, 0.16, 1.496),
    (-12.434, -15.712, 297.42, -1.73, 1.44),
    (-10.119, -16.141, 211.12, -1.44, 1.087),
    (-5.739, -16.974, 127.36, -0.25, 1.462),
    (-2.155, -23.23, 330.38, 0.01, 1.188),
    (2.256, -20.541, 158.44, -1.9, 0.962),
    (5.402, -21.939, 170.46, 1.35, 1.049),
    (9.779, -16.618, 199.96, 1.71, 1.242),
    (13.079, -16.33, 99.69, 1.63, 1.091),
    (16.948, -12.284, 328.5, -0.34, 1.378),
    (18.898, -8.043, 249.38, -0.29, 1.239),
    (19.922, -4.133, 251.72, 2.26, 1.479),
    (26.564, 1.293, 339.58, 2.04, 1.401),
    (29.605, 8.105, 322.93, -2.07, 1.54),
    (17.438, 18.762, 185.62, -0.97, 1.322),
    (16.706, 21.447, 7.01, 0.32, 1.502),
    (11.119, 21.473, 224.61, 0.07, 1.26),
    (4.436, 23.989, 97.36, -2.22, 1.537),
    (-9.285, 26.684, 337.81, 0.81, 1.099),
    (-12.004, 21.744, 23.98, 2.18, 1.585),
    (-15.987, 22.242, 333.6, -1.39, 1.397),
    (-19.836, 21.523, 39.4, -2.03, 1.202),
    (-20.267, 16.314, 109.8, 1.56, 1.247),
    (-22.758, 8.091, 198.38, -1.86, 1.509),
    (-32.346, 0.018, 182.41, 1.13, 1.298),
    (-26.824, -5.721, 254.42, 0.82, 1.57),
    (-26.218, -8.216, 46.73, -2.58, 1.088),
    (-18.165, -18.004, 94.77, 2.77, 1.33),
    (-11.237, -21.219, 170.87, 0.02, 1.291),
    (0.276, -29.291, 236.72, 1.3, 1.519),
    (14.617, -27.721, 50.15, 0.14, 1.558),
    (22.72, -20.838, 82.78, -2.81, 1.484),
    (27.154, -13.359, 176.15, -2.98, 1.476),
    (37.274, 0.855, 351.26, -0.04, 1.659),
    (-33.158, 10.511, 45.83, -0.17, 1.786),
    (-37.105, -4.06, 178.95, -1.68, 1.772),
]
for k, tree in enumerate(FOREST):
    pine(k, *tree)


def dead_tree(k, x, z, heading):
    tid = f"dead{k}"
    obj(tid, parent="world", pos=[x, 0, z], rot=[0, heading, 4], components=[])
    visual(tid + "t", tid, "cylinder", "bark", pos=[0, 2.2, 0], scale=[0.35, 4.4, 0.35])
    visual(tid + "b1", tid, "cylinder", "bark", pos=[0.6, 3.2, 0], rot=[0, 0, -50], scale=[0.14, 1.6, 0.14])
    visual(tid + "b2", tid, "cylinder", "bark", pos=[-0.5, 3.8, 0.1], rot=[10, 0, 45], scale=[0.12, 1.3, 0.12])


dead_tree(0, -8.2, -1.0, 20)
dead_tree(1, 8.4, -4.4, 200)


# --- The menu's screens and what wires them -------------------------------------------------
WHITE = [0.92, 0.93, 0.95, 1]
AMBER = [1, 0.85, 0.55, 1]
BLOOD = [0.78, 0.12, 0.1, 1]
RED_BUTTON = [0.45, 0.09, 0.08, 0.95]  # the button a screen leads with
DARK_BUTTON = [0.1, 0.11, 0.14, 0.88]
PANEL = [0.06, 0.065, 0.08, 0.94]


def rect(size, anchor=(0.5, 0.5), pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor), "sizeDelta": list(size)}
    if pivot:
        r["pivot"] = pivot
    return r


def fill():
    """A rectangle that fills its parent."""
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def text(words, size, align="middleCenter", color=WHITE, **extra):
    return {"type": "Text", "text": words, "fontSize": size, "alignment": align, "color": color, **extra}


def image(color, sprite=None, taps=False):
    img = {"type": "Image", "color": color}
    if sprite:
        img["sprite"] = "asset:sprite/" + sprite
    if taps:
        img["raycastTarget"] = True
    return img


def click(*handlers):
    return {"type": "Button", "onClick": list(handlers)}


def pos(x, y):
    return [x, y, 0]


def button(bid, parent, at, size, color, handler, label=None, font=48, anchor=(0.5, 0.5), active=None):
    """A button on the button sprite; label, (id, words), is its text filling it."""
    obj(bid, parent=parent, pos=pos(*at), active=active,
        components=[rect(size, anchor), image(color, "button", True), click(handler)])
    if label:
        lid, words = label
        obj(lid, parent=bid, components=[fill(), text(words, font)])


def label(lid, parent, at, size, words, font, align="middleCenter", color=WHITE, anchor=(0.5, 0.5), pivot=None,
          **extra):
    obj(lid, parent=parent, pos=pos(*at) if at else None,
        components=[rect(size, anchor, pivot), text(words, font, align, color, **extra)])


def screen(sid, parent, shade, group=None, **extra):
    """A screen over the whole canvas, shaded, that takes the taps under it."""
    comps = [fill(), image(shade, taps=True)]
    if group:
        comps.append({"type": "FocusGroup", **group})
    obj(sid, parent=parent, active=False, components=comps, **extra)


obj('canvas',
    components=[{"type": "Canvas"}, {"type": "ScreenLayer", "layer": "menu"}, {"type": "FocusGroup", "first": "#startButton"}])
obj('vignette', parent='canvas', components=[fill(), image([0, 0, 0, 0.0])])
label('title', 'canvas', (110, -130), [1100, 120], "NIGHTWAIL", 150, "middleLeft", BLOOD, anchor=(0, 1), pivot=[0, 1],
      bold=True)
button('startButton', 'canvas', (400, 40), [560, 112], RED_BUTTON, "#menu:menu.StartPlay", ('startText', "Start game"),
       anchor=(0, 0.5))
button('settingButton', 'canvas', (400, -100), [560, 112], DARK_BUTTON, "#menu:menuSettings.open",
       ('settingText', "Settings"), anchor=(0, 0.5))
button('exitButton', 'canvas', (400, -240), [560, 112], DARK_BUTTON, "#menu:menu.exit", ('exitText', "Exit"),
       anchor=(0, 0.5))

# The chapter panel: chapter two's button shows only once chapter one has been finished.
screen('chapters', 'canvas', [0, 0, 0, 0.45], {"cancel": "#chapterBack:Button"})
obj('chapterBox', parent='chapters', components=[rect([1000, 560]), image(PANEL, "panel")])
button('chapter1', 'chapterBox', (-210, 50), [330, 300], RED_BUTTON, "#menu:menu.play", ('chapter1Text', "1"), font=150)
obj('chapter2Locked', parent='chapterBox', pos=pos(210, 50), comment="Stands in the chapter-two button's place until chapter one has been finished (EndLVL shows one or the other); it takes no taps",
    components=[rect([330, 300]), image([0.3, 0.31, 0.35, 0.7], "button")])
label('chapter2LockedText', 'chapter2Locked', (0, 30), [330, 200], "2", 150, color=[0.45, 0.46, 0.5, 1])
obj('chapter2LockedIcon', parent='chapter2Locked', pos=pos(0, -95),
    components=[rect([80, 80]), image([0.62, 0.64, 0.7, 0.95], "padlock")])
button('chapter2', 'chapterBox', (210, 50), [330, 300], RED_BUTTON, "#menu:menu.play2", ('chapter2Text', "2"), font=150,
       active=False)
button('chapterBack', 'chapterBox', (0, -200), [200, 100], DARK_BUTTON, "#menu:menu.Back", ('chapterBackText', "←"),
       font=64)

# The settings panel.
screen('settingsPanel', 'canvas', [0, 0, 0, 0.55], {"cancel": "#settingsBack:Button"})
obj('settingsBox', parent='settingsPanel', pos=pos(0, -80), components=[rect([1200, 700]), image(PANEL, "panel")])
label('settingsTitle', 'settingsBox', (0, -65), [1100, 130], "Settings", 72, anchor=(0.5, 1), bold=True)
label('speedCaption', 'settingsBox', (-230, 175), [620, 80], "View speed", 46, "middleLeft")
label('speedNumber', 'settingsBox', (390, 175), [340, 80], "5", 52, "middleRight", AMBER, bold=True, wrap=False)
obj('speedSlider', parent='settingsBox', pos=pos(0, 95),
    components=[rect([1000, 70]), {"type": "Slider", "minValue": 0.1, "maxValue": 10, "value": 5, "wholeNumbers": True}])
label('captionsCaption', 'settingsBox', (-230, -20), [620, 80], "Captions", 46, "middleLeft")
button('captionsSwitch', 'settingsBox', (350, -20), [300, 100], DARK_BUTTON, "#menu:menuSettings.switchCaptions",
       ('captionsState', "Off"), font=44)
label('vsyncCaption', 'settingsBox', (-230, -140), [620, 80], "Vsync", 46, "middleLeft")
button('vsyncSwitch', 'settingsBox', (350, -140), [300, 100], DARK_BUTTON, "#menu:menuSettings.switchVsync",
       ('vsyncState', "On"), font=44)
button('settingsBack', 'settingsBox', (0, -270), [520, 100], RED_BUTTON, "#menu:menuSettings.back",
       ('settingsBackText', "Back"), font=46)

# The exit question.
screen('yesNo', 'canvas', [0, 0, 0, 0.55], {"first": "#noButton", "cancel": "#noButton:Button"})
obj('yesNoBox', parent='yesNo', components=[rect([1100, 480]), image(PANEL, "panel")])
label('question', 'yesNoBox', None, [1000, 140], "Do you want to log out?", 56, anchor=(0.5, 0.72))
button('yesButton', 'yesNoBox', (-220, -90), [360, 112], RED_BUTTON, "#menu:menu.yes", ('yesText', "Yes"))
button('noButton', 'yesNoBox', (220, -90), [360, 112], DARK_BUTTON, "#menu:menu.no", ('noText', "No"))

# The intro shown when the game starts at the menu, and the loading screen.
obj('intro', parent='canvas', comment="Shown when the game starts at the menu (not when a player comes back to it); a tap anywhere on it, Return, \"e\" or \"escape\" dismisses it",
    components=[fill(), image([0.01, 0.01, 0.015, 1], taps=True), click("#menu:startScreen.skip"),
                {"type": "FocusGroup", "first": "#introButton"}])
label('introTitle', 'intro', (0, 90), [1600, 260], "NIGHTWAIL", 190, color=BLOOD, bold=True)
obj('introMoon', parent='intro', pos=pos(0, -150), components=[rect([120, 120]), image([0.42, 0.5, 0.75, 0.55], "circle")])
obj('introButton', parent='intro', pos=pos(0, -330),
    components=[rect([150, 150]), image([0.92, 0.93, 0.95, 0.85], "hand", True), click("#menu:startScreen.skip")])
screen('loadscreen', 'canvas', [0.015, 0.015, 0.02, 1])
label('loadingText', 'loadscreen', (0, 50), [900, 110], "Loading", 64)
label('loadNumber', 'loadscreen', (0, -50), [400, 90], "0%", 56, color=AMBER)
obj('loadRing', parent='loadscreen', pos=pos(-120, 120),
    components=[rect([110, 110], anchor=(1, 0)), image([0.9, 0.9, 0.95, 0.8], "ring")])

obj('menu',
    components=[{"type": "menu", "startgame": "#startText", "setting": "#settingText", "Exit": "#exitText", "loading": "#loadingText", "numberload": "#loadNumber", "yes_no": "#yesNo", "tochno": "#question", "yest": "#yesText", "not": "#noText", "StartLVL": "#chapters", "loadscene1": "#loadscreen"}, {"type": "EndLVL", "lvl2": "#chapter2", "lvl2Locked": "#chapter2Locked"}, {"type": "menuSettings", "SettingsPanel": "#settingsPanel", "sliderSens": "#speedSlider", "number": "#speedNumber", "Senss": "sens", "captionsValue": "#captionsState", "vsyncValue": "#vsyncState", "title": "#settingsTitle", "SpeedSens": "#speedCaption", "captionsLabel": "#captionsCaption", "vsyncLabel": "#vsyncCaption", "Back": "#settingsBackText"}, {"type": "startScreen", "startscreen": "#intro", "firstVisitOnly": True}])

scene = {"settings": SETTINGS, "objects": B.objects}
with open(OUT, "w", encoding="utf-8") as f:
    # One object a line, as the file has always been laid out.
    f.write('{\n"settings": ' + json.dumps(SETTINGS, ensure_ascii=False) + ',\n"objects": [\n')
    f.write(",\n".join("  " + json.dumps(o, ensure_ascii=False) for o in B.objects))
    f.write("\n]\n}\n")
print(f"wrote {OUT}: {len(B.objects)} objects, {len(FOREST)} pines")
