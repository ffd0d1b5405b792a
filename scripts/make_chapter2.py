#!/usr/bin/env python3
"""Builds content/scenes/chapter2.json, the river farm of chapter two.

An old farm on the south bank of a river whose drawbridge is raised. The way across: the
crank lies by the tractor in the east field; fitted to the well it winds up the bucket with
the pruning shears; the shears cut the rope on the old oak, and the sack with the shed key
drops; the key opens the padlocked shed (the shovel is inside); the shovel digs away the
mound that has buried the root cellar (the fuel canister is inside); the canister fuels the
generator by the bridge, and its lever lowers the bridge. The level is authored as code so
that its trees, fences and walls stay easy to move; the output is an ordinary scene file:

    python3 scripts/make_chapter2.py
"""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_builder import SCALED_HAND, SMALL_HAND, SceneBuilder  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "content", "scenes", "chapter2.json")

B = SceneBuilder(digits=4)
objects = B.objects
obj, mesh, box_collider, solid_box, visual = B.obj, B.mesh, B.box_collider, B.solid_box, B.visual
point_light, waypoint, ui_rect = B.point_light, B.waypoint, B.ui_rect
ui_image, ui_text = B.ui_image, B.ui_text
breakable_crate, hiding_place, flies = B.breakable_crate, B.hiding_place, B.flies


def crate(id, pos, size=0.8, material="wood", rot=None):
    return B.crate(id, pos, size, material, rot, parent="world")


# --- Ground, river, bounds --------------------------------------------------------------
# The farm is the south bank, x and z from -50 to 50; the river runs west to east at z 26 to
# 36, the far bank beyond it is scenery.
HALF = 50.0
BANK = 26.0
RIVER_W = 10.0
obj("world", name="World")
south_d = BANK + HALF + 10
north_d = 30
# The banks only collide; their tops are drawn as tiles (SceneBuilder.tiles), each lit by the
# lamps that reach it, the faces over the river as boxes as the banks were.
TILE = 15
W = HALF + 10
for gid, (z0, z1, side) in {"ground": (BANK - south_d, BANK, "n"),
                            "farBank": (BANK + RIVER_W, BANK + RIVER_W + north_d, "s")}.items():
    obj(gid, parent="world", pos=[0, -0.5, (z0 + z1) / 2], scale=[W * 2, 1, z1 - z0], components=[box_collider()])
    B.tiles(gid, "world", (-W, W, z0, z1), 0, "grass", TILE, sides=side)
obj("riverBed", parent="world", pos=[0, -2.5, BANK + RIVER_W / 2], scale=[W * 2, 1, RIVER_W],
    components=[box_collider()])
B.tiles("riverBed", "world", (-W, W, BANK, BANK + RIVER_W), -2, "dirt", TILE, sides="")
obj("riverWater", parent="world", pos=[0, -1.1, BANK + RIVER_W / 2], scale=[HALF * 2 + 20, 0.05, RIVER_W],
    components=[mesh("box", "water")])
# The dirt road from the south gate up to the bridge, and on across the far bank.
B.tiles("road", "world", (-2.25, 2.25, -HALF, BANK), 0.03, "dirt", TILE, depth=0.03, flat=False)
# Outside the gate the road runs on south through the fields the bus comes by: scenery only.
OUTSIDE = 60
B.tiles("fieldsSouth", "world", (-W, W, -HALF - 10 - OUTSIDE, -HALF - 10), 0, "grass", TILE, sides="")
B.tiles("roadSouth", "world", (-2.25, 2.25, -HALF - OUTSIDE - 10, -HALF + 10), 0.03, "dirt", TILE, depth=0.03,
        flat=False)
obj("roadFar", parent="world", pos=[0, 0.015, BANK + RIVER_W + 8], scale=[4.5, 0.03, 16],
    components=[mesh("box", "dirt")])
# Invisible walls: the three fenced sides and the river bank.
for i, (x, z, sx, sz) in enumerate([(HALF, 0, 1, HALF * 2), (-HALF, 0, 1, HALF * 2),
                                    (0, -HALF, HALF * 2, 1), (0, BANK - 0.4, HALF * 2, 0.6)]):
    obj(f"bound{i}", parent="world", pos=[x, 3, z], scale=[sx, 6, sz], components=[box_collider()])
# A rickety fence along the three land sides; the bay across the road is the open gate.
GATE_BAY = 12
for side, (x0, z0, dx, dz, n) in enumerate([(-HALF + 0.6, -HALF + 0.6, 1, 0, 25), (-HALF + 0.6, -HALF + 0.6, 0, 1, 19),
                                            (HALF - 0.6, -HALF + 0.6, 0, 1, 19)]):
    for k in range(n):
        x, z = x0 + dx * k * 4, z0 + dz * k * 4
        obj(f"fencePost{side}_{k}", parent="world", pos=[x, 0.7, z], scale=[0.15, 1.4, 0.15],
            components=[mesh("box", "darkPlanks")])
        if k + 1 < n and not (side == 0 and k == GATE_BAY):
            for h, y in enumerate((0.5, 1.1)):
                obj(f"fenceRail{side}_{k}_{h}", parent="world", pos=[x + dx * 2, y, z + dz * 2],
                    rot=[0, 90 if dz else 0, (k * 7 + h * 5) % 9 - 4], scale=[4, 0.1, 0.05],
                    components=[mesh("box", "planks")])

# Notice zones along the inner faces of the three fenced sides and along the river bank:
# "I don't need to go there." while the player is at the edge.
EDGE = 3.0
for k, (x, z, sx, sz) in enumerate([(HALF - 0.5 - EDGE / 2, 0, EDGE, HALF * 2), (-HALF + 0.5 + EDGE / 2, 0, EDGE, HALF * 2),
                                    (0, -HALF + 0.5 + EDGE / 2, HALF * 2, EDGE)]):
    B.notice_zone(f"edge{k}", x, z, sx, sz, "#screens/zoneHint:Text")
