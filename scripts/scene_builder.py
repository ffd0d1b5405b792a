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
