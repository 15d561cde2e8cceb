#!/usr/bin/env python3
"""Writes the battle maps "desert" and "city" as Tiled JSON (assets/maps/<name>.json).

The JSON files are the assets: a map maker opens them in Tiled and moves things about there.
This script only made the first layout; run it again only to start a map over from scratch
(it overwrites the file).

    tools/make_maps.py [desert|city ...]   (default: both)

Units: one tile is 32 pixels and one world unit; sizes below are in tiles, Tiled's y runs
down. Both maps are point-symmetric about their centre, so neither side has the better half.
Blue starts in the west, red in the east; the capture zone is in the middle.
"""

import json
import math
import os
import sys

PX = 32  # pixels per tile and per world unit


class Map:
    def __init__(self, width, height, properties):
        self.width, self.height = width, height
        self.properties = properties
        self.layers = []  # (name, [objects])
        self.next_id = 1

    def layer(self, name):
        for n, objects in self.layers:
            if n == name:
                return objects
        self.layers.append((name, []))
        return self.layers[-1][1]

    def add(self, layer, type_, x, y, w=0, h=0, name="", rotation=0, ellipse=False, template=None, props=None):
        """A rectangle (or ellipse) from its top-left corner, or a point when w and h are 0."""
        o = {"id": self.next_id, "name": name, "type": type_, "x": x * PX, "y": y * PX,
             "width": w * PX, "height": h * PX, "rotation": rotation, "visible": True}
        self.next_id += 1
        if w == 0 and h == 0:
            o["point"] = True
        if ellipse:
            o["ellipse"] = True
        properties = []
        if template:
            properties.append({"name": "template", "type": "string", "value": template})
        for key, value in (props or {}).items():
            kind = "bool" if isinstance(value, bool) else "float" if isinstance(value, (int, float)) else "string"
            properties.append({"name": key, "type": kind, "value": value})
        if properties:
            o["properties"] = properties
        self.layer(layer).append(o)
        return o

    def add_centred(self, layer, type_, cx, cy, w, h, rotation=0, **kw):
        """A rectangle by its centre, turned clockwise by `rotation` degrees (Tiled turns
        objects about their top-left corner, so the corner moves with the turn)."""
        a = math.radians(rotation)
        x = cx - (w / 2 * math.cos(a) - h / 2 * math.sin(a))
        y = cy - (w / 2 * math.sin(a) + h / 2 * math.cos(a))
        return self.add(layer, type_, round(x, 3), round(y, 3), w, h, rotation=rotation, **kw)

    # Point symmetry: everything placed on one half is placed mirrored on the other.
    def mirror_rect(self, x, y, w, h):
        return self.width - x - w, self.height - y - h

    def pair(self, layer, type_, x, y, w=0, h=0, **kw):
        self.add(layer, type_, x, y, w, h, **kw)
        mx, my = self.mirror_rect(x, y, w, h)
        self.add(layer, type_, mx, my, w, h, **kw)

    def pair_centred(self, layer, type_, cx, cy, w, h, rotation=0, **kw):
        self.add_centred(layer, type_, cx, cy, w, h, rotation, **kw)
        self.add_centred(layer, type_, self.width - cx, self.height - cy, w, h, rotation, **kw)

    def border(self, template=None):
        W, H = self.width, self.height
        self.add("walls", "Wall", 0, 0, W, 1, name="North", template=template)
        self.add("walls", "Wall", 0, H - 1, W, 1, name="South", template=template)
        self.add("walls", "Wall", 0, 1, 1, H - 2, name="West", template=template)
        self.add("walls", "Wall", W - 1, 1, 1, H - 2, name="East", template=template)

    def spawns(self, points):
        """Blue spawn points (x, y) in the west; red gets them mirrored, facing back."""
        for x, y in points:
            self.add("spawns", "BlueSpawn", x, y, rotation=90)
        for x, y in points:
            self.add("spawns", "RedSpawn", self.width - x, self.height - y, rotation=270)

    def to_json(self):
        layers = []
        for i, (name, objects) in enumerate(self.layers, start=1):
            layers.append({"id": i, "name": name, "type": "objectgroup", "visible": True, "opacity": 1,
                           "x": 0, "y": 0, "draworder": "topdown", "objects": objects})
        props = [{"name": "pixelsPerUnit", "type": "float", "value": PX}]
        # A value "#AARRGGBB" is a Tiled colour, anything else a string.
        props += [{"name": k, "type": "color" if v.startswith("#") else "string", "value": v}
                  for k, v in self.properties.items()]
        return {"type": "map", "version": "1.10", "tiledversion": "1.10.2", "orientation": "orthogonal",
                "renderorder": "right-down", "width": self.width, "height": self.height,
                "tilewidth": PX, "tileheight": PX, "infinite": False,
                "nextlayerid": len(layers) + 1, "nextobjectid": self.next_id,
                "properties": props, "tilesets": [], "layers": layers}


