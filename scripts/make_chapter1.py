#!/usr/bin/env python3
"""Builds content/scenes/chapter1.json, the night forest of chapter one.

The level is authored as code so that its hundred trees, fences and walls stay easy to
move; the output is an ordinary scene file. Run it after changing the layout:

    python3 scripts/make_chapter1.py
"""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_builder import SCALED_HAND, SMALL_HAND, SceneBuilder  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "content", "scenes", "chapter1.json")

B = SceneBuilder(digits=3)
objects = B.objects
obj, mesh, box_collider, solid_box, visual = B.obj, B.mesh, B.box_collider, B.solid_box, B.visual
crate, point_light, waypoint, ui_rect = B.crate, B.point_light, B.waypoint, B.ui_rect
breakable_crate, hiding_place, flies = B.breakable_crate, B.hiding_place, B.flies
ui_image, ui_text = B.ui_image, B.ui_text


# --- Ground, road, bounds -------------------------------------------------------------
HALF = 60.0
obj("world", name="World")
# The ground is one slab but for the pit of the house's basement and its stair trench
# (x 27..37.4, z 15.5..19.5), which it surrounds.
GROUND = HALF + 10
PIT = (27.0, 37.4, 15.5, 19.5)  # x0, x1, z0, z1
# The slabs only collide; their tops are drawn as tiles (SceneBuilder.tiles), each lit by the
# lamps that reach it. The pit's walls and the stair cover the slabs' faces round the pit.
TILE = 20
for gid, (x0, x1, z0, z1) in {"ground": (-GROUND, PIT[0], -GROUND, GROUND),
                              "groundE": (PIT[1], GROUND, -GROUND, GROUND),
                              "groundN": (PIT[0], PIT[1], PIT[3], GROUND),
                              "groundS": (PIT[0], PIT[1], -GROUND, PIT[2])}.items():
    obj(gid, parent="world", pos=[(x0 + x1) / 2, -0.5, (z0 + z1) / 2], scale=[x1 - x0, 1, z1 - z0],
        components=[box_collider()])
    B.tiles(gid, "world", (x0, x1, z0, z1), 0, "grass", TILE, sides="")
B.tiles("road", "world", (-3, 3, -HALF - 10, HALF + 10), 0.04, "asphalt", TILE, depth=0.04, flat=False)
for i, z in enumerate(range(-64, 66, 8)):
    obj(f"roadline{i}", parent="world", pos=[0, 0.05, z], scale=[0.15, 0.01, 3],
        components=[mesh("box", "roadPaint")])
# Invisible walls keep the player inside; the tree lines in front of them hide them.
for i, (x, z, sx, sz) in enumerate([(HALF, 0, 1, HALF * 2), (-HALF, 0, 1, HALF * 2),
                                    (0, HALF, HALF * 2, 1), (0, -HALF, HALF * 2, 1)]):
    obj(f"bound{i}", parent="world", pos=[x, 3, z], scale=[sx, 6, sz], components=[box_collider()])
# Along the inside of each wall a zone shows "I don't need to go there." while the player is in it.
B.edge_zones("edge", HALF - 0.5, 3.0, "#screens/zoneHint:Text")

# --- Sky light ------------------------------------------------------------------------
obj("moon", pos=[0, 40, 0], rot=[40, -30, 0],
    components=[{"type": "Light", "kind": "directional", "color": [0.55, 0.62, 0.85], "intensity": 0.35}])

# Door frames are the door prefab at 1.3 times its size: 2.56 m wide, 4 m of headroom.
DOOR_SCALE = 1.6
DOOR_GAP = 1.6 * DOOR_SCALE

# --- Buildings ------------------------------------------------------------------------


def house(id, cx, cz, w, d, h, door_side_gap, material, roof_material, floor=True):
    """A room with four walls, a floor and a roof; the west wall (-x) has a doorway of
    width door_side_gap centred on the wall."""
    obj(id, parent="world", pos=[cx, 0, cz])
    t = 0.25
    if floor:
        solid_box(id + "_floor", [0, 0.05, 0], [w, 0.1, d], "planks", parent=id)
    solid_box(id + "_wallE", [w / 2, h / 2, 0], [t, h, d], material, parent=id)
    solid_box(id + "_wallN", [0, h / 2, d / 2], [w, h, t], material, parent=id)
    solid_box(id + "_wallS", [0, h / 2, -d / 2], [w, h, t], material, parent=id)
    seg = (d - door_side_gap) / 2
    solid_box(id + "_wallW1", [-w / 2, h / 2, (door_side_gap + seg) / 2], [t, h, seg], material, parent=id)
    solid_box(id + "_wallW2", [-w / 2, h / 2, -(door_side_gap + seg) / 2], [t, h, seg], material, parent=id)
    solid_box(id + "_lintel", [-w / 2, h - 0.35, 0], [t, 0.7, door_side_gap], material, parent=id)
    solid_box(id + "_roof", [0, h + 0.15, 0], [w + 0.8, 0.3, d + 0.8], roof_material, parent=id)


# The player stands 3 m tall (eyes at 2.7) and lifts by its step offset (0.45) as it moves,
# so doorways are 4 m high.
house("house", 26, 18, 10, 8, 4.8, DOOR_GAP, "darkPlanks", "roof", floor=False)
house("shed", -24, -22, 5, 4, 4.8, 1.6, "planks", "rust")

# --- The chained yard (fence with a gate held by a chain) -------------------------------
YX, YZ, YS = -28, 28, 10
obj("yard", parent="world", pos=[YX, 0, YZ])
for i, (x, z, sx, sz) in enumerate([(0, YS / 2, YS, 0.15), (0, -YS / 2, YS, 0.15), (-YS / 2, 0, 0.15, YS),
                                    (YS / 2, 2.9, 0.15, YS / 2 - 0.8), (YS / 2, -2.9, 0.15, YS / 2 - 0.8)]):
    solid_box(f"fence{i}", [x, 1.1, z], [sx, 2.2, sz], "metalFence", parent="yard")