B.notice_zone("riverEdge", 0, BANK - 0.7 - EDGE / 2, HALF * 2, EDGE, "#screens/zoneHint:Text")

# --- Sky light ------------------------------------------------------------------------
obj("moon", pos=[0, 40, 0], rot=[45, 150, 0],
    components=[{"type": "Light", "kind": "directional", "color": [0.5, 0.58, 0.85], "intensity": 0.3}])

DOOR_SCALE = 1.6  # the door prefabs at 1.6 times their size: 4 m of headroom for the 3 m player
DOOR_GAP = 1.6 * DOOR_SCALE


def walls(id, cx, cz, w, d, h, material, roof, door_side=None, gap=DOOR_GAP):
    """A room: floor, four walls (door_side "E" or "W" has a doorway of width gap centred on
    it) and a roof."""
    obj(id, parent="world", pos=[cx, 0, cz])
    t = 0.25
    solid_box(id + "_floor", [0, 0.05, 0], [w, 0.1, d], "planks", parent=id)
    solid_box(id + "_wallN", [0, h / 2, d / 2], [w, h, t], material, parent=id)
    solid_box(id + "_wallS", [0, h / 2, -d / 2], [w, h, t], material, parent=id)
    for side, x in (("E", w / 2), ("W", -w / 2)):
        if side != door_side:
            solid_box(f"{id}_wall{side}", [x, h / 2, 0], [t, h, d], material, parent=id)
            continue
        seg = (d - gap) / 2
        solid_box(f"{id}_wall{side}1", [x, h / 2, (gap + seg) / 2], [t, h, seg], material, parent=id)
        solid_box(f"{id}_wall{side}2", [x, h / 2, -(gap + seg) / 2], [t, h, seg], material, parent=id)
        solid_box(f"{id}_lintel{side}", [x, h - 0.35, 0], [t, 0.7, gap], material, parent=id)
    solid_box(id + "_roof", [0, h + 0.15, 0], [w + 0.8, 0.3, d + 0.8], roof, parent=id)


# --- The farmhouse (shut, boarded windows) and its yard ------------------------------------
walls("farmhouse", 24, -34, 11, 8, 5.2, "darkPlanks", "roof")
obj("farmhouseChimney", parent="world", pos=[27, 6.2, -35], scale=[0.9, 2.4, 0.9],
    components=[mesh("box", "bricks"), box_collider()])
for k, (x, z, yaw) in enumerate([(18.35, -35.5, 90), (18.35, -32.5, 90), (21.5, -29.85, 0), (26.5, -29.85, 0)]):
    visual(f"farmWindow{k}", None, "box", "black", pos=(x, 2.6, z), rot=[0, yaw, 0], scale=(1.2, 1.1, 0.05))
    for b, roll in enumerate((18, -14)):
        visual(f"farmWindowBoard{k}_{b}", None, "box", "planks", pos=(x, 2.6 + b * 0.2 - 0.1, z),
               rot=[0, yaw, roll], scale=(1.5, 0.16, 0.08))
solid_box("farmPorch", [24, 0.1, -29.2], [4, 0.2, 1.6], "planks", parent="world")
point_light("farmLamp", [24, 3.6, -29.7], [1.0, 0.7, 0.4], 1.5, 11)

# --- The padlocked shed on the west side -------------------------------------------------
SHED_X, SHED_Z, SHED_W, SHED_D = -29, -20, 7, 6
walls("shed", SHED_X, SHED_Z, SHED_W, SHED_D, 4.8, "planks", "rust", door_side="E")
DOOR_X = SHED_X + SHED_W / 2
# Yaw 90: the door's back (-Z), where its leaf swings, faces into the shed (-X). The door
# and its padlock are the common ones, written out here with the chapter's own components
# (openDoor2, zamok2) in place of theirs: openDoor2 swings to its closed yaw minus Gradus,
# so a Gradus of -90 opens the leaf inward as openDoor would, and both poses stay inside
# 0..360.
B.prefab_objects("shedDoor", "door", pos=[DOOR_X, 0, SHED_Z], rot=[0, 90, 0], scale=[DOOR_SCALE] * 3,
                 types={"pivot": {"openDoor": "openDoor2"}},
                 overrides={"pivot": {"openDoor2": {"DoorOpen": "#shedDoorBtn:Image", "e": "#shedDoorHint:Text",
                                                    "zamokdoorOn": True, "zamok": "#shedPadlock", "Gradus": -90}},
                            "leaf": {"MeshRenderer": {"material": "asset:material/planks"}}})
# On the door's front (outside), in front of its handle.
B.prefab_objects("shedPadlock", "door_padlock", pos=[DOOR_X + 0.26, 1.76, SHED_Z - 0.77], rot=[0, 90, 0],
                 types={"padlock": {"zamok": "zamok2"}}, overrides={
                     "padlock": {"zamok2": {"key": "#key2"}},
                     "case": {"MeshRenderer": {"material": "asset:material/rust"}}})
point_light("shedLamp", [DOOR_X + 0.5, 4.0, SHED_Z - 1.6], [0.6, 0.72, 1.0], 1.2, 8)
waypoint("shedFront", DOOR_X + 1.9, SHED_Z - 0.5)  # beside the padlock, by the handle
waypoint("shedInside", DOOR_X - 1.6, SHED_Z)
solid_box("shedBench", [SHED_X - 1.5, 0.45, SHED_Z + 2.3], [3, 0.9, 0.8], "darkPlanks", parent="world")
crate("shedCrate", (SHED_X - 2.6, SHED_Z - 2.2), 0.9)
point_light("shedInnerLamp", [SHED_X, 3.9, SHED_Z], [1.0, 0.75, 0.45], 0.9, 6)