# The layer order of every map: decals first (the ground's look), then what tanks meet.
LAYERS = ["decals", "walls", "buildings", "bushes", "spawns", "capture", "bonuses"]


def new_map(width, height, ground, background):
    """`ground`: the template drawn under the map; `background`: the colour beyond its edge."""
    m = Map(width, height, {"ground": ground, "background": background})
    for name in LAYERS:
        m.layer(name)
    return m


def desert():
    """Open sand: long lanes from side to side, rock outcrops for cover, a few mud-brick
    houses, dry scrub. The base lies in the open with two outcrops beside it."""
    m = new_map(90, 56, "Map/DesertGround", "#ff9c7f4e")
    m.border()
    # Dunes: the look of the sand only, tanks and shells cross them.
    for cx, cy, w, h, rot in [(20, 12, 16, 5, -12), (34, 44, 18, 6, 8), (12, 44, 10, 4, 20),
                              (44, 20, 12, 4, -5), (58, 8, 12, 4, 15), (30, 27, 8, 3, 30)]:
        m.pair_centred("decals", "Dune", cx, cy, w, h, rot)
    # Rock outcrops (round rocks: their size is their diameter).
    for cx, cy, d in [(28, 10, 5), (31, 13, 3), (18, 34, 4), (38, 38, 5), (41, 40, 3),
                      (56, 22, 3), (50, 14, 4), (24, 24, 3), (8, 8, 4), (10, 50, 3)]:
        m.pair_centred("walls", "Wall", cx, cy, d, d, template="Map/Rock")
    # Ruined walls on the flanks.
    m.pair("walls", "Wall", 16, 4, 1, 8)
    m.pair("walls", "Wall", 60, 46, 10, 1)
    # A farmstead on each flank.
    m.pair("buildings", "Building", 34, 3, 5, 4, name="Farmhouse", template="Map/Adobe")
    m.pair("buildings", "Building", 22, 45, 4, 4, name="Shed", template="Map/Adobe")
    for cx, cy, d in [(40, 8, 3), (18, 28, 3), (30, 40, 3.5), (62, 38, 3)]:
        m.pair_centred("bushes", "Bush", cx, cy, d, d, ellipse=True, template="Map/Scrub")
    m.spawns([(6, 22), (6, 28), (6, 34), (12, 22), (12, 28), (12, 34)])
    m.add("capture", "CapZone", 40, 23, 10, 10, name="Base")
    m.pair("bonuses", "MedicalBonusMini", 24, 16)
    m.add("bonuses", "MedicalBonusBig", 45, 14)
    m.add("bonuses", "MedicalBonusBig", 45, 42)
    m.pair("bonuses", "ShieldBonus", 45, 5)
    return m


