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

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "content", "scenes", "chapter1.json")

objects = []
ids = set()


def obj(id, name=None, parent=None, pos=None, rot=None, scale=None, tag=None, active=None,
        components=None, **extra):
    assert id not in ids, id
    ids.add(id)
    o = {"id": id}
    if name:
        o["name"] = name
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if parent:
        o["parent"] = "#" + parent
    if pos is not None:
        o["position"] = [round(v, 3) for v in pos]
    if rot is not None:
        o["rotation"] = [round(v, 3) for v in rot]
    if scale is not None:
        o["scale"] = [round(v, 3) for v in scale]
    if components:
        o["components"] = components
    o.update(extra)
    objects.append(o)
    return o


def mesh(kind, material):
    return {"type": "MeshRenderer", "mesh": "asset:mesh/" + kind, "material": "asset:material/" + material}


def box_collider(trigger=False, size=None, center=None):
    c = {"type": "BoxCollider"}
    if size:
        c["size"] = size
    if center:
        c["center"] = center
    if trigger:
        c["isTrigger"] = True
    return c


def solid_box(id, pos, size, material, rot=None, parent=None, collide=True):
    """A box with a matching collider: walls, floors, crates."""
    comps = [mesh("box", material)]
    if collide:
        comps.append(box_collider())
    return obj(id, parent=parent, pos=pos, rot=rot, scale=size, components=comps)


# --- Ground, road, bounds -------------------------------------------------------------
HALF = 60.0
obj("world", name="World")
solid_box("ground", [0, -0.5, 0], [HALF * 2 + 20, 1, HALF * 2 + 20], "grass", parent="world")
obj("road", parent="world", pos=[0, 0.02, 0], scale=[6, 0.04, HALF * 2 + 20],
    components=[mesh("box", "asphalt")])
for i, z in enumerate(range(-64, 66, 8)):
    obj(f"roadline{i}", parent="world", pos=[0, 0.05, z], scale=[0.15, 0.01, 3],
        components=[mesh("box", "roadPaint")])
# Invisible walls keep the player inside; the tree lines in front of them hide them.
for i, (x, z, sx, sz) in enumerate([(HALF, 0, 1, HALF * 2), (-HALF, 0, 1, HALF * 2),
                                    (0, HALF, HALF * 2, 1), (0, -HALF, HALF * 2, 1)]):
    obj(f"bound{i}", parent="world", pos=[x, 3, z], scale=[sx, 6, sz], components=[box_collider()])

# --- Sky light ------------------------------------------------------------------------
obj("moon", pos=[0, 40, 0], rot=[40, -30, 0],
    components=[{"type": "Light", "kind": "directional", "color": [0.55, 0.62, 0.85], "intensity": 0.35}])

# --- Buildings ------------------------------------------------------------------------


def house(id, cx, cz, w, d, h, door_side_gap, material, roof_material):
    """A room with four walls, a floor and a roof; the west wall (-x) has a doorway of
    width door_side_gap centred on the wall."""
    obj(id, parent="world", pos=[cx, 0, cz])
    t = 0.25
    solid_box(id + "_floor", [0, 0.05, 0], [w, 0.1, d], "planks", parent=id)
    solid_box(id + "_wallE", [w / 2, h / 2, 0], [t, h, d], material, parent=id)
    solid_box(id + "_wallN", [0, h / 2, d / 2], [w, h, t], material, parent=id)
    solid_box(id + "_wallS", [0, h / 2, -d / 2], [w, h, t], material, parent=id)
    seg = (d - door_side_gap) / 2
    solid_box(id + "_wallW1", [-w / 2, h / 2, (door_side_gap + seg) / 2], [t, h, seg], material, parent=id)
    solid_box(id + "_wallW2", [-w / 2, h / 2, -(door_side_gap + seg) / 2], [t, h, seg], material, parent=id)
    solid_box(id + "_lintel", [-w / 2, h - 0.35, 0], [t, 0.7, door_side_gap], material, parent=id)
    solid_box(id + "_roof", [0, h + 0.15, 0], [w + 0.8, 0.3, d + 0.8], roof_material, parent=id)


house("house", 26, 18, 10, 8, 3.6, 1.6, "darkPlanks", "roof")
house("shed", -24, -22, 5, 4, 3.0, 1.6, "planks", "rust")

# --- The chained yard (fence with a gate held by a chain) -------------------------------
YX, YZ, YS = -28, 28, 10
obj("yard", parent="world", pos=[YX, 0, YZ])
for i, (x, z, sx, sz) in enumerate([(0, YS / 2, YS, 0.15), (0, -YS / 2, YS, 0.15), (-YS / 2, 0, 0.15, YS),
                                    (YS / 2, 2.9, 0.15, YS / 2 - 0.8), (YS / 2, -2.9, 0.15, YS / 2 - 0.8)]):
    solid_box(f"fence{i}", [x, 1.1, z], [sx, 2.2, sz], "metalFence", parent="yard")

# --- Trees ------------------------------------------------------------------------------
rng = random.Random(20261223)
keep_out = [  # (x, z, radius): road, buildings, yard, car, paths
    (26, 18, 9), (-24, -22, 6), (YX, YZ, 9), (0, -10, 6), (14, 18, 5), (-16, -22, 4),
    (-20, 28, 4), (-10, 35, 3), (35, -30, 4), (15, -40, 4), (-4.5, -6, 3),
]


def free(x, z):
    if abs(x) < 6:
        return False
    return all((x - kx) ** 2 + (z - kz) ** 2 > kr ** 2 for kx, kz, kr in keep_out)


trees = 0
attempts = 0
while trees < 140 and attempts < 5000:
    attempts += 1
    x = rng.uniform(-HALF + 1.5, HALF - 1.5)
    z = rng.uniform(-HALF + 1.5, HALF - 1.5)
    if not free(x, z):
        continue
    h = rng.uniform(7, 12)
    r = rng.uniform(0.25, 0.4)
    tid = f"tree{trees}"
    obj(tid, parent="world", pos=[x, 0, z], rot=[0, rng.uniform(0, 360), 0])
    obj(tid + "_trunk", parent=tid, pos=[0, h * 0.3, 0], scale=[r * 2, h * 0.6, r * 2],
        components=[mesh("cylinder", "bark"), {"type": "CapsuleCollider", "radius": 0.5, "height": 1}])
    for k in range(3):
        s = (3.2 - k * 0.8) * rng.uniform(0.9, 1.2)
        obj(f"{tid}_crown{k}", parent=tid, pos=[0, h * (0.45 + k * 0.17), 0], scale=[s, h * 0.35, s],
            components=[mesh("cone", "leaves")])
    keep_out.append((x, z, 2.2))
    trees += 1

scene = {
    "settings": {
        "physics": {"gravity": [0, -9.81, 0]},
        "navigation": {"agentRadius": 0.5, "agentHeight": 2.0, "agentClimb": 0.4, "maxSlope": 40,
                       "cellSize": 0.25},
        "render": {"ambient": [0.05, 0.06, 0.09], "fogColor": [0.04, 0.05, 0.08], "fogStart": 8,
                   "fogEnd": 55, "clearColor": [0.03, 0.04, 0.07]},
    },
    "objects": objects,
}
with open(OUT, "w", encoding="utf-8") as f:
    json.dump(scene, f, ensure_ascii=False, indent=1)
    f.write("\n")
print(f"wrote {OUT}: {len(objects)} objects, {trees} trees")