# --- The tractor in the east field, where the crank lies -----------------------------------
TRACTOR = (38, -41)
obj("tractor", parent="world", pos=[TRACTOR[0], 0, TRACTOR[1]], rot=[0, 20, 0])
solid_box("tractorBody", [0, 1.1, 0], [1.6, 1.2, 3.2], "itemRed", parent="tractor")
solid_box("tractorCab", [0, 2.3, -0.7], [1.5, 1.3, 1.4], "rust", parent="tractor")
for k, (x, z, r) in enumerate([(-1.0, -1.0, 0.75), (1.0, -1.0, 0.75), (-0.95, 1.2, 0.45), (0.95, 1.2, 0.45)]):
    obj(f"tractorWheel{k}", parent="tractor", pos=[x, r, z], rot=[0, 0, 90], scale=[r * 2, 0.4, r * 2],
        components=[mesh("cylinder", "tyre")])
# The tool chest beside it, its drawer facing the yard (west): the crank lies in the drawer.
CHEST = (TRACTOR[0] - 3.0, TRACTOR[1] + 1.5)
obj("toolChest", pos=[CHEST[0], 0, CHEST[1]], rot=[0, 90, 0], prefab="drawer", overrides={"drawer": {"comod": {
    "opencomod": "#toolChestOpen:Image", "closecomod": "#toolChestClose:Image"}}})
waypoint("toolChestFront", CHEST[0] - 1.3, CHEST[1])
point_light("tractorLantern", [CHEST[0] + 0.1, 1.05, CHEST[1] + 0.3], [1.0, 0.6, 0.3], 1.5, 8)
breakable_crate("tractorCrate", TRACTOR[0] + 2.6, TRACTOR[1] + 3.2, yaw=12)
for i in range(4):
    obj(f"hay{i}", parent="world", pos=[30 + i * 1.7, 0.6, -46.5], rot=[0, 0, 90], scale=[1.2, 1.4, 1.2],
        components=[mesh("cylinder", "dirt"), box_collider()])

# --- The well in the middle of the yard ---------------------------------------------------
WELL = (13, -8)
obj("well", pos=[WELL[0], 0, WELL[1]], prefab="well", overrides={"well": {"Well": {
    "Kran1": "#hint_crank:Image", "KranCrest1": "#hint_crankCross:Image", "KranObject": "#crank"}}})
point_light("wellLamp", [WELL[0] + 2.2, 2.8, WELL[1] - 1.6], [1.0, 0.66, 0.35], 1.4, 9, lamp=True)
solid_box("wellLampPost", [WELL[0] + 2.2, 1.3, WELL[1] - 1.6], [0.1, 2.6, 0.1], "wood", parent="world")

# --- The old oak with the rope; the sack with the shed key hangs from it -------------------
OAK = (-20, 6)
obj("oak", parent="world", pos=[OAK[0] - 3.2, 0, OAK[1]])
obj("oakTrunk", parent="oak", pos=[0, 3, 0], scale=[1.2, 6, 1.2],
    components=[mesh("cylinder", "bark"), {"type": "CapsuleCollider", "radius": 0.5, "height": 1}])
obj("oakBranch", parent="oak", pos=[1.8, 5.0, 0], rot=[0, 0, -78], scale=[0.35, 4.2, 0.35],
    components=[mesh("cylinder", "bark")])
for k, (x, y, s) in enumerate([(0, 7.5, 6), (2.4, 6.6, 4), (-1.5, 6.8, 4)]):
    obj(f"oakCrown{k}", parent="oak", pos=[x, y, 0], scale=[s, 2.8, s], components=[mesh("sphere", "leaves")])
KNOT_Y = 2.9
# The rope: its trigger volume and the cutting sound on the upper part, which vanishes when
# cut; "ropeStub" is the bit under the knot, which goes with it.
obj("rope", pos=[OAK[0], KNOT_Y, OAK[1]], components=[
    {"type": "SphereCollider", "isTrigger": True, "radius": 3.5},
    {"type": "AudioSource", "clip": "asset:clip/ropeCut", "minDistance": 1, "maxDistance": 25},
    {"type": "verevka", "secator": "#shears", "SecatorImage": "#hint_shears:Image",
     "Secatorcrest": "#hint_shearsCross:Image", "scvorAnim": "#sack:Animator", "ver": "#ropeStub"}])
visual("ropeUpper", "rope", "cylinder", "bark", pos=(0, 1.05, 0), scale=(0.04, 2.1, 0.04))
obj("ropeStub", pos=[OAK[0], KNOT_Y - 0.08, OAK[1]], scale=[0.04, 0.16, 0.04], components=[mesh("cylinder", "bark")])
# The sack turns slowly on the knot; cut, it drops 2.2 m and tips over.
obj("sack", pos=[OAK[0], KNOT_Y, OAK[1]], components=[{"type": "Animator", "controller": "asset:anim/hanging"}])
visual("sackBody", "sack", "sphere", "dirt", pos=(0, -0.45, 0), scale=(0.55, 0.75, 0.5))
visual("sackTie", "sack", "cylinder", "bark", pos=(0, -0.08, 0), scale=(0.12, 0.1, 0.12))
point_light("oakLantern", [OAK[0] + 2.8, 1.0, OAK[1] - 2.2], [1.0, 0.6, 0.3], 1.3, 8)
solid_box("oakStool", [OAK[0] + 2.8, 0.4, OAK[1] - 2.2], [0.6, 0.8, 0.6], "wood", parent="world")

# --- The root cellar buried under a mound ----------------------------------------------
CELLAR = (32, 8)
obj("cellar", parent="world", pos=[CELLAR[0], 0, CELLAR[1]])
for k, (x, z, sx, sz) in enumerate([(2.0, 0, 0.5, 4.4), (0, 2.0, 4.5, 0.5), (0, -2.0, 4.5, 0.5)]):
    solid_box(f"cellarWall{k}", [x, 2.2, z], [sx, 4.4, sz], "stone", parent="cellar")
