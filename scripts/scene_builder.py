"""Small helpers for authoring scene files as code (see make_chapter1.py, make_chapter2.py).

A SceneBuilder collects scene objects in file order and checks that ids are unique; its
helpers make the common shapes of our levels: boxes with colliders, visual-only parts,
crates, lamps, walkthrough waypoints and on-screen widgets.
"""


class SceneBuilder:
    def __init__(self, digits=3):
        self.objects = []
        self.ids = set()
        self.digits = digits  # decimals kept for positions and scales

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
        height, girth, heading and crown sizes are drawn from rng, in that order."""
        h = rng.uniform(7, 12)
        r = rng.uniform(0.25, 0.4)
        self.obj(tid, parent=parent, pos=[x, 0, z], rot=[0, rng.uniform(0, 360), 0])
        self.obj(tid + "_trunk", parent=tid, pos=[0, h * 0.3, 0], scale=[r * 2, h * 0.6, r * 2],
                 components=[self.mesh("cylinder", "bark"),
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
        """A flat shape of the map at the level's (x, z); higher layers draw over lower."""
        return self.obj(id, parent=map_id + "/board", pos=[x, layer * 0.2, z], rot=[0, yaw, 0] if yaw else None,
                        scale=[sx, 0.1, sz], components=[self.mesh(kind, material)])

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

    def hiding_place(self, id, x, z, player, size=(2.4, 1.6, 2.4), yaw=0):
        """The bunker volume of a low place; build what hides it over it."""
        return self.obj(id, pos=[x, 0, z], rot=[0, yaw, 0] if yaw else None, prefab="hiding_place",
                        overrides={"hide": {"bunker": {"sitPlayer": "#" + player},
                                            "BoxCollider": {"size": list(size), "center": [0, size[1] / 2, 0]}}})

    def raised_cover(self, id, x, z, w, d, material, post_material, player, clear=2.2, yaw=0):
        """A deck w by d on four posts with `clear` metres under it (a crouched player gets in,
        a standing one does not), and the hiding place under it reaching half a metre
        beyond its edges, so the player is held low while getting under."""
        self.obj(id, parent="world", pos=[x, 0, z], rot=[0, yaw, 0] if yaw else None)
        self.solid_box(id + "Deck", [0, clear + 0.1, 0], [w, 0.2, d], material, parent=id)
        for k, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)]):
            self.solid_box(f"{id}Post{k}", [sx * (w / 2 - 0.2), clear / 2, sz * (d / 2 - 0.2)], [0.18, clear, 0.18],
                           post_material, parent=id)
        return self.hiding_place(id + "Hide", x, z, player, size=(w + 1, 2.0, d + 1), yaw=yaw)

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
            "hantzanyato": f"#{player}/busyHint:Text", "playerAnim": f"#{player}/hands:Animator"}
        for k in range(6):
            fields[f"Take{'' if k == 0 else k}"] = f"#{item_buttons}/take{k}"
            fields[f"Drop{'' if k == 0 else k}"] = f"#{item_buttons}/drop{k}"
        fields.update(extra or {})
        ovr = {"controller": {"pauseScript": fields},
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
