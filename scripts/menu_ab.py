#!/usr/bin/env python3
"""Makes a content folder whose menu holds two versions of the menu's 3D world, for timing one
against the other in one process (frames alternate between them, so the machine's load falls
on both alike):

    python3 scripts/menu_ab.py OLD_MENU.json NEW_MENU.json /tmp/ab
    NW_BENCH_AB=1 NW_BENCH_CONTENT=/tmp/ab taskset -c 0,1 \\
        build/release/bench/game/bench_play --render 1280x720 --frames 240 --only menu

The rows marked [A] are OLD's world, [B] NEW's. Everything but content/scenes/menu.json is
this checkout's own content, linked; the menu's screens and camera are OLD's.
"""
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")


def world(doc):
    """The objects of the 3D world: all before the interface's canvas, less the camera."""
    objs = doc["objects"]
    end = next(i for i, o in enumerate(objs) if o["id"] == "canvas")
    return [o for o in objs[:end] if o["id"] != "menuCamera"]


def renamed(objs, root, suffix):
    out = []
    for o in objs:
        o = json.loads(json.dumps(o))
        o["id"] = root if o["id"] == "world" else o["id"] + suffix
        if "parent" in o:
            p = o["parent"][1:]
            o["parent"] = "#" + (root if p == "world" else p + suffix)
        out.append(o)
    return out


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        old = json.load(f)
    with open(sys.argv[2], encoding="utf-8") as f:
        new = json.load(f)
    out = sys.argv[3]
    objs = old["objects"]
    screens = objs[next(i for i, o in enumerate(objs) if o["id"] == "canvas"):]
    camera = [o for o in objs if o["id"] == "menuCamera"]
    both = dict(old, objects=camera + renamed(world(old), "worldA", "") +
                renamed(world(new), "worldB", "_b") + screens)
    os.makedirs(os.path.join(out, "scenes"), exist_ok=True)
    for name in os.listdir(ROOT):
        if name != "scenes" and not os.path.exists(os.path.join(out, name)):
            os.symlink(os.path.abspath(os.path.join(ROOT, name)), os.path.join(out, name))
    for name in os.listdir(os.path.join(ROOT, "scenes")):
        dst = os.path.join(out, "scenes", name)
        if name != "menu.json" and not os.path.exists(dst):
            os.symlink(os.path.abspath(os.path.join(ROOT, "scenes", name)), dst)
    with open(os.path.join(out, "scenes", "menu.json"), "w", encoding="utf-8") as f:
        json.dump(both, f, ensure_ascii=False)


main()