solid_box("cellarRoof", [0.25, 4.55, 0], [5.0, 0.3, 4.9], "dirt", parent="cellar")
obj("cellarHill", parent="cellar", pos=[0.8, 4.5, 0], scale=[6.5, 2.2, 6.5], components=[mesh("sphere", "grass")])
# The mound fills the cellar's west opening; dug away, it goes with its collider and sound.
MOUND = (CELLAR[0] - 2.6, CELLAR[1])
obj("mound", pos=[MOUND[0], 0, MOUND[1]], components=[
    {"type": "BoxCollider", "isTrigger": True, "size": [5.0, 4.0, 5.0], "center": [-0.6, 2.0, 0]},
    {"type": "AudioSource", "clip": "asset:clip/digging", "minDistance": 1, "maxDistance": 25},
    {"type": "bugor", "lopata": "#shovel", "lopataImage": "#hint_shovel:Image", "lopatacrest": "#hint_shovelCross:Image"}])
solid_box("moundBlock", [0.4, 2.2, 0], [1.2, 4.4, 3.6], "dirt", parent="mound", collide=True)
obj("moundHeap", parent="mound", pos=[0.1, 0.9, 0], scale=[2.6, 2.2, 4.0], components=[mesh("sphere", "dirt")])
waypoint("cellarFront", MOUND[0] - 2.2, MOUND[1])
waypoint("cellarMouth", MOUND[0] + 0.2, MOUND[1])
waypoint("cellarInside", CELLAR[0] - 0.8, CELLAR[1])
point_light("cellarLamp", [MOUND[0] - 1.5, 2.6, MOUND[1] - 2.6], [0.6, 0.75, 1.0], 1.0, 7)
solid_box("cellarLampPost", [MOUND[0] - 1.5, 1.3, MOUND[1] - 2.6], [0.1, 2.6, 0.1], "wood", parent="world")

# --- The bridge, the car and the generator by the river --------------------------------
# The drawbridge: hinged on the south bank, authored raised; "Deck" pitches 80 degrees down
# when lowered, "deckPose" holds the planks so that the lowered deck lies flat over the river.
obj("bridge", pos=[0, 0, BANK], components=[{"type": "Animator", "controller": "asset:anim/bridge"}])
obj("Deck", name="Deck", parent="bridge")
obj("deckPose", parent="Deck", rot=[-80, 0, 0])
visual("deckPlanks", "deckPose", "box", "planks", pos=(0, 0.1, RIVER_W / 2), scale=(4.4, 0.2, RIVER_W + 0.4))
for k, x in enumerate((-2.1, 2.1)):
    visual(f"deckRail{k}", "deckPose", "box", "darkPlanks", pos=(x, 0.6, RIVER_W / 2), scale=(0.12, 0.8, RIVER_W))
for k, x in enumerate((-2.8, 2.8)):
    solid_box(f"bridgeTower{k}", [x, 2.5, BANK - 0.5], [0.6, 5, 0.6], "darkPlanks", parent="world")
    visual(f"bridgeChain{k}", None, "cylinder", "metal", pos=(x * 0.85, 3.0, BANK + 0.35), rot=[-10, 0, 0],
           scale=(0.05, 1.8, 0.05))
solid_box("bridgeBeam", [0, 5.1, BANK - 0.5], [6.2, 0.4, 0.5], "darkPlanks", parent="world")
point_light("bridgeLamp", [2.8, 5.5, BANK - 0.5], [1.0, 0.75, 0.45], 1.8, 14)
for k, x in enumerate((-2.6, 2.6)):
    solid_box(f"farPost{k}", [x, 1.0, BANK + RIVER_W + 0.3], [0.4, 2.0, 0.4], "darkPlanks", parent="world")

CAR = [0, 0, 15]
# The chapter end takes the threats away, the monster's static with them: the end shot is
# clean even for a player hunted to the lever.
obj("car", pos=CAR, prefab="car", overrides={"car": {"car": {
    "player": "#player", "PanelEnd": "#screens/panelEnd:Image", "canvalsEnd": "#screens/endScreen",
    "cameraEnd": "#bridgeCamera", "DeathText": "#screens/endScreen", "numberload": "#screens/restartPercent:Text",
    "loadscene": "#screens/restartLoading:Animator", "loadscene1": "#screens/restartLoading",
    "panelEnd1": "#screens/endCaption2", "disable1": "#screens/endCaption1", "disable2": "#hud",
    "disable3": "#monster", "disable4": "#player/ui", "disable5": "#clown",
    "disable6": "#screens/pauseButton", "disable7": "#glitchOverlay"}}})
# The end camera stands on the east bank path, south of the generator's lamp, and looks up
# the road past the car to the bridge: the deck comes down while the car's engine starts,
# and the car drives off across it.
obj("bridgeCamera", pos=[10, 3.2, 6], rot=[2, -28, 0], active=False,
    components=[{"type": "Camera", "fieldOfView": 50, "depth": 1}, {"type": "ResolutionScaler", "Scale": 2},
                {"type": "AudioListener"}])
obj("carEngineSound", parent="car", pos=[0, 0.8, 1.8], components=[
    {"type": "AudioSource", "clip": "asset:clip/engineStart", "minDistance": 3, "maxDistance": 60}])

GEN = (8, 17)
obj("gen", pos=[GEN[0], 0, GEN[1]], prefab="generator", overrides={
    # The volumes reach 4 m up: the player's view is 2.7 m above the ground.
    "generator": {"BoxCollider": {"size": [3.4, 4.0, 3.2], "center": [0, 2.0, 0]}, "Generator": {"GeneratorImage": "#hint_gen:Image", "Generatorcrest": "#hint_genCross:Image",
                                "Canistra": "#canister", "drop": "#itemBtns/drop4:Image"}},
    "lever": {"BoxCollider": {"size": [2.4, 4.0, 2.4], "center": [0, 2.0, 0]}, "ElectroEnd": {"ElectroImage": "#hint_lever:Image", "Electrocrest": "#hint_leverCross:Image",
                             "enableElectro": "#leverBtn:Image", "Most": "#bridge:Animator",
                             "carSound": "#carEngineSound:AudioSource", "CarAnim": "#car/model:Animator",
                             "car": "#car"}}})
