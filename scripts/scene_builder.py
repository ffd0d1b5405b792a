"""Small helpers for authoring scene files as code (see make_chapter1.py, make_chapter2.py).

A SceneBuilder collects scene objects in file order and checks that ids are unique; its
helpers make the common shapes of our levels: boxes with colliders, visual-only parts,
crates, lamps, walkthrough waypoints and on-screen widgets.
"""
import copy
import json
import os
import re

PREFABS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "prefabs")
import math


# Places on the view of the hand points beside the player's own (see hand_point): the scaled
# one a little nearer; the one for the small carried items (keys, a bolt) above the fist at
# the player's own hand point, where they would hide.
SCALED_HAND = (0.28, -0.3, 0.95)
SMALL_HAND = (0.25, -0.2, 0.9)


class SceneBuilder:
    def __init__(self, digits=3):
        self.objects = []
        self.ids = set()
        self.digits = digits  # decimals kept for positions and scales
        self.map_shapes = []  # what map_rect drew, for the phone's screen

    def obj(self, id, name=None, parent=None, pos=None, rot=None, scale=None, tag=None, active=None,
            components=None, **extra):
        assert id not in self.ids, id
        self.ids.add(id)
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
            o["position"] = [round(v, self.digits) for v in pos]
        if rot is not None:
            o["rotation"] = [round(v, 3) for v in rot]
        if scale is not None:
            o["scale"] = [round(v, self.digits) for v in scale]
        if components:
            o["components"] = components
        o.update(extra)
        self.objects.append(o)
        return o

    def prefab_objects(self, id, prefab, pos=None, rot=None, scale=None, types=None, overrides=None):
        """The objects of a prefab written out in the scene, as an instance of it would make
        them (the root takes the id, the others "ID/THEIR-ID"), for a level that gives some of
        them components of other types: types maps an object's id in the prefab to
        {"PrefabType": "LevelType"}; overrides, as an instance's, map an object's id to
        {"Type": {fields}} (by the level's type) or {"active": bool}."""
        with open(os.path.join(PREFABS, prefab + ".json"), encoding="utf-8") as f:
            doc = json.load(f)
        types, overrides = types or {}, overrides or {}
        root = next(o["id"] for o in doc["objects"] if "parent" not in o)
        local = {o["id"] for o in doc["objects"]}

        def scene_id(pid):
            return id if pid == root else f"{id}/{pid}"

        def ref(value):
            # References inside the prefab name its own objects first.
            if isinstance(value, str):
                m = re.match(r"#([^:]+)(?::(\w+))?(.*)$", value)
                if not m or m.group(1) not in local:
                    return value
                t = m.group(2)
                t = types.get(m.group(1), {}).get(t, t) if t else None
                return "#" + scene_id(m.group(1)) + (":" + t if t else "") + m.group(3)
            if isinstance(value, list):
                return [ref(v) for v in value]
            if isinstance(value, dict):
                return {k: ref(v) for k, v in value.items()}
            return value

        for o in doc["objects"]:
            own = overrides.get(o["id"], {})
            comps = []
            for c in copy.deepcopy(o.get("components", [])):
                c = ref(c)
                c["type"] = types.get(o["id"], {}).get(c["type"], c["type"])
                c.update(own.get(c["type"], {}))
                comps.append(c)
            is_root = o["id"] == root
            self.obj(scene_id(o["id"]), name=o.get("name"), tag=o.get("tag"),
                     parent=None if is_root else scene_id(o["parent"][1:]),
                     pos=pos if is_root else o.get("position"), rot=rot if is_root else o.get("rotation"),
                     scale=scale if is_root else o.get("scale"), active=own.get("active", o.get("active")),
                     components=comps)

    @staticmethod
    def mesh(kind, material):
        return {"type": "MeshRenderer", "mesh": "asset:mesh/" + kind, "material": "asset:material/" + material}

    @staticmethod
    def box_collider(trigger=False, size=None, center=None):
        c = {"type": "BoxCollider"}
        if size:
            c["size"] = size
        if center:
            c["center"] = center
        if trigger:
            c["isTrigger"] = True
        return c

    def solid_box(self, id, pos, size, material, rot=None, parent=None, collide=True):
        """A box with a matching collider: walls, floors, crates."""
        comps = [self.mesh("box", material)]
        if collide:
            comps.append(self.box_collider())
        return self.obj(id, parent=parent, pos=pos, rot=rot, scale=size, components=comps)

    def visual(self, id, parent, kind, material, pos=(0, 0, 0), scale=(1, 1, 1), rot=None):
        return self.obj(id, parent=parent, pos=list(pos), rot=rot, scale=list(scale),
                        components=[self.mesh(kind, material)])

    def tiles(self, id, parent, rect, top, material, size, depth=1.0, sides="nsew", flat=True):
        """The top of a slab over rect (x0, x1, z0, z1), drawn as tiles cut on a grid of size
        metres from the world's origin. An object is lit by at most four lamps, picked for it
        as a whole, so a slab as wide as a field shows only the pools of the four nearest the
        player; each tile takes the lamps that reach it. With flat, a tile is a plane at top
        but where it lies on an edge of rect named in sides (n: +z, s: -z, e: +x, w: -x): there
        it is a box depth deep, showing that face as the slab did; without, all are boxes.
        The textures map in world space, so the tiles join without a seam."""
        def cuts(lo, hi):
            inner = [k * size for k in range(math.floor(lo / size) + 1, math.ceil(hi / size))]
            return [lo] + [c for c in inner if lo + 1 < c < hi - 1] + [hi]

        x0, x1, z0, z1 = rect
        xs, zs = cuts(x0, x1), cuts(z0, z1)
        for i, (a, b) in enumerate(zip(xs, xs[1:])):
            for k, (c, d) in enumerate(zip(zs, zs[1:])):
                edge = ("w" in sides and a == x0) or ("e" in sides and b == x1) or \
                       ("s" in sides and c == z0) or ("n" in sides and d == z1)
                if flat and not edge:
                    self.visual(f"{id}Tile{i}_{k}", parent, "plane", material, pos=((a + b) / 2, top, (c + d) / 2),
                                scale=(b - a, 1, d - c))
                else:
                    self.visual(f"{id}Tile{i}_{k}", parent, "box", material,
                                pos=((a + b) / 2, top - depth / 2, (c + d) / 2), scale=(b - a, depth, d - c))

    def hand_point(self, id, camera, pos, scale=1):
        """Another hand point on the view, beside the player's own. A scaled one serves the
        items whose take and drop set their local scale (a take sets it while the item is
        detached, a drop while it is still under the hand point): under it such an item lies at
        drop scale x this scale and shows in the hand at its take scale, so one model can read
        well both on the ground and in the hand."""
        return self.obj(id, parent=camera, pos=list(pos), scale=[scale] * 3 if scale != 1 else None)

    def item_visuals(self, id, parts, scale=1.0):
        """An item's visible parts, given as (primitive, position, size, material[, rotation])
        in metres as the item lies, under an item whose own scale is scale."""
        for k, part in enumerate(parts):
            kind, ppos, psize, pmat = part[:4]
            self.visual(f"{id}_model{k}", id, kind, pmat, pos=[v / scale for v in ppos],
                        scale=[v / scale for v in psize], rot=part[4] if len(part) > 4 else None)

    def crate(self, id, pos, size=0.8, material="wood", rot=None, parent=None):
        return self.solid_box(id, [pos[0], size / 2, pos[1]], [size, size, size], material, rot=rot,
                              parent=parent)

    def point_light(self, id, pos, color, intensity, rng_, lamp=True, parent=None):
        comps = [{"type": "Light", "kind": "point", "color": color, "intensity": intensity, "range": rng_}]
        if lamp:
            comps.append(self.mesh("sphere", "lampGlow"))
        return self.obj(id, parent=parent, pos=pos, scale=[0.18, 0.22, 0.18] if lamp else None,
                        components=comps)

    def waypoint(self, id, x, z, y=0):
        """A marker the walkthrough walks to or looks at (doorways, places off the mesh)."""
        return self.obj(id, pos=[x, y, z])

    @staticmethod
    def ui_rect(anchor, size, pivot=None):
        r = {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "sizeDelta": size}
        if pivot:
            r["pivot"] = pivot
        return r

    def ui_image(self, id, parent, pos, size, sprite, anchor=(0.5, 0.5), color=None, enabled=True,
                 onclick=None, active=None):
        img = {"type": "Image", "sprite": "asset:sprite/" + sprite}
        if color:
            img["color"] = color
        if not enabled:
            img["enabled"] = False
        comps = [self.ui_rect(list(anchor), size), img]
        if onclick is not None:
            comps.append({"type": "Button", "onClick": onclick})
        return self.obj(id, parent=parent, pos=[pos[0], pos[1], 0], active=active, components=comps)

    def ui_text(self, id, parent, pos, size, text, font=40, anchor=(0.5, 0.5), enabled=True, color=None):
        t = {"type": "Text", "text": text, "fontSize": font}
        if color:
            t["color"] = color
        if not enabled:
            t["enabled"] = False
        return self.obj(id, parent=parent, pos=[pos[0], pos[1], 0],
                        components=[self.ui_rect(list(anchor), size), t])

    def pine(self, tid, x, z, rng, parent="world"):
        """A pine from primitives: a trunk with a collider and three cones of crown. Its
        height, girth, heading and crown sizes are drawn from rng, in that order. The trunk
        is an open tube: its foot stands in the ground and its top inside the second cone."""
        h = rng.uniform(7, 12)
        r = rng.uniform(0.25, 0.4)
        self.obj(tid, parent=parent, pos=[x, 0, z], rot=[0, rng.uniform(0, 360), 0])
        self.obj(tid + "_trunk", parent=tid, pos=[0, h * 0.3, 0], scale=[r * 2, h * 0.6, r * 2],
                 components=[self.mesh("tube", "bark"),
                             {"type": "CapsuleCollider", "radius": 0.5, "height": 1}])
        for k in range(3):
            s = (3.2 - k * 0.8) * rng.uniform(0.9, 1.2)
            self.obj(f"{tid}_crown{k}", parent=tid, pos=[0, h * (0.45 + k * 0.17), 0],
                     scale=[s, h * 0.35, s], components=[self.mesh("cone", "leaves")])

    # --- Shared level pieces (prefabs in content/prefabs) -----------------------------------

    def opening(self, id, stop, yaw, player, interf, figure_pos, figure_target, figure_yaw=0, figure_scale=1.4):
        """The 17 s opening: the bus drives in along the road and stops at `stop` (x, z),
        heading `yaw`; the figure at figure_pos (2.3 m times figure_scale tall) watches the
        bus, then turns to figure_target. The player instance must be authored inactive."""
        self.obj(id, pos=[stop[0], 0, stop[1]], rot=[0, yaw, 0], prefab="opening",
                 overrides={"opening": {"catscenes": {"player": "#" + player, "interf": interf}}})
        self.obj(id + "Figure", pos=[figure_pos[0], 0, figure_pos[1]], rot=[0, figure_yaw, 0],
                 scale=[figure_scale] * 3, prefab="figure", overrides={
                     "figure": {"sleshka": {"targetBus": f"#{id}/bus", "target": "#" + figure_target}},
                     "head": {"sleshka2": {"target": "#" + figure_target}}})

    def rules_screen(self, id, parent, chapter):
        """The rules screen, a child of the player object (it shows when the player comes);
        returns the pauseScript fields that label it (the goal of `chapter`, 1 or 2, only)."""
        self.obj(id, parent=parent, prefab="rules_screen")
        return {"pravilo": f"#{id}/title", "naidite" if chapter == 1 else "naidite2": f"#{id}/goal",
                "continue1": f"#{id}/continueText"}

    def map_view(self, id, parent_ui, point, fov=62):
        """The map view above the level with its open and close buttons on parent_ui (the
        level's own part of the player's canvas) and a marker on the level screens' point,
        which follows the player. Returns the pauseScript fields that belong to it. Draw
        the map with map_rect."""
        self.obj(id, pos=[0, 175, 0], prefab="map_view", overrides={
            "map": {"Mapp": {"mapIcon1": f"#{id}Open:Image", "mapIcon2": f"#{id}Close:Image"}},
            "camera": {"Camera": {"fieldOfView": fov}}})
        self.ui_image(id + "Open", parent_ui, (-260, -100), [120, 120], "map", anchor=(1, 1),
                      onclick=[f"#{id}:Mapp.mapOn"])
        self.ui_image(id + "Close", parent_ui, (-260, -100), [120, 120], "mapClose", anchor=(1, 1),
                      enabled=False, onclick=[f"#{id}:Mapp.mapOn2"])
        self.obj(id + "You", parent=point, scale=[3.2, 0.4, 3.2], components=[self.mesh("sphere", "mapPlayer")])
        self.obj(id + "YouRing", parent=point, pos=[0, -0.3, 0], scale=[6, 0.1, 6],
                 components=[self.mesh("cylinder", "mapEdge")])
        return {"map1": f"#{id}Open:Image", "map2": f"#{id}Close:Image", "map": f"#{id}/camera"}

    def map_rect(self, id, map_id, x, z, sx, sz, material, yaw=0, layer=1, kind="box"):
        """A flat shape of the map at the level's (x, z); higher layers draw over lower. The
        map's camera looks straight down on it, so a round one is only the top of its
        cylinder (a disc)."""
        self.map_shapes.append((id, x, z, sx, sz, material, yaw, layer, kind))
        if kind == "cylinder":
            return self.obj(id, parent=map_id + "/board", pos=[x, layer * 0.2 + 0.05, z],
                            rot=[0, yaw, 0] if yaw else None, scale=[sx, 0.1, sz],
                            components=[self.mesh("disc", material)])
        return self.obj(id, parent=map_id + "/board", pos=[x, layer * 0.2, z], rot=[0, yaw, 0] if yaw else None,
                        scale=[sx, 0.1, sz], components=[self.mesh(kind, material)])

    def phone_screen_map(self, id, follow, skip_layers=(1,)):
        """The map drawn so far (map_rect) in small on the screen of the phone instance id,
        north up, the whole level fitted in, with a marker where `follow` (the player) is;
        the forest's trees (layer 1) are left out, so the roads, paths and buildings read on
        so small a screen. Call it after the map."""
        shapes = [m for m in self.map_shapes if m[7] not in skip_layers]
        x0 = min(x - sx / 2 for _, x, _, sx, _, _, _, _, _ in shapes)
        x1 = max(x + sx / 2 for _, x, _, sx, _, _, _, _, _ in shapes)
        z0 = min(z - sz / 2 for _, _, z, _, sz, _, _, _, _ in shapes)
        z1 = max(z + sz / 2 for _, _, z, _, sz, _, _, _, _ in shapes)
        # The phone's screen is 0.14 by 0.25 m, its face 1 cm in front of the phone's centre.
        fit = min(0.13 / (x1 - x0), 0.24 / (z1 - z0))
        board = self.obj(id + "Screen", parent=id, pos=[0, 0.01, -0.0101], scale=[fit] * 3)
        for sid, x, z, sx, sz, material, yaw, layer, kind in shapes:
            # Map metres in the board's plane: x right, the level's z up; each layer a little
            # nearer the eye than the one below it.
            pos = [x - (x0 + x1) / 2, z - (z0 + z1) / 2, -(layer + 1) * 0.05]
            if kind == "cylinder":  # its axis turned toward the eye
                self.obj(id + "Screen_" + sid, parent=board["id"], pos=pos, rot=[90, 0, 0],
                         scale=[sx, 0.04, sz], components=[self.mesh(kind, material)])
            else:
                self.obj(id + "Screen_" + sid, parent=board["id"], pos=pos, rot=[0, 0, -yaw] if yaw else None,
                         scale=[sx, sz, 0.04], components=[self.mesh(kind, material)])
        top = max(m[7] for m in shapes) + 2
        self.obj(id + "ScreenYou", parent=board["id"], pos=[0, 0, -top * 0.05], rot=[90, 0, 0],
                 scale=[6, 0.04, 6], components=[self.mesh("cylinder", "mapPlayer"), {
                     "type": "MapMarker", "follow": "#" + follow,
                     "origin": [round((x0 + x1) / 2, 3), 0, round((z0 + z1) / 2, 3)]}])

    def phone_map(self, id, camera, player, parent_ui):
        """The phone under the player's view that raises with its own show and hide buttons."""
        self.obj(id, parent=camera, prefab="phone_map", overrides={"phone": {"PhoneMap": {
            "thisMapOn": f"#{id}Show:Image", "MapOffing": f"#{id}Hide:Image", "player": "#" + player}}})
        self.ui_image(id + "Show", parent_ui, (-420, -100), [120, 120], "phone", anchor=(1, 1),
                      onclick=[f"#{id}:PhoneMap.MapOn"])
        self.ui_image(id + "Hide", parent_ui, (-420, -100), [120, 120], "phoneDown", anchor=(1, 1),
                      enabled=False, onclick=[f"#{id}:PhoneMap.MapOff"])

    def edge_zones(self, id, half, depth, notice, height=6):
        """Notice zones along the inside of the four boundary walls of a square level that
        runs from -half to half (the walls' inner faces)."""
        inner = half - depth / 2
        for k, (x, z, sx, sz) in enumerate([(inner, 0, depth, half * 2), (-inner, 0, depth, half * 2),
                                            (0, inner, half * 2, depth), (0, -inner, half * 2, depth)]):
            self.notice_zone(f"{id}{k}", x, z, sx, sz, notice, height)

    def notice_zone(self, id, x, z, sx, sz, notice, height=6):
        """One notice zone: a box sx by sz on the ground centred at (x, z) that shows notice
        while the player's body is inside (a wall's inner face, a river bank)."""
        return self.obj(id, pos=[x, 0, z], prefab="zone_notice", overrides={"zone": {
            "exitToZone": {"exitText": notice},
            "BoxCollider": {"size": [sx, height, sz], "center": [0, height / 2, 0]}}})

    def breakable_crate(self, id, x, z, yaw=0, y=0.03):
        return self.obj(id, pos=[x, y, z], rot=[0, yaw, 0] if yaw else None, prefab="crate_breakable")

    def hiding_place(self, id, x, z, player, size=(2.4, 1.6, 2.4), yaw=0, centre=(0, 0)):
        """The bunker volume of a low place; build what hides it over it. centre: where the
        volume's middle lies in the place's own frame (x across, z forward)."""
        yr = math.radians(yaw)
        x += centre[0] * math.cos(yr) + centre[1] * math.sin(yr)
        z += -centre[0] * math.sin(yr) + centre[1] * math.cos(yr)
        return self.obj(id, pos=[x, 0, z], rot=[0, yaw, 0] if yaw else None, prefab="hiding_place",
                        overrides={"hide": {"bunker": {"sitPlayer": "#" + player},
                                            "BoxCollider": {"size": list(size), "center": [0, size[1] / 2, 0]}}})

    # A shelter in its own frame: x across, z from its front (-z) to its back (+z).
    SHELTER_CLEAR = 2.5  # under the roof: a crouched player (1.5 m) gets in, a standing one (3 m) not
    SHELTER_DOOR = 2.4   # the doorway at the left end of the front, and the passage to it: wide
    #                      enough for the navigation mesh (agents 0.5 m round) to go in
    SHELTER_PILE = 4.2   # how far the woodpile reaches past the doorway: to the right wall, so
    #                      that the passage opens to the right side, not round the pile's end
    SHELTER_SIZE = (6.4, 3.4)  # inside, across and deep
    # The monster (4 m tall, far over the roof) kills within 6 m of its root, which walks a
    # metre over the ground, of a player whose origin sinks about 0.9 m under it crouched in
    # a hiding place: so within this much across the ground. It stops where it kills.
    MONSTER_KILL_REACH = 5.6
    _shelters_checked = set()  # sizes already shown to hide

    @classmethod
    def shelter_walls(cls, w=SHELTER_SIZE[0], d=SHELTER_SIZE[1]):
        """The solid parts of a shelter w by d, in its own frame: (name, cx, cz, sx, sz, height)."""
        t, door, lane = 0.2, cls.SHELTER_DOOR, cls.SHELTER_DOOR + 0.2
        door_r = -w / 2 + door  # the doorway's right edge
        pile_r = door_r + cls.SHELTER_PILE
        front = -d / 2
        return [("Back", 0, d / 2, w + t, t, cls.SHELTER_CLEAR),
                ("Right", w / 2, 0, t, d + t, cls.SHELTER_CLEAR),
                # The left wall runs on past the front to the woodpile, closing the passage's end.
                ("Left", -w / 2, (d / 2 + front - lane) / 2, t, d + lane + t, cls.SHELTER_CLEAR),
                ("Front", (door_r + w / 2) / 2, front, w / 2 - door_r, t, cls.SHELTER_CLEAR),
                ("Pile", (-w / 2 + pile_r) / 2, front - lane - 0.2, pile_r + w / 2, 0.6, 2.0)]

    @classmethod
    def shelter_walked_into(cls, w=SHELTER_SIZE[0], d=SHELTER_SIZE[1], agent=0.5, body=0.45):
        """Whether a monster hunting a player hidden anywhere in a shelter w by d would have
        to walk in under its roof to kill them. The passage in front runs along the whole
        front wall (the woodpile reaches past the right wall), and the monster walks it
        `agent` off the wall: from there every place a `body` round player can keep still
        inside, the back corners the farthest, lies within its reach."""
        assert -w / 2 + cls.SHELTER_DOOR + cls.SHELTER_PILE >= w / 2, "the passage must span the front"
        passage = -d / 2 - 0.1 - agent  # the nearest it comes along the front wall (0.2 thick)
        return (d / 2 - body) - passage >= cls.MONSTER_KILL_REACH

    @classmethod
    def shelter_seen_from(cls, w=SHELTER_SIZE[0], d=SHELTER_SIZE[1], keep=1.0, near=6, far=20):
        """Where a shelter fails to hide: the places, from `near` to `far` metres from its
        middle, from which a straight line reaches a player (0.45 m round) keeping still
        within `keep` of the middle without meeting its walls. Empty when it hides."""
        walls = [(cx - sx / 2, cx + sx / 2, cz - sz / 2, cz + sz / 2) for _, cx, cz, sx, sz, _ in cls.shelter_walls(w, d)]

        def blocked(ax, az, bx, bz):
            for x0, x1, z0, z1 in walls:  # the segment against each box (slab test)
                t0, t1 = 0.0, 1.0
                for p, q0, q1, lo, hi in ((ax, ax, bx, x0, x1), (az, az, bz, z0, z1)):
                    dv = q1 - q0
                    if abs(dv) < 1e-9:
                        if not lo <= p <= hi:
                            break
                        continue
                    ta, tb = sorted(((lo - p) / dv, (hi - p) / dv))
                    t0, t1 = max(t0, ta), min(t1, tb)
                    if t0 > t1:
                        break
                else:
                    return True
            return False

        mx, mz = 0.0, -0.25  # the hiding place's middle
        targets = [(mx + keep * math.cos(a) + 0.45 * math.cos(b), mz + keep * math.sin(a) + 0.45 * math.sin(b))
                   for a in [k * math.pi / 4 for k in range(8)] for b in [k * math.pi / 4 for k in range(8)]]
        targets += [(mx + 0.45 * math.cos(b), mz + 0.45 * math.sin(b)) for b in [k * math.pi / 8 for k in range(16)]]
        seen = []
        for r in range(near, far + 1):
            for k in range(720):
                a = k * math.pi / 360
                ox, oz = mx + r * math.cos(a), mz + r * math.sin(a)
                if any(not blocked(ox, oz, tx, tz) for tx, tz in targets):
                    seen.append((round(ox, 1), round(oz, 1)))
        return seen

    def shelter(self, id, x, z, player, yaw=0, w=SHELTER_SIZE[0], d=SHELTER_SIZE[1], wall="planks", roof="rust",
                pile="bark"):
        """A low plank shelter a hunted player crouches into, walled down to the ground. Its
        doorway is at the left end of its front (-z), behind a woodpile that closes the way
        in from the left, so the only way in is along the passage between the pile and the
        front wall, and no straight line from outside passes the doorway and then turns right
        into the shelter: whoever keeps still in its middle cannot be seen from anywhere
        outside (the monster looks at the player's feet, low over the ground). The hiding
        place fills it and reaches half a metre out of the doorway, so the player is held
        low from before the roof's edge; its middle is the place to keep still."""
        if (w, d) not in self._shelters_checked:
            seen = self.shelter_seen_from(w, d)
            assert not seen, f"a shelter {w} by {d} can be seen into from {seen[:3]}"
            # Its head would come through the roof if it had to walk in.
            assert not self.shelter_walked_into(w, d), f"a shelter {w} by {d} is too deep to kill into"
            self._shelters_checked.add((w, d))
        self.obj(id, parent="world", pos=[x, 0, z], rot=[0, yaw, 0] if yaw else None)
        clear = self.SHELTER_CLEAR
        for name, cx, cz, sx, sz, h in self.shelter_walls(w, d):
            if name != "Pile":
                self.solid_box(id + name, [cx, h / 2, cz], [sx, h, sz], wall, parent=id)
                continue
            # The woodpile: a collider over rows of logs lying along it.
            self.obj(id + name, parent=id, pos=[cx, h / 2, cz], components=[self.box_collider(size=[sx, h, sz])])
            for row in range(4):
                for k, dz in enumerate([-0.14, 0.14] if row % 2 == 0 else [0.0]):
                    self.visual(f"{id}{name}Log{row}{k}", id + name, "cylinder", pile,
                                pos=(0.08 * (row % 2), -h / 2 + 0.25 + row * 0.5, dz),
                                scale=(0.5, sx - 0.1 * (row % 2), 0.5), rot=[0, 0, 90])
        # The roof, flush with the front wall (under an overhang a player could stand up). Its
        # boards stop at the outer faces of the other walls: the monster, walking right along a
        # wall, carries its arms and shoulders at the roof's height, and eaves would cut into
        # them. The collider keeps the eaves' reach, so that the sight lines and the ways round
        # a shelter stay as they were measured.
        self.obj(id + "Roof", parent=id, pos=[0, clear + 0.1, 0.2], scale=[w + 0.6, 0.2, d + 0.4],
                 components=[self.box_collider()])
        self.visual(id + "RoofBoards", id, "box", roof, pos=(0, clear + 0.1, 0.05), scale=(w + 0.2, 0.2, d + 0.1))
        return self.hiding_place(id + "Hide", x, z, player, size=(w - 0.2, 2.0, d + 0.5), yaw=yaw,
                                 centre=(0, -0.25))

    def flies(self, id, lamp, below=0.35):
        """Flies circling under a lamp (a child of it)."""
        return self.obj(id, parent=lamp, pos=[0, -below / 0.22, 0], scale=[1 / 0.18, 1 / 0.22, 1 / 0.18],
                        prefab="flies")

    def level_screens(self, id, player, item_buttons, car, extra=None, overrides=None, control_at=None):
        """The level_screens instance with its pauseScript bound to the player prefab's
        controls and the first item_buttons instance, and the death and end screens' buttons
        to the car (restart, next chapter, menu). extra: more pauseScript fields; overrides:
        more overrides of the prefab's objects. control_at: the game time at which an
        opening passes control to the player; the pause button comes only then (the key
        "escape" pauses the opening too)."""
        fields = {
            "player": "#" + player, "GhostJoistick": f"#{player}/joystick", "stick": f"#{player}/knob:RectTransform",
            "SitDown": f"#{player}/standButton", "SitUp": f"#{player}/crouchButton", "sitOff": f"#{player}/crouchOff",
            "pricel": f"#{player}/crosshair:Image", "speed": f"#{player}/staminaBar:Image",
            "speedBack": f"#{player}/staminaBack:Image", "handZan": f"#{player}/busyHint:Text",
            "hantzanyato": f"#{player}/busyHint:Text", "playerAnim": f"#{player}/hands:Animator",
            "interf": f"#{player}/ui:Canvas"}
        for k in range(6):
            fields[f"Take{'' if k == 0 else k}"] = f"#{item_buttons}/take{k}"
            fields[f"Drop{'' if k == 0 else k}"] = f"#{item_buttons}/drop{k}"
        fields.update(extra or {})
        ovr = {"controller": {"pauseScript": fields},
               "deathScreen": {"ControlsCover": {"controls": f"#{player}/ui:Canvas"}},
               "deathRestart": {"Button": {"onClick": [f"#{car}:car.restart"]}},
               "endContinue": {"Button": {"onClick": [f"#{car}:car.NextLvl"]}},
               "endRestart": {"Button": {"onClick": [f"#{car}:car.restart"]}},
               "endExit": {"Button": {"onClick": [f"#{car}:car.Exit"]}}}
        ovr.update(overrides or {})
        if control_at is not None:
            ovr.setdefault("pauseButton", {})["active"] = False
            self.obj(id + "PauseComes", components=[
                {"type": "ActivateAfter", "target": f"#{id}/pauseButton", "seconds": control_at}])
        return self.obj(id, prefab="level_screens", overrides=ovr)