# --- Small helpers for the level's furniture ---------------------------------------------






def table(id, x, z, yaw=0, w=1.6, d=0.9, h=0.85):
    """A table: a solid top and four legs; things put on it rest at height h."""
    obj(id, parent="world", pos=[x, 0, z], rot=[0, yaw, 0])
    solid_box(id + "_top", [0, h - 0.04, 0], [w, 0.08, d], "wood", parent=id)
    for k, (lx, lz) in enumerate([(1, 1), (1, -1), (-1, 1), (-1, -1)]):
        solid_box(f"{id}_leg{k}", [lx * (w / 2 - 0.08), (h - 0.08) / 2, lz * (d / 2 - 0.08)],
                  [0.08, h - 0.08, 0.08], "darkPlanks", parent=id)












# --- Paths, landmarks and props ---------------------------------------------------------
PATHS = [(12, 18, 16, 2.2, 0), (-14, 28, 16, 2.0, 0), (-12, -20, 12, 2.0, 8), (8, -38, 14, 1.8, -25),
         (18, -27, 26, 1.8, 30)]
for i, (x, z, sx, sz, yaw) in enumerate(PATHS):
    obj(f"path{i}", parent="world", pos=[x, 0.015, z], rot=[0, yaw, 0], scale=[sx, 0.03, sz],
        components=[mesh("box", "dirt")])
solid_box("porch", [19.9, 0.1, 18], [2.0, 0.2, 3.4], "planks", parent="world")
obj("houseChimney", parent="world", pos=[29, 5.4, 20], scale=[0.8, 2.4, 0.8],
    components=[mesh("box", "bricks"), box_collider()])
# Inside the house: a table with the electrical part, a cupboard, an old television.
table("houseTable", 28.5, 20.2)
solid_box("houseCupboard", [30.6, 1.1, 14.6], [0.7, 2.2, 1.6], "darkPlanks", parent="world")
breakable_crate("houseCrate", 23, 15.2, yaw=10, y=0.13)
solid_box("tv", [30.5, 0.35, 20.5], [0.7, 0.7, 0.6], "black", parent="world")
visual("tvScreen", None, "box", "tvScreen", pos=(30.14, 0.38, 20.5), scale=(0.02, 0.5, 0.5))
# The picnic spot south of the road bend, with a lantern: the door key lies on the table.
table("picnicTable", 15, -40, yaw=20)
for i, (dx, dz) in enumerate([(0, 1.1), (0, -1.1)]):
    solid_box(f"picnicBench{i}", [15 + dx + dz * math.sin(math.radians(20)), 0.25,
                                  -40 + dz * math.cos(math.radians(20))], [1.6, 0.5, 0.35], "planks",
              rot=[0, 20, 0], parent="world")