obj("genPad", parent="world", pos=[GEN[0] + 1.6, 0.012, GEN[1]], scale=[6.4, 0.02, 3.0],
    components=[mesh("box", "concrete")])
waypoint("leverSpot", GEN[0] + 3.2, GEN[1] - 0.3)
point_light("genLamp", [GEN[0] + 1.6, 3.4, GEN[1] - 1.8], [0.85, 0.85, 0.7], 1.4, 10)
solid_box("genLampPost", [GEN[0] + 1.6, 1.7, GEN[1] - 1.8], [0.12, 3.4, 0.12], "metal", parent="world")

# --- Low places to hide from the monster, and crates that break ----------------------------
# Plank shelters walled down to the ground, entered round a woodpile (see
# SceneBuilder.shelter): by the farmhouse lane, on the river bank, behind the shed and by
# the cellar. (x, z, yaw): yaw turns the doorway's side toward the way the player comes.
SHELTERS = {"laneShelter": (11, -31, 15), "bankShelter": (-30, 20, 80),
            "shedShelter": (SHED_X, SHED_Z + SHED_D / 2 + 2.2, 180), "cellarShelter": (CELLAR[0] - 6, CELLAR[1] + 6.5, -10)}
for sid, (x, z, yaw) in SHELTERS.items():
    B.shelter(sid, x, z, "player", yaw=yaw)
for k, (x, z, yaw) in enumerate([(20, -28, 10), (DOOR_X + 1.6, SHED_Z + 2.4, 25), (CELLAR[0] - 6.5, CELLAR[1] - 2.5, -15),
                                 (-4.2, 21.0, 35), (-5.2, 21.6, 5)]):
    breakable_crate(f"crate{k}", x, z, yaw=yaw)
# Flies circle the lamps.
for lamp in ("farmLamp", "shedLamp", "tractorLantern", "wellLamp", "oakLantern", "cellarLamp", "bridgeLamp",
             "genLamp"):
    flies(lamp + "Flies", lamp)

# --- The carried items -------------------------------------------------------------------
# Item slot N of the item_buttons instance "itemBtns".
SLOTS = {"crank": 0, "shears": 1, "key2": 2, "shovel": 3, "canister": 4}
# The shovel and the canister change scale as they are taken (0.8, 0.05) and dropped (20, 1
# while still under the hand point). Their hand point is scaled by 0.1, so that they lie at
# 2 and 0.1 and show in the hand at 0.4 and 0.5 of their size on the ground; each is authored
# at the scale its drops give it. Sizes below are in metres as they lie.
HAND_SCALE = 0.1
ITEM_SCALE = {"shovel": 20 * HAND_SCALE, "canister": 1 * HAND_SCALE}
ITEMS = {
    # id: (component, sprite, parent, position, solid collider, trigger radius, kinematic)
    # In the tool chest's drawer, across it: it rides with the drawer until first dropped.
    "crank": ("podborKran", "crank", "toolChest/drawer", [0, -0.1, 0], [0.06, 0.06, 0.55], 2.6, True),
    # In the well's bucket, which the crank winds up out of the shaft; the volume reaches the
    # view only once the bucket is up.
    "shears": ("podborSecator", "shears", "well/bucket", [0, 0.25, 0], [0.08, 0.04, 0.3], 1.5, True),
    # Tied under the sack; it drops with it (kinematic until taken).
    "key2": ("podborKey2", "key", "sack", [0, -0.7, 0], [0.08, 0.03, 0.22], 2.2, True),
    "shovel": ("podborLopata", "shovel", None, [SHED_X - 1.2, 0.16, SHED_Z - 0.6], [0.28, 0.1, 1.43], 3.0, False),
    "canister": ("podborCanistra2", "canister", None, [CELLAR[0] + 0.6, 0.3, CELLAR[1] + 0.4], [0.35, 0.45, 0.2],
                 3.0, False),
}
# The key is small enough to hide in the fist at the player's own hand point: it is held a
# little higher, above the fist.
ITEM_HAND = {"shovel": "handScaled", "canister": "handScaled", "key2": "handSmall"}
# The shovel is held part way up its shaft (see its model): its body's box is off its origin.
COLLIDER_CENTRE = {"shovel": [0, 0, 0.25]}
GROUP = {
    "podborKran": {"lopata": "shovel", "Secator": "shears", "key": "key2", "Canistra": "canister"},
    "podborSecator": {"lopata": "shovel", "Kran": "crank", "key": "key2", "Canistra": "canister"},
    "podborKey2": {"Secator": "shears", "Kran": "crank", "Lopata": "shovel", "Canistra": "canister",
                   "verevka": "rope"},
    "podborLopata": {"kran": "crank", "Secator": "shears", "key": "key2", "Canistra": "canister"},
    "podborCanistra2": {"Lopata": "shovel", "Key2": "key2", "Secator": "shears", "Kran": "crank"},
}
MODELS = {  # (primitive, position, scale, material, rotation) in the item's own frame
    "crank": [("box", (0, 0, 0), (0.04, 0.04, 0.55), "metal"), ("box", (0, 0.12, 0.26), (0.04, 0.26, 0.04), "metal"),
              ("cylinder", (0.08, 0.24, 0.26), (0.05, 0.16, 0.05), "wood", [0, 0, 90])],
    "shears": [("box", (0.02, 0, 0.05), (0.02, 0.015, 0.28), "metal", [0, 8, 0]),
               ("box", (-0.02, 0, 0.05), (0.02, 0.015, 0.28), "metal", [0, -8, 0]),
               ("box", (0.03, 0, -0.14), (0.03, 0.03, 0.14), "itemRed", [0, -10, 0]),
               ("box", (-0.03, 0, -0.14), (0.03, 0.03, 0.14), "itemRed", [0, 10, 0])],
    "key2": [("cylinder", (0, 0, -0.08), (0.07, 0.02, 0.07), "itemYellow"),
             ("box", (0, 0, 0.03), (0.025, 0.02, 0.16), "itemYellow"), ("box", (0.02, 0, 0.09), (0.03, 0.02, 0.025), "itemYellow")],
    # A 1.4 m shovel: a shaft with a grip across its end, and a blade on a metal socket. It is
    # held part way up the shaft, so that in the hand the blade stands up beside the view, its
    # face to the player; the moon seldom lights that face, so the blade's steel is unlit.
    "shovel": [("cylinder", (0, 0, 0.075), (0.05, 1.05, 0.05), "wood", [90, 0, 0]),
               ("box", (0, 0, 0.8), (0.28, 0.04, 0.32), "shovelBlade"),
               ("cylinder", (0, 0, 0.6), (0.07, 0.08, 0.07), "metal", [90, 0, 0]),
               ("box", (0, 0, -0.45), (0.16, 0.04, 0.04), "wood")],
    "canister": [("box", (0, 0, 0), (0.35, 0.45, 0.2), "itemRed"), ("cylinder", (0.1, 0.27, 0), (0.06, 0.05, 0.06), "black"),
                 ("box", (-0.05, 0.25, 0), (0.16, 0.04, 0.04), "black")],
}
# A small bright part on each, as in chapter one, so that a dropped or thrown item stays
# findable in the grass at night.
GLINTS = {
    "crank": ("box", (0, 0.021, -0.15), (0.025, 0.004, 0.2), "itemGlint"),
    "shears": ("box", (0, 0.016, -0.14), (0.05, 0.004, 0.08), "itemGlint"),
    "key2": ("cylinder", (0, 0.011, -0.08), (0.045, 0.004, 0.045), "itemGlint"),
    "shovel": ("box", (0, 0, 0.95), (0.22, 0.05, 0.03), "itemGlint"),  # the blade's edge, on both faces
    "canister": ("box", (0, 0.05, -0.101), (0.3, 0.05, 0.004), "itemGlint"),
}
B.hand_point("handScaled", "player/camera", SCALED_HAND, HAND_SCALE)
B.hand_point("handSmall", "player/camera", SMALL_HAND)
for iid, (ctype, sprite, parent, pos, size, radius, kinematic) in ITEMS.items():
    slot, sc = SLOTS[iid], ITEM_SCALE.get(iid, 1)
    comp = {"type": ctype, "player": "#" + ITEM_HAND.get(iid, "player/hand"),
            "take": f"#itemBtns/take{slot}:Image", "drop": f"#itemBtns/drop{slot}:Image",
            "dropAudio": "asset:clip/drop", "zanyato": "#player/busyHint", "e": f"#itemBtns/e{slot}:Text"}
    for field, other in GROUP[ctype].items():
        comp[field] = "#" + other
    body = {"type": "Rigidbody", "mass": 1, "collisionDetection": "continuous"}
    if kinematic:
        body["isKinematic"] = True
    yaw = 30 if parent is None else 90 if parent.endswith("/drawer") else 0
    obj(iid, parent=parent, pos=pos, rot=[0, yaw, 0], scale=[sc] * 3 if sc != 1 else None,
        components=[
            body,
            # The solid collider comes first: it is the item's own.
            box_collider(size=[round(v / sc, 4) for v in size],
                         center=[round(v / sc, 4) for v in COLLIDER_CENTRE[iid]] if iid in COLLIDER_CENTRE else None),
            {"type": "SphereCollider", "isTrigger": True, "radius": round(radius / sc, 4)},
            {"type": "AudioSource", "clip": "asset:clip/take"},
            comp])
    B.item_visuals(iid, MODELS[iid] + [GLINTS[iid]], sc)