def city():
    """Streets between blocks: concrete blocks that stand for the whole battle, houses along
    the streets that a tank or a shell knocks down, barricades across the long streets. Each
    side starts on a square at its end of the town; the base is the central crossroads."""
    m = new_map(72, 48, "Map/CityGround", "#ff34363a")
    m.border()
    W, H = m.width, m.height
    # Blocks (x0, y0, x1, y1) in three columns and three rows; streets are 9 tiles wide
    # between them: x 23..32 and 40..49, y 12..21 and 27..36.
    cols = [(13, 23), (32, 40), (49, 59)]
    rows = [(1, 12), (21, 27), (36, 47)]
    blocks = []
    for ci, (x0, x1) in enumerate(cols):
        for ri, (y0, y1) in enumerate(rows):
            if ci == 1 and ri == 1:
                continue  # the central square: the base
            blocks.append((x0, y0, x1, y1))
    # Pavements a tile wide round every block, under the houses; the square is paved too.
    for x0, y0, x1, y1 in blocks:
        m.add("decals", "Pavement", x0 - 1, max(y0 - 1, 1), x1 - x0 + 2, min(y1 + 1, H - 1) - max(y0 - 1, 1))
    m.add("decals", "Pavement", 32, 21, 8, 6, name="Square")
    # Dashes along the middle of the streets.
    for y in (16.5, 31.5):
        x = 13.0
        while x + 4 <= 59:
            m.add("decals", "RoadMarking", x, y - 0.15, 4, 0.3)
            x += 6
    for x in (27.5, 44.5):
        y = 2.0
        while y + 4 <= H - 2:
            if not 18 < y + 2 < 30:  # not across the base
                m.add_centred("decals", "RoadMarking", x, y + 2, 4, 0.3, rotation=90)
            y += 6
    # Each block: houses three tiles deep along its street sides, a concrete core behind them.
    DEPTH, GAP, HOUSE = 3, 0.5, 4
    for x0, y0, x1, y1 in blocks:
        north, south = y0 > 1, y1 < H - 1
        west, east = True, True
        cx0, cy0 = x0 + DEPTH * west, y0 + DEPTH * north
        cx1, cy1 = x1 - DEPTH * east, y1 - DEPTH * south
        if cx1 - cx0 >= 2 and cy1 - cy0 >= 2:
            m.add("walls", "Wall", cx0, cy0, cx1 - cx0, cy1 - cy0, name="Block", template="Map/Concrete")
            rows_of_houses = []
            if north:
                rows_of_houses.append((x0, y0, x1, y0 + DEPTH, True))
            if south:
                rows_of_houses.append((x0, y1 - DEPTH, x1, y1, True))
            rows_of_houses.append((x0, cy0, x0 + DEPTH, cy1, False))
            rows_of_houses.append((x1 - DEPTH, cy0, x1, cy1, False))
        else:
            # A block between two streets: a core across it, houses at its ends.
            END = 2.5
            m.add("walls", "Wall", x0 + END, y0, x1 - x0 - 2 * END, y1 - y0, name="Block", template="Map/Concrete")
            rows_of_houses = [(x0, y0, x0 + END, y1, False), (x1 - END, y0, x1, y1, False)]
        for rx0, ry0, rx1, ry1, along_x in rows_of_houses:
            length = (rx1 - rx0) if along_x else (ry1 - ry0)
            n = max(1, round(length / HOUSE))
            size = (length - GAP * (n - 1)) / n
            for i in range(n):
                start = i * (size + GAP)
                if along_x:
                    m.add("buildings", "Building", rx0 + start, ry0, round(size, 3), ry1 - ry0, name="House")
                else:
                    m.add("buildings", "Building", rx0, ry0 + start, rx1 - rx0, round(size, 3), name="House")
    # Barricades that cut the long streets into shorter stretches, leaving a lane of 5.5 tiles.
    m.pair("walls", "Wall", 18, 12, 1, 3.5, name="Barricade")
    m.pair("walls", "Wall", 36, 27, 1, 3.5, name="Barricade")
    m.pair("walls", "Wall", 23, 40, 3.5, 1, name="Barricade")
    # Kiosks in the middle of the crossroads: a tank or a shell knocks them over, until then
    # they cut the last sight line down each street.
    for cx, cy in [(27.5, 16.5), (44.5, 16.5)]:
        m.pair_centred("buildings", "Building", cx, cy, 2.5, 2.5, name="Kiosk")
    # The squares at both ends: a few low walls and trees.
    m.pair("walls", "Wall", 3, 7, 6, 1)
    m.pair("walls", "Wall", 3, 40, 6, 1)
    for cx, cy, d in [(4, 3.5, 3), (10, 44, 3), (28, 4, 3.5)]:
        m.pair_centred("bushes", "Bush", cx, cy, d, d, ellipse=True)
    m.add_centred("bushes", "Bush", 36, 24, 3, 3, ellipse=True)  # cover in the base itself
    m.spawns([(4, 18), (4, 24), (4, 30), (10, 18), (10, 24), (10, 30)])
    m.add("capture", "CapZone", 31, 20, 10, 8, name="Base")
    m.pair("bonuses", "MedicalBonusMini", 27.5, 6)
    m.pair("bonuses", "MedicalBonusBig", 54, 16.5)
    m.add("bonuses", "ShieldBonus", 44.5, 24)
    m.add("bonuses", "ShieldBonus", 27.5, 24)
    return m


MAPS = {"desert": desert, "city": city}


def main(argv):
    names = argv or list(MAPS)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "maps")
    for name in names:
        if name not in MAPS:
            sys.exit(f"make_maps: no map \"{name}\" (known: {', '.join(MAPS)})")
        path = os.path.normpath(os.path.join(out, name + ".json"))
        with open(path, "w", encoding="utf-8") as f:
            json.dump(MAPS[name]().to_json(), f, indent=1, ensure_ascii=False)
            f.write("\n")
        print(f"make_maps: wrote {path}")


if __name__ == "__main__":
    main(sys.argv[1:])