point_light("picnicLantern", [15.5, 1.05, -40.2], [1.0, 0.62, 0.3], 1.6, 9)
# A log pile north of the road where the bolt lies.
for i in range(5):
    obj(f"log{i}", parent="world", pos=[-10.8 + (i % 3) * 0.55, 0.3 + (i // 3) * 0.5, 36.5],
        rot=[0, 0, 90], scale=[0.5, 1.6, 0.5], components=[mesh("cylinder", "bark"), box_collider()])
# Crates and barrels about the shed.
# The chest of drawers against the shed's north wall: the car key lies in its drawer.
obj("shedChest", pos=[-23.2, 0, -20.45], prefab="drawer", overrides={"drawer": {"comod": {
    "opencomod": "#shedChestOpen:Image", "closecomod": "#shedChestClose:Image"}}})
waypoint("shedChestFront", -23.2, -21.9)
# Clear of the way round the shed to its doorway, with room to pass between it and the wall.
breakable_crate("shedCrateOut", -20.4, -25.9, yaw=25)
# A tall packing crate by the stone: its landing and one throw break it.
obj("stoneCrate", pos=[-15.6, 0.03, -16.8], rot=[0, -15, 0], scale=[1.5, 3.0, 1.5], prefab="crate_breakable",
    overrides={"crate": {"boxdamage": {"damage": 10}}})
for i, (x, z) in enumerate([(-21.6, -19.0), (-20.7, -19.4)]):
    obj(f"barrel{i}", parent="world", pos=[x, 0.55, z], scale=[0.6, 1.1, 0.6],
        components=[mesh("cylinder", "rust"), {"type": "CapsuleCollider", "radius": 0.5, "height": 1}])
point_light("shedLamp", [-24, 3.5, -22], [0.55, 0.7, 1.0], 0.9, 6)
# A yard lantern and some junk inside the yard.
point_light("yardLantern", [-22.7, 2.45, 30.2], [1.0, 0.6, 0.3], 1.4, 9)
crate("yardCrate", (-31.5, 31.5), 1.0)
breakable_crate("yardCrate2", -32, 25, yaw=30)
# A broken signpost by the road and a lamp post near the car.
solid_box("signPost", [4.2, 1.2, -20], [0.12, 2.4, 0.12], "wood", parent="world")
solid_box("signBoard", [4.2, 2.2, -20], [0.05, 0.5, 1.2], "planks", rot=[0, 0, 8], parent="world")
solid_box("lampPost", [-3.8, 2.5, -8], [0.16, 5, 0.16], "metal", parent="world")
point_light("roadLamp", [-3.4, 4.9, -8], [0.85, 0.8, 0.65], 1.1, 11)

# Flies circle the lamps.
for lamp in ("picnicLantern", "shedLamp", "yardLantern", "roadLamp"):
    flies(lamp + "Flies", lamp)

# --- Hiding places: low shelters a hunted player crouches into -----------------------------
# Plank shelters walled down to the ground, entered round a woodpile (see
# SceneBuilder.shelter): whoever keeps still in one cannot be seen from outside. They stand
# where the route and the monster's walks cross: by the car, on the way to the house, by the
# bolt and the yard, by the shed, near the picnic spot and east by the hut. (x, z, yaw): yaw
# turns the doorway's side (the shelter's front) toward the way the player comes.
SHELTERS = {"roadShelter": (-10, -2, 0), "houseShelter": (12, 8, 90), "yardShelter": (-17, 42, 0),
            "shedShelter": (-10, -27, 180), "picnicShelter": (24, -46, 90), "hutShelter": (42, -12, 90)}
for sid, (x, z, yaw) in SHELTERS.items():
    B.shelter(sid, x, z, "player", yaw=yaw)

# --- The house door, held by a padlock ----------------------------------------------------
# The door frames sit in the west doorways; yaw -90 puts the door's front (+Z) outside (-X)
# and swings the leaf inward.
obj("houseDoor", pos=[21, 0, 18], rot=[0, -90, 0], scale=[DOOR_SCALE] * 3, prefab="door",
    overrides={"pivot": {"openDoor": {"DoorOpen": "#houseDoorBtn:Image", "e": "#houseDoorHint:Text",
                                      "zamokdoorOn": True, "zamok": "#housePadlock"}}})
obj("housePadlock", pos=[20.74, 1.76, 18.77], rot=[0, -90, 0], prefab="door_padlock",
    overrides={"padlock": {"zamok": {"key": "#doorKey"}}})
point_light("porchLamp", [20.55, 3.75, 19.7], [1.0, 0.72, 0.42], 1.6, 10)
flies("porchLampFlies", "porchLamp")
waypoint("houseDoorFront", 19.2, 18)
waypoint("houseInside", 22.8, 18)

# --- The boarded hut: an optional side room the crowbar opens ------------------------------
house("hut", 36.25, -30, 4.5, 4.5, 5.2, DOOR_GAP, "planks", "rust")
obj("hutDoor", pos=[34, 0, -30], rot=[0, -90, 0], scale=[DOOR_SCALE] * 3, prefab="door",
    overrides={"pivot": {"openDoor": {"DoorOpen": "#hutDoorBtn:Image", "e": "#hutDoorHint:Text",
                                      "doskiOn": True}}})
BOARDS = [("board0", "Doski", 1.1, 4), ("board1", "Doski1", 2.2, -6), ("board2", "Doski2", 3.3, 3)]
for bid, btype, by, roll in BOARDS:
    comp = {"type": btype}
    if btype == "Doski":
        comp.update({"doska1": "#board1", "doska2": "#board2", "door": "#hutDoor/pivot"})
    # Nailed across the doorway; forward points out, the way a pried board flies.
    obj(bid, pos=[33.62, by, -30], rot=[0, -90, roll], components=[
        {"type": "Rigidbody", "mass": 3, "isKinematic": True},
        {"type": "BoxCollider", "size": [3.1, 0.24, 0.07]},
        {"type": "BoxCollider", "isTrigger": True, "size": [3.0, 6.0, 4.0], "center": [0, 2.0 - by, 0]},
        {"type": "AudioSource", "clip": "asset:clip/boardCreak", "minDistance": 2, "maxDistance": 30},
        comp])
    visual(bid + "_model", bid, "box", "planks", scale=(3.1, 0.24, 0.07))
waypoint("hutFront", 31.6, -30)
waypoint("hutInside", 35.2, -30)
crate("hutCrate", (37.4, -30.6), 0.9)

# --- The house floor and the basement under it --------------------------------------------
# The east part of the house floor (x 27..31, z 15.5..19.5) is the basement's ceiling. Its
# middle gives way under the player (Proval_podval, armed); the basement's way out is a
# stair that climbs east under the house wall into an open trench beside the house.
BX0, BX1, BZ0, BZ1 = 27.0, 31.0, 15.5, 19.5
BASE_Y = -3.6  # the basement's floor
HOLE = (28.2, 29.8, 16.7, 18.3)  # the part that gives way
for fid, (x0, x1, z0, z1) in {"houseFloorW": (21, BX0, 14, 22), "houseFloorN": (BX0, 31, BZ1, 22),
                              "houseFloorS": (BX0, 31, 14, BZ0)}.items():
    solid_box(fid, [(x0 + x1) / 2, 0.05, (z0 + z1) / 2], [x1 - x0, 0.1, z1 - z0], "planks", parent="world")


def floor_with_hole(id, parent, area, hole, material, y=0.05, t=0.1):
    """Four boards of floor around a hole: (x0, x1, z0, z1) both."""
    x0, x1, z0, z1 = area
    hx0, hx1, hz0, hz1 = hole
    for k, (a, b, c, d) in enumerate([(x0, hx0, z0, z1), (hx1, x1, z0, z1), (hx0, hx1, z0, hz0), (hx0, hx1, hz1, z1)]):
        solid_box(f"{id}{k}", [(a + b) / 2, y, (c + d) / 2], [b - a, t, d - c], material, parent=parent)


obj("basementFloorIntact", parent="world")
solid_box("basementCeiling", [(BX0 + BX1) / 2, 0.05, (BZ0 + BZ1) / 2], [BX1 - BX0, 0.1, BZ1 - BZ0], "planks",
          parent="basementFloorIntact")
visual("weakBoards", "basementFloorIntact", "box", "darkPlanks", pos=((HOLE[0] + HOLE[1]) / 2, 0.102, (HOLE[2] + HOLE[3]) / 2),
       scale=(HOLE[1] - HOLE[0] - 0.1, 0.004, HOLE[3] - HOLE[2] - 0.1))
obj("basementFloorBroken", parent="world", active=False)
floor_with_hole("basementRim", "basementFloorBroken", (BX0, BX1, BZ0, BZ1), HOLE, "planks")
for k, (x, z, roll) in enumerate([(28.5, 17.0, 35), (29.4, 18.0, -40)]):
    visual(f"brokenBoard{k}", "basementFloorBroken", "box", "darkPlanks", pos=(x, -0.4, z), scale=(0.9, 0.05, 0.25),
           rot=[0, 20 + k * 50, roll])
obj("basementTrap", pos=[(HOLE[0] + HOLE[1]) / 2, 0.6, (HOLE[2] + HOLE[3]) / 2], components=[
    box_collider(trigger=True, size=[HOLE[1] - HOLE[0] - 0.2, 1.0, HOLE[3] - HOLE[2] - 0.2]),
    {"type": "Proval_podval", "pol": "#basementFloorIntact", "pol_dirka": "#basementFloorBroken", "startbreak": True}])
# The pit: floor and walls below the ground; the east wall leaves the stair's passage.
PASS_Z0, PASS_Z1 = 16.6, 18.4
obj("basement", parent="world")
DEPTH = -BASE_Y
solid_box("basementFloor", [(BX0 + BX1) / 2, BASE_Y - 0.1, (BZ0 + BZ1) / 2], [BX1 - BX0, 0.2, BZ1 - BZ0],
          "concrete", parent="basement")
for wid, (x0, x1, z0, z1) in {"W": (BX0 - 0.25, BX0, BZ0, BZ1), "N": (BX0, BX1, BZ1, BZ1 + 0.25),
                              "S": (BX0, BX1, BZ0 - 0.25, BZ0), "E1": (BX1, BX1 + 0.25, BZ0, PASS_Z0),
                              "E2": (BX1, BX1 + 0.25, PASS_Z1, BZ1)}.items():
    solid_box("basementWall" + wid, [(x0 + x1) / 2, BASE_Y / 2, (z0 + z1) / 2], [x1 - x0, DEPTH, z1 - z0],
              "concrete", parent="basement")
# The stair: twelve steps of 0.3 m climb east from the passage to the ground at x 37.4.
STEP_RUN, STEP_RISE, STAIR_X = 0.5, 0.3, 31.4
for k in range(12):
    top = BASE_Y + STEP_RISE * (k + 1)
    x0 = STAIR_X + k * STEP_RUN
    solid_box(f"basementStep{k}", [(x0 + PIT[1]) / 2, (top + BASE_Y) / 2, (PASS_Z0 + PASS_Z1) / 2],
              [PIT[1] - x0, top - BASE_Y, PASS_Z1 - PASS_Z0], "concrete", parent="basement")
solid_box("basementPassageFloor", [(BX1 + STAIR_X) / 2, BASE_Y - 0.1, (PASS_Z0 + PASS_Z1) / 2],
          [STAIR_X - BX1 + 0.25, 0.2, PASS_Z1 - PASS_Z0], "concrete", parent="basement")
for k, (z0, z1) in enumerate([(BZ0, PASS_Z0), (PASS_Z1, BZ1)]):
    # Beside the trench the ground is solid again, with a retaining wall facing the stair.
    solid_box(f"trenchFill{k}", [(BX1 + 0.25 + PIT[1]) / 2, BASE_Y / 2, (z0 + z1) / 2],
              [PIT[1] - BX1 - 0.25, DEPTH, z1 - z0], "concrete", parent="basement")
    # A low wall along the trench's edge: the stair climbs between walls to the ground (a
    # walkable ledge level with its last steps cut the monster's way up them).
    edge = z1 - 0.15 if k == 0 else z0 + 0.15
    solid_box(f"trenchEdge{k}", [(BX1 + 0.25 + PIT[1]) / 2, 0.45, edge], [PIT[1] - BX1 - 0.25, 0.9, 0.3],
              "concrete", parent="basement")
point_light("basementLamp", [29.6, -1.0, 15.9], [0.7, 0.75, 0.9], 0.9, 7)
waypoint("basementTrapWay", (HOLE[0] + HOLE[1]) / 2, (HOLE[2] + HOLE[3]) / 2)
waypoint("basementBottom", 30.4, 17.5, y=BASE_Y)
waypoint("basementStairTop", 38.3, 17.5)

# --- The shed doorway, barred by a grate -------------------------------------------------
GRATE_X, GRATE_Z = -26.5, -22
for k, dz in enumerate([-0.6, -0.2, 0.2, 0.6]):
    obj(f"grate{k}", tag="Reshotka", pos=[GRATE_X, 2.05, GRATE_Z + dz], scale=[0.09, 4.1, 0.09], components=[
        mesh("cylinder", "rust"), {"type": "Rigidbody", "mass": 4, "isKinematic": True},
        {"type": "BoxCollider"}])
obj("grateSound", pos=[GRATE_X, 1.5, GRATE_Z], components=[
    {"type": "AudioSource", "clip": "asset:clip/grateCrash", "minDistance": 2, "maxDistance": 40}])
waypoint("shedOut", -28.6, -22)
waypoint("shedIn", -25.1, -22)

# --- The yard gate, chained shut --------------------------------------------------------
GATE_X, GATE_Z = YX + YS / 2, YZ
obj("yardChain", pos=[GATE_X, 0, GATE_Z], components=[
    # The trigger is the chain's first collider: disabled once the chain gives way.
    {"type": "BoxCollider", "isTrigger": True, "size": [4.8, 3.4, 3.0], "center": [0, 1.7, 0]},
    {"type": "AudioSource", "clip": "asset:clip/chainBreak", "minDistance": 2, "maxDistance": 35},
    {"type": "cepo4ka", "cepo4ka1": "#yardChainLinks", "zamok": "#yardChainLock:Rigidbody",
     "anim": "#yardChainLoose:Animator"}])
# What vanishes: the chain wound across the gap, and the invisible bar that holds the gap shut.
# Kinematic, so the bar stays out of the monster's navigation mesh: once the chain is gone it
# follows the player into the yard.
obj("yardChainLinks", parent="yardChain", components=[
    {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
    box_collider(size=[0.25, 2.6, 1.7], center=[0, 1.3, 0])])
for k, (y, roll) in enumerate([(0.7, 35), (0.7, -35), (1.5, 0), (1.5, 30), (1.5, -30)]):
    visual(f"yardChainLink{k}", "yardChainLinks", "cylinder", "metal", pos=(0, y, 0),
           scale=(0.04, 1.7, 0.04), rot=[roll + 90, 0, 0])
# What stays: a loose end hanging from the north post, which swings down when the chain breaks.
obj("yardChainHinge", parent="yardChain", pos=[0.05, 1.1, 0.8], rot=[0, 90, 0])
obj("yardChainLoose", parent="yardChainHinge", components=[{"type": "Animator", "controller": "asset:anim/chain"}])
visual("yardChainLooseLinks", "yardChainLoose", "cylinder", "metal", pos=(0.55, 0, 0), scale=(0.04, 0.55, 0.04),
       rot=[0, 0, 90])
obj("yardChainLock", pos=[GATE_X - 0.12, 1.05, GATE_Z - 0.1], components=[
    {"type": "Rigidbody", "mass": 0.5, "isKinematic": True}, box_collider(size=[0.05, 0.16, 0.13])])
visual("yardChainLockCase", "yardChainLock", "box", "metal", scale=(0.05, 0.16, 0.13))
for k, dz in enumerate([-0.95, 0.95]):
    solid_box(f"gatePost{k}", [GATE_X, 1.3, GATE_Z + dz], [0.2, 2.6, 0.2], "rust", parent="world")
waypoint("yardGateOut", GATE_X + 1.6, GATE_Z)
waypoint("yardGateIn", GATE_X - 1.6, GATE_Z)

# --- The carried items ------------------------------------------------------------------
# Slot of each item's buttons: the first item_buttons instance has six, the car key uses the
# second one's slot 0.
ITEMS = {
    # id: (component, sprite, position, collider size, material, slot)
    "doorKey": ("podborKey", "key", [15.1, 0.9, -39.9], [0.08, 0.03, 0.22], "itemYellow", ("itemBtns", 0)),
    "electro": ("podborElectro", "electric", [28.4, 1.0, 20.2], [0.3, 0.2, 0.25], "itemGreen", ("itemBtns", 1)),
    "bolt": ("podborBolt", "bolt", [-8.6, 0.2, 35.2], [0.06, 0.06, 0.22], "metal", ("itemBtns", 2)),
    "canister": ("podborCanistra", "canister", [-29.5, 0.3, 29.5], [0.35, 0.45, 0.2], "itemRed", ("itemBtns", 3)),
    "crowbar": ("podborMont", "crowbar", [29.5, 0.15, -25], [0.06, 0.06, 0.9], "rust", ("itemBtns", 4)),
    "stone": ("podborStone", "stone", [-17.6, 0.2, -14.6], [0.3, 0.22, 0.26], "stone", ("itemBtns", 5)),
    # In the shed's drawer: its position is in the drawer's frame, and it rides with it.
    "carKey": ("podborAutokey", "carKey", [0, -0.135, -0.05], [0.06, 0.03, 0.16], "itemBlue", ("itemBtns2", 0)),
}
ITEM_PARENT = {"carKey": "shedChest/drawer"}
# The canister and the crowbar change scale as they are taken (0.05, 0.15) and dropped (1, 2
# while still under the hand point). Their hand point is scaled by 0.1, so that they lie at
# 0.1 and 0.2 and show in the hand at about half their size on the ground; each is authored
# at the scale its drops give it. Sizes below are in metres as they lie.
HAND_SCALE = 0.1
ITEM_SCALE = {"canister": 1 * HAND_SCALE, "crowbar": 2 * HAND_SCALE}
# The keys and the bolt are small enough to hide in the fist at the player's own hand point:
# they are held a little higher, above the fist.
ITEM_HAND = {"canister": "handScaled", "crowbar": "handScaled", "doorKey": "handSmall", "bolt": "handSmall",
             "carKey": "handSmall"}
# Each member's references to the rest of its chapter group, by its own field names.
GROUP = {
    "podborKey": {"bolt": "bolt", "stone": "stone", "electro": "electro", "Canistra": "canister",
                  "Autokey": "carKey", "Mont": "crowbar"},
    "podborAutokey": {"key": "doorKey", "stone": "stone", "electro": "electro", "Canistra": "canister",
                      "bolt": "bolt", "Mont": "crowbar"},
    "podborBolt": {"key": "doorKey", "stone": "stone", "electro": "electro", "Canistra": "canister",
                   "Autokey": "carKey", "Mont": "crowbar", "cepo4ka": "yardChain"},
    "podborCanistra": {"PlayerReal": "player", "key": "doorKey", "stone": "stone", "bolt": "bolt",
                       "electro": "electro", "Autokey": "carKey", "Mont": "crowbar"},
    "podborElectro": {"key": "doorKey", "stone": "stone", "bolt": "bolt", "Canistra": "canister",
                      "Autokey": "carKey", "Mont": "crowbar"},
    "podborMont": {"key": "doorKey", "stone": "stone", "electro": "electro", "Canistra": "canister",
                   "Autokey": "carKey", "bolt": "bolt", "doska": "board0", "doska1": "board1",
                   "doska2": "board2"},
    "podborStone": {"key": "doorKey", "bolt": "bolt", "electro": "electro", "Canistra": "canister",
                    "Autokey": "carKey", "Mont": "crowbar"},
}
# The visible models, from primitives, in the item's own frame.
MODELS = {
    "doorKey": [("cylinder", (0, 0, -0.08), (0.07, 0.02, 0.07), None), ("box", (0, 0, 0.03), (0.025, 0.02, 0.16), None),
                ("box", (0.02, 0, 0.09), (0.03, 0.02, 0.025), None)],
    "electro": [("box", (0, 0, 0), (0.3, 0.2, 0.25), None), ("cylinder", (0.08, 0.12, 0.06), (0.05, 0.05, 0.05), "metal"),
                ("cylinder", (-0.08, 0.12, 0.06), (0.05, 0.05, 0.05), "metal")],
    "bolt": [("cylinder", (0, 0, 0.02), (0.035, 0.09, 0.035), None, [90, 0, 0]),
             ("cylinder", (0, 0, -0.085), (0.065, 0.02, 0.065), None, [90, 0, 0])],
    "canister": [("box", (0, 0, 0), (0.35, 0.45, 0.2), None), ("cylinder", (0.1, 0.27, 0), (0.06, 0.05, 0.06), "black"),
                 ("box", (-0.05, 0.25, 0), (0.16, 0.04, 0.04), "black")],
    "crowbar": [("box", (0, 0, 0), (0.035, 0.035, 0.9), None), ("box", (0, 0.05, 0.45), (0.035, 0.12, 0.035), None, [-30, 0, 0])],
    "stone": [("sphere", (0, 0, 0), (0.3, 0.22, 0.26), None)],
    "carKey": [("box", (0, 0, -0.05), (0.05, 0.03, 0.06), "black"), ("box", (0, 0, 0.035), (0.018, 0.012, 0.1), None)],
}
# A small bright part on each, so that a thrown item stays findable in the grass at night.
GLINTS = {
    "doorKey": ("cylinder", (0, 0.011, -0.08), (0.045, 0.004, 0.045)),
    "electro": ("box", (0, 0.101, -0.06), (0.2, 0.004, 0.06)),
    "bolt": ("cylinder", (0, 0, -0.096), (0.04, 0.004, 0.04), [90, 0, 0]),
    "canister": ("box", (0, 0.05, -0.101), (0.3, 0.05, 0.004)),
    "crowbar": ("box", (0, 0.018, -0.3), (0.02, 0.004, 0.2)),
    "stone": ("sphere", (0.06, 0.09, 0.02), (0.08, 0.04, 0.07)),
    "carKey": ("box", (0, 0.016, -0.05), (0.03, 0.004, 0.03)),
}
B.hand_point("handScaled", "player/camera", SCALED_HAND, HAND_SCALE)
B.hand_point("handSmall", "player/camera", SMALL_HAND)
for iid, (ctype, sprite, pos, size, material, (btns, slot)) in ITEMS.items():
    sc = ITEM_SCALE.get(iid, 1.0)
    comp = {"type": ctype, "player": "#" + ITEM_HAND.get(iid, "player/hand"), "take": f"#{btns}/take{slot}:Image",
            "drop": f"#{btns}/drop{slot}:Image", "dropAudio": "asset:clip/drop", "zanyato": "#player/busyHint",
            "e": f"#{btns}/e{slot}:Text"}
    for field, other in GROUP[ctype].items():
        comp[field] = "#" + other
    if ctype == "podborStone":
        comp["playerReal"] = "#player:CharacterController"
        for k in range(4):
            comp["resh" if k == 0 else f"resh{k}"] = f"#grate{k}:Rigidbody"
            comp["reshCol" if k == 0 else f"reshCol{k}"] = f"#grate{k}:BoxCollider"
        comp["crash"] = "#grateSound:AudioSource"
    body = {"type": "Rigidbody", "mass": 1, "collisionDetection": "continuous"}
    if iid in ITEM_PARENT:
        body["isKinematic"] = True  # rides with its drawer until first dropped
    obj(iid, parent=ITEM_PARENT.get(iid), pos=pos, rot=[0, 30 if iid != "carKey" else 0, 0],
        scale=[sc] * 3 if sc != 1 else None, components=[
            # Thrown items are swept, so a throw at a high frame rate cannot tunnel through walls.
            body,
            box_collider(size=[v / sc for v in size]),  # the solid collider comes first: the item's own
            {"type": "SphereCollider", "isTrigger": True, "radius": 3.2 / sc},
            {"type": "AudioSource", "clip": "asset:clip/take"},
            comp])
    parts = [p[:3] + (p[3] or material,) + p[4:] for p in MODELS[iid]]
    B.item_visuals(iid, parts + [GLINTS[iid][:3] + ("itemGlint",) + GLINTS[iid][3:]], sc)

# --- The candy and the pizza notice -------------------------------------------------------
obj("candy", pos=[37.4, 1.05, -30.6], components=[{"type": "SphereCollider", "isTrigger": True, "radius": 2.6},
                                                   {"type": "takeScript", "takeAnim": "#candyModel:Animator",
                                                    "player": "#player", "take": "#candyTake",
                                                    "TakeUI": "#candyTake:Image"}])
obj("candyModel", parent="candy", components=[{"type": "Animator", "controller": "asset:anim/candy"}])
visual("candyBody", "candyModel", "sphere", "clownRed", scale=(0.14, 0.1, 0.1))
visual("candyWrapL", "candyModel", "cone", "white", pos=(-0.1, 0, 0), scale=(0.08, 0.07, 0.08), rot=[0, 0, -90])
visual("candyWrapR", "candyModel", "cone", "white", pos=(0.1, 0, 0), scale=(0.08, 0.07, 0.08), rot=[0, 0, 90])
solid_box("pizzaBox", [18.6, 0.04, 14.2], [0.5, 0.06, 0.5], "wood", rot=[0, 15, 0], parent="world")
obj("pizzaZone", pos=[18.6, 0, 14.2], components=[
    {"type": "BoxCollider", "isTrigger": True, "size": [3.5, 4, 3.5], "center": [0, 2, 0]},
    {"type": "pizza", "iwontpizza": "#screens/pizzaHint:Text"}])

# --- The car -----------------------------------------------------------------------------
CAR = [1.6, 0, -12]
obj("car", pos=CAR, rot=[0, 6, 0], prefab="car", overrides={"car": {"car": {
    "car1": "#car1:Image", "car2": "#car2:Image", "car3": "#car3:Image",
    "carCrest1": "#carCrest1:Image", "carCrest2": "#carCrest2:Image", "carCrest3": "#carCrest3:Image",
    "canistra": "#canister", "electro": "#electro", "carkey": "#carKey", "player": "#player",
    # The end screen alone goes when Restart or Continue is chosen: the loading screen
    # beside it on the same canvas must stay to show. The monster's static goes with the
    # monster, so that a player hunted to the last step sees the end shot clean.
    "PanelEnd": "#screens/panelEnd:Image", "canvalsEnd": "#screens/endScreen", "DeathText": "#screens/endScreen",
    "numberload": "#screens/restartPercent:Text", "loadscene": "#screens/restartLoading:Animator",
    "loadscene1": "#screens/restartLoading", "disable1": "#hud", "disable2": "#monster", "disable3": "#player/ui",
    "disable4": "#screens/pauseButton", "disable5": "#glitchOverlay", "panelEnd1": "#carHeadlights"}}})
# The car's headlights come on when the chapter ends, and drive off with it.
obj("carHeadlights", parent="car/model", pos=[0, 0.8, 3.2], active=False, components=[
    {"type": "Light", "kind": "point", "color": [1.0, 0.93, 0.75], "intensity": 2.4, "range": 14}])

# --- The player, their screens and on-screen controls -------------------------------------
# The player steps off the bus at the stop on the east verge; inactive until the opening ends.
START = [4.6, 0, -31]
obj("player", pos=START, prefab="player", active=False,
    overrides={"player": {"crimmer_script": {"clown": "#monster"}}, "ui": {"Canvas": {"enabled": False}}})
obj("deathView", parent="player/camera", components=[{"type": "Animator", "controller": "asset:anim/playerDeath"},
                                                     {"type": "AudioSource", "spatial": False}])
obj("heartbeat", parent="player", components=[{"type": "AudioSource", "clip": "asset:clip/heartbeat",
                                                "spatial": False}])
obj("glitchOverlay", components=[{"type": "ScreenOverlay", "material": "asset:material/glitch"}])
# The opening: the bus stops beside the player's place; across the road a figure watches it,
# and turns to the player when control passes.
B.opening("opening", (1.5, -31), 0, "player", "#player/ui:Canvas", (12.4, -35.5), "player/camera", figure_yaw=-60)


def item_buttons(inst, members):
    ovr = {}
    for slot, iid in members.items():
        ctype, sprite = ITEMS[iid][0], ITEMS[iid][1]
        ovr[f"take{slot}"] = {"Image": {"sprite": "asset:sprite/" + sprite},
                              "Button": {"onClick": [f"#{iid}:{ctype}.TakeBolt"]}}
        ovr[f"drop{slot}"] = {"Button": {"onClick": [f"#{iid}:{ctype}.DropBolt"]}}
    obj(inst, parent="player/ui", prefab="item_buttons", overrides=ovr)


item_buttons("itemBtns", {0: "doorKey", 1: "electro", 2: "bolt", 3: "canister", 4: "crowbar", 5: "stone"})
item_buttons("itemBtns2", {0: "carKey"})

# The level's own controls: door buttons, the candy's take, the car's part panel. They live
# on the player's canvas, after its look area, so that they win taps over it.
obj("hud", parent="player/ui", components=[
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}])
for d in ("houseDoor", "hutDoor"):
    # The button stands clear above its key hint, which keeps clear of the captions below.
    ui_image(d + "Btn", "hud", (380, -90), [170, 170], "door", enabled=False,
             onclick=[f"#{d}/pivot:openDoor.OnClickDoor"])
    ui_text(d + "Hint", "hud", (380, -230), [240, 90], "[E]", font=76, enabled=False)
ui_image("candyTake", "hud", (-380, -120), [170, 170], "hand", enabled=False, active=False,
         onclick=["#candy:takeScript.takes"])
obj("carPanel", parent="hud", pos=[0, 420, 0])
for k, sprite in enumerate(["canister", "electric", "carKey"]):
    ui_image(f"car{k + 1}", "carPanel", ((k - 1) * 150, 0), [120, 120], sprite, color=[1, 1, 1, 0])
    ui_image(f"carCrest{k + 1}", "carPanel", ((k - 1) * 150, 0), [120, 120], "cross", color=[1, 1, 1, 0])
obj("caught", parent="hud", active=False, components=[
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    {"type": "Image", "color": [0.35, 0, 0, 0.25]}])
# The drawer's two buttons.
ui_image("shedChestOpen", "hud", (-380, 640), [170, 170], "drawerOpen", anchor=(1, 0), enabled=False,
         onclick=["#shedChest/drawer:comod.onClick"])
ui_image("shedChestClose", "hud", (-380, 640), [170, 170], "drawerClose", anchor=(1, 0), enabled=False,
         onclick=["#shedChest/drawer:comod.onClick2"])
# The map view over the level, and the phone that shows it under the player's view.
MAP_FIELDS = B.map_view("map", "hud", "screens/point")
B.phone_map("phone", "player/camera", "player", "hud")
# The rules screen comes with the player, over every control.
RULES_FIELDS = B.rules_screen("rules", "player", 1)
obj("timer", components=[{"type": "timer"}])

# The level's screens and their controller, over the player's canvas.
B.level_screens("screens", "player", "itemBtns", "car", extra=dict(**MAP_FIELDS, **RULES_FIELDS),
                control_at=17)

# --- The siren monster and its patrol -----------------------------------------------------
# Seven points spread over the level, none within 35 m of the start. Its first walk goes
# silently to patrol4 in the far north-west corner, away from the player, so a player who
# stands still at the start lives well past the first road draw.
PATROL = [(-44, -40), (46, -44), (46, 40), (-52, 56), (-46, 0), (10, 50), (30, 0)]
for k, (x, z) in enumerate(PATROL):
    waypoint(f"patrol{k + 1}", x, z)
mon = {"player": "#player", "DeathPLayer": "#deathView:Animator",
       "sitUp": "#player/crouchButton:Image", "sitOff": "#player/crouchOff:Image",
       "sitDown": "#player/standButton:Image", "Cam": "#deathView:AudioSource", "heart": "#heartbeat:AudioSource",
       "glitch": "asset:material/glitch", "TVmat": "asset:material/tvScreen", "DeathImage": "#screens/deathScreen",
       "loadpanel": "#caught", "RangeDist": 20}
for k in range(7):
    mon[f"tree{k + 1}"] = f"#patrol{k + 1}"
# A little slower than the player's walk (3.7), far slower than the run (7): a player who runs at the
# first sight and then keeps walking gets away, one who does not notice it is caught. It
# sees 20 m, less far than its lamps show through the fog.
obj("monster", pos=[-38, 0, 50], prefab="monster", active=False,
    overrides={"monster": {"Ai_Sirenna": mon, "NavMeshAgent": {"speed": 3.6}}})
# The monster comes when control passes: its patrol clock starts then, not under the opening.
obj("monsterComes", components=[{"type": "ActivateAfter", "target": "#monster", "seconds": 17}])

# --- The clown by the woodpile, north of the road ---------------------------------------
# It stands in the dark past the log pile, turned toward the bolt: a player who fetches the
# bolt walks into its sight and is followed from there. The lit places hold it off: the
# yard's lantern, the picnic lantern, the road lamp by the car, the house and the shed.
obj("clown", pos=[-4, 0, 44], rot=[0, 200, 0], prefab="clown",
    overrides={"clown": {"ai_clown": {"player": "#player", "radius": 18}}})
for k, (x, z, sx, sz) in enumerate([(-21.5, 30.5, 4, 6), (15.5, -40.2, 5, 5), (-2.4, -9.5, 6, 6),
                                     (26, 18, 9.4, 7.4), (-24, -22, 4.4, 3.4)]):
    obj(f"safeZone{k}", pos=[x, 0, z], components=[
        {"type": "BoxCollider", "isTrigger": True, "size": [sx, 4, sz], "center": [0, 2, 0]},
        {"type": "savezone", "Salli": "#clown"}])
# The chapter end leaves it behind with the monster, out of the end camera's shot.
next(o for o in objects if o["id"] == "car")["overrides"]["car"]["car"]["disable14"] = "#clown"

# --- Trees ------------------------------------------------------------------------------
rng = random.Random(20261223)
keep_out = [  # (x, z, radius): road, buildings, yard, car, paths
    (26, 18, 9), (-24, -22, 6), (YX, YZ, 9), (0, -10, 6), (14, 18, 5), (-16, -22, 4),
    (-20, 28, 4), (-10, 35, 3), (35, -30, 4), (15, -40, 4), (-4.5, -6, 3),
    # items, obstacles and the ways to them
    (-17.6, -14.6, 3), (-15.6, -16.8, 2), (29.5, -25, 3), (36.25, -30, 5.5), (31, -30, 3), (1.6, -12, 5), (18.6, 14.2, 3),
    (-29, -22, 3.5), (-20.5, 28, 3), (20, -33, 3), (8, -37, 3),
    # hiding places, the basement's stair, the opening's figure and shot
    (35, 17.5, 3.5), (12.4, -35.5, 2.5), (-6, -21, 2.5),
] + [(x, z, 2.5) for x, z in PATROL] + [(x, z, 6) for x, z, _ in SHELTERS.values()]


def free(x, z):
    if abs(x) < 6:
        return False
    return all((x - kx) ** 2 + (z - kz) ** 2 > kr ** 2 for kx, kz, kr in keep_out)


trees = 0
attempts = 0
tree_spots = []
while trees < 140 and attempts < 5000:
    attempts += 1
    x = rng.uniform(-HALF + 1.5, HALF - 1.5)
    z = rng.uniform(-HALF + 1.5, HALF - 1.5)
    if not free(x, z):
        continue
    B.pine(f"tree{trees}", x, z, rng)
    keep_out.append((x, z, 2.2))
    tree_spots.append((x, z))
    trees += 1

# --- The map: the level drawn flat and bright on the map view's board ---------------------------
map_rect, M = B.map_rect, "map"
map_rect("mapGround", M, 0, 0, HALF * 2, HALF * 2, "mapGround", layer=0)
for k, (x, z) in enumerate(tree_spots):
    map_rect(f"mapTree{k}", M, x, z, 3.2, 3.2, "mapForest", layer=1, kind="cylinder")
for i, (x, z, sx, sz, yaw) in enumerate(PATHS):
    map_rect(f"mapPath{i}", M, x, z, sx, sz + 0.8, "mapPath", yaw=yaw, layer=2)
map_rect("mapRoad", M, 0, 0, 6, HALF * 2, "mapRoad", layer=3)
for bid, (x, z, w, d) in {"house": (26, 18, 10, 8), "shed": (-24, -22, 5, 4), "hut": (36.25, -30, 4.5, 4.5),
                          "yard": (YX, YZ, YS, YS), "picnic": (15, -40, 2.4, 2.4)}.items():
    map_rect(f"map_{bid}", M, x, z, w, d, "mapBuilding" if bid != "yard" else "mapPath", layer=4)
for sid, (x, z, yaw) in SHELTERS.items():
    map_rect(f"map_{sid}", M, x, z, *B.SHELTER_SIZE, "mapBuilding", yaw=yaw, layer=4)
map_rect("mapCar", M, CAR[0], CAR[2], 3.0, 5.0, "mapCar", yaw=6, layer=5)
map_rect("mapStop", M, START[0], START[2], 2.0, 2.0, "mapRoad", layer=5, kind="cylinder")
# The same map, small, on the phone's screen.
B.phone_screen_map("phone", follow="player")

scene = {
    "settings": {
        "physics": {"gravity": [0, -9.81, 0]},
        "navigation": {"agentRadius": 0.5, "agentHeight": 2.0, "agentClimb": 0.4, "maxSlope": 40,
                       "cellSize": 0.25},
        "render": {"ambient": [0.05, 0.06, 0.09], "fogColor": [0.04, 0.05, 0.08], "fogStart": 8,
                   "fogEnd": 55},
    },
    "objects": objects,
}
with open(OUT, "w", encoding="utf-8") as f:
    json.dump(scene, f, ensure_ascii=False, indent=1)
    f.write("\n")
print(f"wrote {OUT}: {len(objects)} objects, {trees} trees")