# --- The player, their screens and on-screen controls -------------------------------------
# The bus brings the player up the road through the open gate and stops inside it; the player
# steps off on its east side, inactive until the opening ends.
STOP = (0.6, -41)
START = [3.6, 0, -41]
obj("player", pos=START, prefab="player", active=False,
    overrides={"player": {"crimmer_script": {"clown": "#monster"}}, "ui": {"Canvas": {"enabled": False}}})
obj("deathView", parent="player/camera", components=[{"type": "Animator", "controller": "asset:anim/playerDeath"},
                                                     {"type": "AudioSource", "spatial": False}])
obj("heartbeat", parent="player", components=[{"type": "AudioSource", "clip": "asset:clip/heartbeat",
                                                "spatial": False}])
obj("glitchOverlay", components=[{"type": "ScreenOverlay", "material": "asset:material/glitch"}])
# The opening: the bus comes in through the gate; by the fence across the road a figure
# watches it, and turns to the player when control passes.
B.opening("opening", STOP, 0, "player", "#player/ui:Canvas", (STOP[0] + 7, STOP[1] + 2.5), "player/camera",
          figure_yaw=-60)

ovr = {}
for iid, slot in SLOTS.items():
    ctype, sprite = ITEMS[iid][0], ITEMS[iid][1]
    ovr[f"take{slot}"] = {"Image": {"sprite": "asset:sprite/" + sprite},
                          "Button": {"onClick": [f"#{iid}:{ctype}.TakeBolt"]}}
    ovr[f"drop{slot}"] = {"Button": {"onClick": [f"#{iid}:{ctype}.DropBolt"]}}
obj("itemBtns", parent="player/ui", prefab="item_buttons", overrides=ovr)

# The level's own controls on the player's canvas, after its look area so that they win taps
# over it: the shed door's button, the lever's button, the drawer's buttons and the
# obstacles' hint icons.
obj("hud", parent="player/ui", components=[
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}])
ui_image("shedDoorBtn", "hud", (380, -90), [170, 170], "door", enabled=False,
         onclick=["#shedDoor/pivot:openDoor2.OnClickDoor"])
ui_text("shedDoorHint", "hud", (380, -230), [240, 90], "[E]", font=76, enabled=False)
ui_image("leverBtn", "hud", (380, -120), [170, 170], "hand", enabled=False,
         onclick=["#gen/lever:ElectroEnd.EnableRichag"])
ui_image("toolChestOpen", "hud", (-380, 640), [170, 170], "drawerOpen", anchor=(1, 0), enabled=False,
         onclick=["#toolChest/drawer:comod.onClick"])
ui_image("toolChestClose", "hud", (-380, 640), [170, 170], "drawerClose", anchor=(1, 0), enabled=False,
         onclick=["#toolChest/drawer:comod.onClick2"])
obj("hintPanel", parent="hud", pos=[0, 420, 0])
for name, sprite in [("crank", "crank"), ("shears", "shears"), ("shovel", "shovel"), ("gen", "canister"),
                     ("lever", "electric")]:
    ui_image(f"hint_{name}", "hintPanel", (0, 0), [130, 130], sprite, color=[1, 1, 1, 0])
    ui_image(f"hint_{name}Cross", "hintPanel", (0, 0), [130, 130], "cross", color=[1, 1, 1, 0])
obj("caught", parent="hud", active=False, components=[
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    {"type": "Image", "color": [0.35, 0, 0, 0.25]}])
# The map view over the farm, and the phone that shows it under the player's view.
MAP_FIELDS = B.map_view("map", "hud", "screens/point")
B.phone_map("phone", "player/camera", "player", "hud")
# The rules screen comes with the player, over every control, with chapter two's goal.
RULES_FIELDS = B.rules_screen("rules", "player", 2)
obj("timer", components=[{"type": "timer"}])

# The level's screens and their controller, over the player's canvas. This is the last
# chapter: its end screen offers no next one, only Restart and Exit, moved up in its place.
UP = 0.5 + 140 / 1080  # one button's step on the 1080 reference
B.level_screens("screens", "player", "itemBtns", "car", extra=dict(**MAP_FIELDS, **RULES_FIELDS),
                control_at=17, overrides={
                    "endContinue": {"active": False},
                    "endScreen": {"FocusGroup": {"first": "#screens/endRestart"}},
                    "endRestart": {"RectTransform": {"anchorMin": [0.5, UP], "anchorMax": [0.5, UP]}},
                    "endExit": {"RectTransform": {"anchorMin": [0.5, UP], "anchorMax": [0.5, UP]}}})

# --- The siren monster and its patrol -----------------------------------------------------
# Seven points spread over the farm, none within 35 m of the start. Its first walk goes
# silently to patrol4 in the north-east corner by the river, away from the player.
PATROL = [(-44, -44), (46, -16), (-46, -2), (50, 24), (-42, 22), (28, 24), (-8, 22)]
for k, (x, z) in enumerate(PATROL):
    waypoint(f"patrol{k + 1}", x, z)
mon = {"player": "#player", "DeathPLayer": "#deathView:Animator",
       "sitUp": "#player/crouchButton:Image", "sitOff": "#player/crouchOff:Image",
       "sitDown": "#player/standButton:Image", "Cam": "#deathView:AudioSource", "heart": "#heartbeat:AudioSource",
       "glitch": "asset:material/glitch", "TVmat": "asset:material/tvScreen", "DeathImage": "#screens/deathScreen",
       "loadpanel": "#caught", "RangeDist": 20}
for k in range(7):
    mon[f"tree{k + 1}"] = f"#patrol{k + 1}"
# Slower than the player's walk (3.7), far slower than the run (7): a player who runs at the
# first sight and then keeps walking gets away, one who does not notice it is caught. It
# sees 20 m, less far than its lamps show through the fog.
obj("monster", pos=[44, 0, 20], prefab="monster", active=False,
    overrides={"monster": {"Ai_Sirenna": mon, "NavMeshAgent": {"speed": 2.8}}})
# The monster comes when control passes: its patrol clock starts then, not under the opening.
obj("monsterComes", components=[{"type": "ActivateAfter", "target": "#monster", "seconds": 17}])

# --- The clown, in the yard between the farmhouse and the well ---------------------------
# It stands under the yard's dead lamp, turned toward the tractor: a player who brings the
# crank up to the well, or crosses the yard to the mound, walks into its sight. The lit
# places are safe from it: the well, the farmhouse porch, the tractor's lantern, the oak's
# lantern, the shed and the generator's pad.
CLOWN = (20, -20)
obj("clown", pos=[CLOWN[0], 0, CLOWN[1]], rot=[0, 145, 0], prefab="clown",
    overrides={"clown": {"ai_clown": {"player": "#player", "radius": 18}}})
solid_box("yardLampPost", [CLOWN[0] - 1.2, 1.6, CLOWN[1] + 0.8], [0.12, 3.2, 0.12], "rust", parent="world")
point_light("yardLamp", [CLOWN[0] - 1.2, 3.3, CLOWN[1] + 0.8], [0.9, 0.45, 0.35], 0.7, 6)
SAFE = [  # (x, z, width, depth)
    (SHED_X, SHED_Z, SHED_W - 0.4, SHED_D - 0.4),
    (OAK[0] + 2.8, OAK[1] - 2.2, 5, 5),
    (WELL[0] + 1.0, WELL[1] - 0.6, 6.5, 6),
    (24, -28.4, 6, 3),
    (TRACTOR[0] - 3.0, TRACTOR[1] + 1.5, 5, 5),
    (GEN[0] + 1.6, GEN[1] - 0.5, 7, 5),
]
for k, (x, z, sx, sz) in enumerate(SAFE):
    obj(f"safeZone{k}", pos=[x, 0, z], components=[
        {"type": "BoxCollider", "isTrigger": True, "size": [sx, 4, sz], "center": [0, 2, 0]},
        {"type": "savezone", "Salli": "#clown"}])
# The orchard in the south-west corner, its apple trees low and gnarled.
for i in range(12):
    x, z = -44 + (i % 4) * 5.5, -44 + (i // 4) * 6
    obj(f"apple{i}", parent="world", pos=[x, 0, z])
    # The trunk's foot stands in the ground and its top inside the crown: an open tube.
    obj(f"apple{i}_trunk", parent=f"apple{i}", pos=[0, 1.1, 0], scale=[0.35, 2.2, 0.35],
        components=[mesh("tube", "bark"), {"type": "CapsuleCollider", "radius": 0.5, "height": 1}])
    obj(f"apple{i}_crown", parent=f"apple{i}", pos=[0, 2.9, 0], scale=[2.8, 2.0, 2.8], components=[mesh("sphere", "leaves")])

# --- Walkthrough markers: where the route turns before throwing a tool away ---------------
waypoint("lookEast", 45, -8)
waypoint("lookSouthWest", -45, -45)
waypoint("lookSouth", 30, -45)

# --- Trees ------------------------------------------------------------------------------
rng = random.Random(20261224)
keep_out = [  # (x, z, radius): road, buildings, obstacles, ways between them
    (24, -34, 8.5), (SHED_X, SHED_Z, 6), (DOOR_X + 2, SHED_Z, 3.5), (TRACTOR[0], TRACTOR[1], 6), (WELL[0], WELL[1], 5),
    (OAK[0] - 2, OAK[1], 6), (CELLAR[0] - 1, CELLAR[1], 7), (GEN[0] + 1.6, GEN[1], 6), (0, 15, 6), (-33, -40, 12),
    (33, -46, 4), (0, -43, 4),
] + [(x, z, 3) for x, z in PATROL] + [(x, z, 6) for x, z, _ in SHELTERS.values()]


def free(x, z):
    if abs(x) < 5 or z > BANK - 2:
        return False
    return all((x - kx) ** 2 + (z - kz) ** 2 > kr ** 2 for kx, kz, kr in keep_out)


trees = 0
attempts = 0
tree_spots = []
while trees < 85 and attempts < 5000:
    attempts += 1
    x = rng.uniform(-HALF + 1.5, HALF - 1.5)
    z = rng.uniform(-HALF + 1.5, BANK - 2)
    if not free(x, z):
        continue
    B.pine(f"tree{trees}", x, z, rng)
    tree_spots.append((x, z))
    keep_out.append((x, z, 2.2))
    trees += 1
# The far bank's tree line, scenery only.
for k in range(14):
    x = -48 + k * 7.3 + rng.uniform(-1.5, 1.5)
    if abs(x) < 5:
        continue
    z = BANK + RIVER_W + rng.uniform(4, 12)
    h = rng.uniform(8, 12)
    obj(f"farTree{k}", parent="world", pos=[x, 0, z])
    obj(f"farTree{k}_trunk", parent=f"farTree{k}", pos=[0, h * 0.3, 0], scale=[0.6, h * 0.6, 0.6],
        components=[mesh("tube", "bark")])  # its ends in the ground and the crown, as a pine's
    obj(f"farTree{k}_crown", parent=f"farTree{k}", pos=[0, h * 0.62, 0], scale=[3.4, h * 0.55, 3.4],
        components=[mesh("cone", "leaves")])

# --- The map of the farm, drawn on the map view's board ----------------------------------
map_rect, M = B.map_rect, "map"
map_rect("mapGround", M, 0, (BANK - HALF) / 2, HALF * 2, BANK + HALF, "mapGround", layer=0)
map_rect("mapRiver", M, 0, BANK + RIVER_W / 2, HALF * 2 + 20, RIVER_W, "mapWater", layer=0)
map_rect("mapFarBank", M, 0, BANK + RIVER_W + 8, HALF * 2 + 20, 16, "mapForest", layer=0)
for k, (x, z) in enumerate(tree_spots):
    map_rect(f"mapTree{k}", M, x, z, 3.2, 3.2, "mapForest", layer=1, kind="cylinder")
for k in range(12):
    map_rect(f"mapApple{k}", M, -44 + (k % 4) * 5.5, -44 + (k // 4) * 6, 2.6, 2.6, "mapForest", layer=1, kind="cylinder")
map_rect("mapRoad", M, 0, (BANK - HALF) / 2, 6, BANK + HALF, "mapRoad", layer=3)
map_rect("mapBridge", M, 0, BANK + RIVER_W / 2, 6, RIVER_W, "mapPath", layer=2)
map_rect("mapOak", M, OAK[0] - 3.2, OAK[1], 7, 7, "mapForest", layer=2, kind="cylinder")
for bid, (x, z, w, d) in {"farmhouse": (24, -34, 11, 8), "shed": (SHED_X, SHED_Z, SHED_W, SHED_D),
                          "cellar": (CELLAR[0] + 0.8, CELLAR[1], 6, 6), "tractor": (TRACTOR[0], TRACTOR[1], 2.4, 4),
                          "well": (WELL[0], WELL[1], 2.6, 2.6), "gen": (GEN[0] + 1.6, GEN[1], 6.4, 3)}.items():
    map_rect(f"map_{bid}", M, x, z, w, d, "mapBuilding", layer=4, kind="cylinder" if bid == "well" else "box")
for sid, (x, z, yaw) in SHELTERS.items():
    map_rect(f"map_{sid}", M, x, z, *B.SHELTER_SIZE, "mapBuilding", yaw=yaw, layer=4)
map_rect("mapCar", M, CAR[0], CAR[2], 3.0, 5.0, "mapCar", layer=5)
map_rect("mapStop", M, START[0], START[2], 2.0, 2.0, "mapRoad", layer=5, kind="cylinder")
# The same map, small, on the phone's screen.
B.phone_screen_map("phone", follow="player")

scene = {
    "settings": {
        "physics": {"gravity": [0, -9.81, 0]},
        "navigation": {"agentRadius": 0.5, "agentHeight": 2.0, "agentClimb": 0.4, "maxSlope": 40,
                       "cellSize": 0.25},
        "render": {"ambient": [0.05, 0.055, 0.085], "fogColor": [0.035, 0.045, 0.07], "fogStart": 8,
                   "fogEnd": 55},
    },
    "objects": objects,
}
with open(OUT, "w", encoding="utf-8") as f:
    json.dump(scene, f, ensure_ascii=False, indent=1)
    f.write("\n")
print(f"wrote {OUT}: {len(objects)} objects, {trees} trees")
