#!/usr/bin/env python3
"""Writes the research lines of the four nations: tank templates, their hull and turret
sprites, the shells of their guns, the four tree graphs and the hero way.

Every tank template is the T-50's template with this table's figures put in: the same
objects, components and field names, so battle code runs any of them unchanged. Geometry
follows the default tanks: one world unit is about one metre of the real vehicle, sprites are
64 pixels a unit, a turret sprite is a square whose upper half is the gun.

Run from the repository root:  python3 tools/tank-content.py
The five tanks that came before this table (T-50, Panzer III, M24, AMX_40, SU-76M) are read,
never written.
"""

import copy
import json
import math
import os
import uuid

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "resources")
SPRITES = "2D Tank Controller/Sprites"
PX = 64  # sprite pixels per world unit

LT, MT, HT, TD = 0, 1, 2, 3

# Shells of the new guns: calibre, type (0 AP, 1 HE), damage, penetration, velocity, lifetime.
SHELLS = {
    "AP50L60": (50, 0, 70, 90, 90, 1.6),
    "AP75L48": (75, 0, 110, 115, 85, 1.6),
    "AP75L70": (75, 0, 135, 150, 95, 1.6),
    "AP76L41": (76, 0, 115, 86, 80, 1.6),
    "AP76L52": (76, 0, 115, 125, 85, 1.6),
    "AP85": (85, 0, 160, 120, 85, 1.6),
    "AP88L56": (88, 0, 220, 145, 85, 1.6),
    "AP88L71": (88, 0, 240, 200, 95, 1.6),
    "AP90": (90, 0, 240, 160, 88, 1.6),
    "AP100": (100, 0, 250, 175, 90, 1.6),
    "AP105": (105, 0, 320, 200, 85, 1.6),
    "AP122": (122, 0, 390, 175, 80, 1.7),
    "HE152": (152, 1, 700, 80, 60, 1.8),
}

# Calibre of each shell, old and new, for the barrel's width on the turret sprite.
CALIBRE = {"AP45": 45, "AP47": 47, "AP50": 50, "AP75": 75, "AP76": 76, "HE76": 76}
CALIBRE.update({k: v[0] for k, v in SHELLS.items()})

# Nation colours: body, shade (outlines, deck, gun), marking.
NATION = {
    "USSR": {"body": "#4b5e2a", "shade": "#36441e", "mark": "star-red"},
    "Germany": {"body": "#5d6166", "shade": "#3f4246", "mark": "cross"},
    "Germany-late": {"body": "#b59b5b", "shade": "#7d6a3a", "mark": "cross", "camo": "#5e6b3a"},
    "USA": {"body": "#5b5a2e", "shade": "#41401f", "mark": "star-white"},
    "France": {"body": "#5f6f7f", "shade": "#44505c", "mark": "roundel"},
    "France-khaki": {"body": "#8a8560", "shade": "#5f5b3f", "mark": "roundel"},
}


def tank(name, nation, full, short, cls, level, mass, width, length, hp, top, reverse, traverse,
         turret_traverse, reload, shell, silver, hull, turret, gun, turret_r, turret_y, gold=0,
         clip=1, between=None, dispersion=1.4, view=350, casemate=False, gun_limit=0, paint=None):
    return dict(name=name, nation=nation, paint=paint or nation, full=full, short=short, cls=cls,
                level=level, mass=mass, width=width, length=length, hp=hp, top=top, reverse=reverse,
                traverse=traverse, turret_traverse=turret_traverse, reload=reload, clip=clip,
                between=between if between is not None else reload, dispersion=dispersion,
                shell=shell, silver=silver, gold=gold, view=view, hull=hull, turret=turret, gun=gun,
                turret_r=turret_r, turret_y=turret_y, casemate=casemate, gun_limit=gun_limit)


# Armour: (front, front slope, side, side slope, rear, rear slope), millimetres and degrees.
TANKS = [
    # USSR
    tank("T-34", "USSR", "T-34 model 1941", "T-34", MT, 4, 26500, 3.0, 5.9, 720, 54, 18, 42, 38, 3.4,
         "AP76L41", 32000, (45, 60, 45, 40, 40, 45), (52, 20, 52, 20, 52, 0), 2.9, 1.0, 0.4),
    tank("KV-1", "USSR", "KV-1", "KV-1", HT, 5, 47500, 3.3, 6.7, 1050, 34, 12, 26, 24, 3.2,
         "AP76L41", 64000, (90, 20, 75, 0, 60, 0), (95, 0, 75, 10, 75, 0), 3.1, 1.15, 0.6, dispersion=1.6),
    tank("KV-2", "USSR", "KV-2", "KV-2", HT, 6, 52000, 3.3, 6.95, 1300, 28, 10, 20, 12, 14.0,
         "HE152", 120000, (75, 25, 75, 0, 60, 0), (75, 0, 75, 0, 75, 0), 3.3, 1.4, 0.5, gold=1800,
         dispersion=2.2, view=330),
    tank("T-34-85", "USSR", "T-34-85", "T-34-85", MT, 6, 32000, 3.0, 6.1, 1150, 54, 18, 40, 34, 3.8,
         "AP85", 115000, (45, 60, 45, 40, 45, 45), (90, 0, 75, 20, 52, 0), 3.1, 1.1, 0.5),
    tank("IS-2", "USSR", "IS-2", "IS-2", HT, 7, 46000, 3.1, 6.8, 1550, 37, 14, 26, 20, 8.5,
         "AP122", 185000, (120, 55, 90, 15, 60, 45), (100, 10, 90, 20, 90, 0), 3.6, 1.2, 0.6,
         dispersion=1.9),
    tank("SU-85", "USSR", "SU-85", "SU-85", TD, 5, 29600, 3.0, 6.1, 850, 55, 18, 40, 22, 4.0,
         "AP85", 62000, (45, 50, 45, 20, 45, 0), (60, 20, 45, 20, 45, 0), 3.6, 0.7, 1.2,
         casemate=True, gun_limit=10, dispersion=1.1, view=420),
    tank("SU-100", "USSR", "SU-100", "SU-100", TD, 6, 31600, 3.0, 6.1, 1000, 48, 16, 38, 20, 6.0,
         "AP100", 112000, (75, 50, 45, 20, 45, 0), (110, 0, 45, 20, 45, 0), 4.2, 0.7, 1.3,
         casemate=True, gun_limit=10, dispersion=1.0, view=430),
    # Germany
    tank("Panzer IV", "Germany", "Panzerkampfwagen IV Ausf. H", "Pz. IV H", MT, 4, 25000, 2.9, 5.9,
         700, 40, 14, 38, 28, 3.6, "AP75L48", 33000, (80, 15, 30, 0, 20, 10), (50, 10, 30, 25, 30, 0),
         3.2, 1.05, 0.1, dispersion=1.2),
    tank("Leopard", "Germany", "VK 16.02 Leopard", "Leopard", LT, 5, 26000, 2.7, 4.74, 820, 60, 22,
         48, 40, 2.4, "AP50L60", 61000, (80, 10, 50, 0, 30, 0), (80, 0, 50, 20, 50, 0), 3.0, 0.95, -0.2,
         dispersion=1.5, view=420),
    tank("StuG III", "Germany", "Sturmgeschütz III Ausf. G", "StuG III G", TD, 4, 23900, 2.95, 5.5,
         620, 40, 14, 40, 20, 3.4, "AP75L48", 34000, (80, 20, 30, 0, 30, 10), (80, 10, 30, 10, 30, 0),
         3.2, 0.7, 0.8, casemate=True, gun_limit=12, dispersion=0.9, view=400),
    tank("Jagdpanzer IV", "Germany", "Jagdpanzer IV/70", "JgPz IV", TD, 5, 25800, 3.17, 5.9, 800, 40,
         14, 38, 20, 4.0, "AP75L70", 66000, (80, 50, 40, 30, 20, 0), (80, 45, 40, 30, 30, 0), 3.6,
         0.7, 0.9, casemate=True, gun_limit=12, dispersion=0.9, view=410, paint="Germany-late"),
    tank("Panther", "Germany", "Panzerkampfwagen V Panther", "Panther", MT, 6, 44800, 3.27, 6.87,
         1200, 46, 16, 32, 26, 4.2, "AP75L70", 118000, (80, 55, 40, 30, 40, 30),
         (100, 10, 45, 25, 45, 25), 4.1, 1.2, -0.1, dispersion=1.1, paint="Germany-late"),
    tank("Tiger I", "Germany", "Panzerkampfwagen VI Tiger", "Tiger I", HT, 6, 54000, 3.56, 6.3, 1350,
         38, 12, 24, 18, 6.4, "AP88L56", 122000, (100, 10, 80, 0, 80, 10), (120, 0, 80, 0, 80, 0), 3.7,
         1.35, 0.0, dispersion=1.3, paint="Germany-late"),
    tank("Tiger P", "Germany", "Tiger (P)", "Tiger (P)", HT, 7, 57000, 3.38, 6.8, 1550, 35, 12, 22, 16,
         7.6, "AP88L71", 170000, (200, 0, 80, 0, 80, 0), (100, 0, 80, 0, 80, 0), 4.3, 1.35, 0.3,
         gold=2500, dispersion=1.2, paint="Germany-late"),
    tank("Jagdpanther", "Germany", "Jagdpanther", "Jagdpanther", TD, 7, 45500, 3.42, 6.87, 1300, 46,
         16, 32, 18, 6.8, "AP88L71", 190000, (80, 55, 50, 30, 40, 35), (80, 55, 50, 30, 40, 0), 4.6,
         0.75, 1.0, casemate=True, gun_limit=11, dispersion=0.8, view=450, paint="Germany-late"),
    # USA
    tank("M4", "USA", "M4 Sherman", "M4", MT, 4, 30300, 2.62, 5.84, 740, 48, 16, 36, 32, 3.4, "AP75",
         32500, (51, 56, 38, 0, 38, 0), (76, 0, 51, 5, 51, 0), 3.2, 0.95, 0.0),
    tank("M10", "USA", "3in. GMC M10 Wolverine", "M10", TD, 4, 29600, 3.05, 5.97, 640, 48, 16, 34, 16,
         3.6, "AP76L52", 34000, (38, 55, 25, 38, 19, 0), (57, 45, 25, 20, 25, 0), 3.4, 1.1, -0.1,
         dispersion=1.0, view=400),
    tank("M4A3E2", "USA", "M4A3E2 Sherman Jumbo", "Jumbo", MT, 5, 38000, 2.9, 5.9, 900, 35, 14, 30, 24,
         3.6, "AP76L52", 60000, (102, 47, 76, 0, 38, 0), (140, 0, 100, 0, 100, 0), 3.4, 1.15, 0.0,
         gold=1200),
    tank("M6", "USA", "Heavy Tank M6", "M6", HT, 5, 57000, 3.1, 7.54, 1100, 35, 14, 24, 22, 4.0,
         "AP76L52", 65000, (100, 30, 60, 0, 40, 0), (83, 0, 83, 0, 83, 0), 3.6, 1.3, 0.5),
    tank("M36", "USA", "90mm GMC M36 Jackson", "M36", TD, 5, 29000, 3.05, 5.97, 800, 48, 16, 34, 18,
         5.2, "AP90", 64000, (38, 55, 25, 38, 19, 0), (76, 0, 32, 5, 25, 0), 3.8, 1.15, -0.2,
         dispersion=1.0, view=410),
    tank("M26", "USA", "M26 Pershing", "M26", MT, 6, 41900, 3.51, 6.33, 1180, 40, 16, 32, 26, 5.0,
         "AP90", 116000, (102, 46, 76, 0, 51, 10), (102, 0, 76, 0, 76, 0), 3.7, 1.25, 0.2),
    tank("T29", "USA", "Heavy Tank T29", "T29", HT, 7, 64000, 3.8, 7.6, 1600, 35, 12, 22, 18, 8.8,
         "AP105", 188000, (102, 54, 76, 0, 51, 0), (200, 0, 127, 0, 102, 0), 4.2, 1.5, 0.2,
         dispersion=1.5),
    # France
    tank("FCM 36 Pak 40", "France", "FCM 36 Pak 40", "FCM Pak 40", TD, 3, 12800, 2.14, 4.46, 560, 24,
         10, 32, 18, 3.4, "AP75L48", 25000, (40, 30, 40, 0, 20, 0), (20, 30, 20, 0, 15, 0), 3.2, 0.6,
         -0.3, gold=600, casemate=True, gun_limit=14, dispersion=1.0, view=400, paint="France-khaki"),
    tank("S35", "France", "Somua S35", "S35", MT, 4, 19500, 2.12, 5.38, 680, 40, 15, 40, 34, 2.0,
         "AP47", 30000, (47, 22, 40, 0, 25, 0), (56, 0, 46, 25, 46, 0), 2.8, 0.75, 0.2),
    tank("B1", "France", "Char B1 bis", "B1", HT, 4, 31500, 2.58, 6.37, 820, 28, 12, 26, 24, 2.2,
         "AP47", 31000, (60, 20, 60, 0, 55, 0), (56, 0, 46, 20, 46, 0), 2.9, 0.8, 0.6),
    tank("S35 CA", "France", "S35 CA", "S35 CA", TD, 5, 20000, 2.3, 5.5, 780, 40, 15, 36, 20, 3.0,
         "AP75L48", 63000, (40, 10, 40, 0, 25, 0), (50, 20, 40, 10, 25, 0), 3.3, 0.65, 0.9,
         casemate=True, gun_limit=12, dispersion=1.0, view=410),
    tank("ARL 44", "France", "ARL 44", "ARL 44", HT, 6, 48000, 3.4, 7.1, 1300, 37, 14, 24, 20, 5.4,
         "AP90", 120000, (120, 45, 60, 0, 50, 0), (110, 10, 60, 10, 50, 0), 3.9, 1.2, 0.6),
    tank("AMX 13 75", "France", "AMX 13 75", "AMX 13 75", LT, 6, 13700, 2.51, 4.88, 920, 64, 23, 50, 44,
         18.0, "AP75L70", 116000, (40, 55, 20, 0, 15, 0), (40, 10, 20, 0, 20, 0), 3.6, 0.9, -0.5,
         clip=6, between=2.0, dispersion=1.6, view=420, paint="France-khaki"),
    tank("ARL V39", "France", "ARL V39", "ARL V39", TD, 6, 29000, 3.0, 6.0, 1000, 50, 16, 36, 20, 6.4,
         "AP105", 114000, (40, 50, 30, 15, 20, 0), (60, 50, 30, 15, 20, 0), 4.2, 0.75, 0.6,
         casemate=True, gun_limit=15, dispersion=1.0, view=430, paint="France-khaki"),
    tank("AMX M4 45", "France", "AMX M4 mle. 45", "AMX M4 45", HT, 7, 43000, 3.4, 7.0, 1500, 40, 14,
         26, 22, 8.0, "AP100", 186000, (90, 55, 50, 0, 40, 0), (120, 10, 60, 10, 50, 0), 3.9, 1.25,
         0.4),
]

# The trees: (template, graph x, graph y, leads to ...). Columns follow the tier, rows the
# class (gold tanks above, heavies, mediums and lights, destroyers below).
TREES = {
    "USSR": [
        ("T-50", 100, 350, ["T-34", "SU-76M"]),
        ("T-34", 300, 350, ["T-34-85", "KV-1"]),
        ("KV-1", 500, 200, ["IS-2", "KV-2"]),
        ("KV-2", 700, 50, []),
        ("T-34-85", 700, 350, []),
        ("IS-2", 900, 200, []),
        ("SU-76M", 100, 500, ["SU-85"]),
        ("SU-85", 500, 500, ["SU-100"]),
        ("SU-100", 700, 500, []),
    ],
    "Germany": [
        ("Panzer III", 100, 350, ["Panzer IV", "StuG III", "Leopard"]),
        ("Panzer IV", 300, 350, ["Panther", "Tiger I"]),
        ("Tiger I", 700, 200, ["Tiger P"]),
        ("Tiger P", 900, 50, []),
        ("Panther", 700, 350, []),
        ("StuG III", 300, 500, ["Jagdpanzer IV"]),
        ("Jagdpanzer IV", 500, 500, ["Jagdpanther"]),
        ("Jagdpanther", 900, 500, []),
        ("Leopard", 500, 650, []),
    ],
    "USA": [
        ("M24", 100, 350, ["M4", "M10"]),
        ("M4", 300, 350, ["M26", "M6", "M4A3E2"]),
        ("M4A3E2", 500, 50, []),
        ("M6", 500, 200, ["T29"]),
        ("T29", 900, 200, []),
        ("M26", 700, 350, []),
        ("M10", 300, 500, ["M36"]),
        ("M36", 500, 500, []),
    ],
    "France": [
        ("AMX_40", 100, 350, ["S35", "B1", "FCM 36 Pak 40"]),
        ("B1", 300, 200, ["ARL 44"]),
        ("ARL 44", 700, 200, ["AMX M4 45"]),
        ("AMX M4 45", 900, 200, []),
        ("S35", 300, 350, ["AMX 13 75", "S35 CA"]),
        ("AMX 13 75", 700, 350, []),
        ("FCM 36 Pak 40", 300, 650, []),
        ("S35 CA", 500, 500, ["ARL V39"]),
        ("ARL V39", 700, 500, []),
    ],
}

# The hero way: (cups, kind, title, amount, picture or tank). The rank steps sit on the
# configuration's rank thresholds; the rewards between them grow with the cups.
HERO_WAY = [
    (0, "rank", "Рядовой", 0, "Ranks\\Ранг-0"),
    (50, "silver", "Серебро", 5000, "UI/Sprites/Silver"),
    (100, "rank", "Ефрейтор", 0, "Ranks\\Ранг-1"),
    (200, "gold", "Золото", 50, "UI/Sprites/Gold"),
    (300, "rank", "Младший сержант", 0, "Ranks\\Ранг-2"),
    (450, "tank", "", 0, "SU-76M"),
    (600, "rank", "Сержант", 0, "Ranks\\Ранг-3"),
    (800, "silver", "Серебро", 15000, "UI/Sprites/Silver"),
    (1000, "rank", "Старший сержант", 0, "Ranks\\Ранг-4"),
    (1250, "gold", "Золото", 100, "UI/Sprites/Gold"),
    (1500, "rank", "Старшина", 0, "Ranks\\Ранг-5"),
    (1800, "tank", "", 0, "Panzer IV"),
    (2200, "rank", "Прапорщик", 0, "Ranks\\Ранг-6"),
    (2600, "silver", "Серебро", 50000, "UI/Sprites/Silver"),
    (3000, "rank", "Младший лейтенант", 0, "Ranks\\Ранг-7"),
    (3500, "gold", "Золото", 250, "UI/Sprites/Gold"),
    (4000, "rank", "Лейтенант", 0, "Ranks\\Ранг-8"),
    (4700, "tank", "", 0, "M26"),
    (5500, "rank", "Старший лейтенант", 0, "Ranks\\Ранг-9"),
]


def r2(v):
    return round(v, 4)


# ---------------------------------------------------------------------------------------------
# Templates


def find(children, name):
    return next(c for c in children if c["name"] == name)


def armour(obj, thickness, angle):
    for c in obj["components"]:
        if c["type"] == "ArmorController":
            c["ArmorThickness"] = thickness
            c["ArmorAngle"] = angle


def box(obj, size):
    for c in obj["components"]:
        if c["type"] == "BoxCollider2D":
            c["size"] = [r2(size[0]), r2(size[1])]


def plates(collision, figures, half_w, half_l, depth):
    front, front_a, side, side_a, rear, rear_a = figures
    for plate in collision["children"]:
        n, x = plate["name"], plate["position"][0]
        if n == "F":
            plate["position"] = [0, r2(half_l - depth / 2)]
            box(plate, (2 * half_w - 2 * depth, depth))
            armour(plate, front, front_a)
        elif n == "B":
            plate["position"] = [0, r2(-(half_l - depth / 2))]
            box(plate, (2 * half_w - 2 * depth, depth))
            armour(plate, rear, rear_a)
        elif n == "SB":
            plate["position"] = [r2(math.copysign(half_w - depth / 2, x)), 0]
            box(plate, (depth, 2 * half_l - 2 * depth))
            armour(plate, side, side_a)


def make_template(base, t):
    d = copy.deepcopy(base)
    name, w, l = t["name"], t["width"], t["length"]
    d["name"] = name
    for c in d["components"]:
        if c["type"] == "Rigidbody2D":
            c["mass"] = t["mass"]
        elif c["type"] == "BoxCollider2D":
            c["size"] = [w, l]
        elif c["type"] == "SpriteRenderer":
            c["sprite"] = f"{SPRITES}/{name} Hull"
            c["size"] = [w, l]
        elif c["type"] == "TankController":
            level = t["level"]
            c.update({
                "tankID": t["id"], "TankName": t["full"], "ShortName": t["short"], "TankType": t["cls"],
                "MaxHealth": t["hp"], "MaxTrackHealth": 100 + 30 * (level - 3),
                "TrackRepairTime": 6 if t["cls"] == HT else 5,
                "TopSpeed": t["top"], "ReverseSpeed": t["reverse"], "TraverseSpeed": t["traverse"],
                "TurretTraverseSpeed": t["turret_traverse"],
                # The hull's drag holds it at about TopSpeed under full power (see the hull drive).
                "EnginePower": round(t["top"] * t["mass"] * 1.25e-4),
                "HasNoTurret": t["casemate"], "GunTraverseLimit": t["gun_limit"],
                "ReloadTime": t["reload"], "ShellCount": t["clip"], "ReloadTimeBetweenShoots": t["between"],
                "DispersionAngle": t["dispersion"], "ShellPath": "Shells/" + t["shell"],
                "PushingForce": round(t["mass"] / 100), "silver": t["silver"], "gold": t["gold"],
                "range_review": t["view"], "level": level,
            })
    children = d["children"]
    # Hull plates lie inside the tracks, 0.3 thick, as on the default tanks.
    plates(find(children, "HullCollision"), t["hull"], w / 2 - 0.55, l / 2, 0.3)
    track_thickness = 15 if t["cls"] == LT else 20 + 5 * (t["cls"] == HT)
    for name_, sx, sy in (("TrackFL", -1, 1), ("TrackFR", 1, 1), ("TrackRL", -1, -1), ("TrackRR", 1, -1)):
        track = find(children, name_)
        track["position"] = [r2(sx * (w / 2 - 0.275)), r2(sy * l / 4)]
        box(track, (0.55, l / 2 - 0.05))
        armour(track, track_thickness, 0)
        for c in track["components"]:
            if c["type"] == "SpriteRenderer":
                c["size"] = [0.55, r2(l / 2 - 0.05)]
        for c in track["children"][0]["components"]:
            c["size"] = [0.6, r2(l / 2)]
    turret = find(children, "Turret")
    turret["position"] = [0, t["turret_y"]]
    r, gun = t["turret_r"], t["gun"]
    for c in turret["components"]:
        if c["type"] == "CircleCollider2D":
            c["radius"] = r
        elif c["type"] == "SpriteRenderer":
            c["sprite"] = f"{SPRITES}/{name} Turret"
            c["size"] = [r2(2 * gun), r2(2 * gun)]
    tc = find(turret["children"], "TurretCollision")
    plates(tc, t["turret"], r, r, 0.24)
    # The turret plates of the default tanks sit 0.12 inside the ring and span 1.6 radii.
    for plate in tc["children"]:
        if plate["name"] in ("F", "B"):
            plate["position"][1] = r2(math.copysign(r - 0.12, plate["position"][1]))
            box(plate, (1.6 * r, 0.24))
        else:
            plate["position"][0] = r2(math.copysign(r - 0.12, plate["position"][0]))
            box(plate, (0.24, 1.6 * r))
    find(turret["children"], "ShellOrigin")["position"] = [0, r2(gun + 0.25), -1]
    find(turret["children"], "ShootParticles")["position"] = [0, gun]
    find(children, "Exhaust")["position"] = [0.5, r2(-l / 2)]
    find(children, "UiTarget")["position"] = [0, r2(l / 2 + 1.2)]
    return d


# ---------------------------------------------------------------------------------------------
# Sprites


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            + "".join("  " + line + "\n" for line in body) + "</svg>\n")


def star(cx, cy, r, fill, stroke=None):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.4
        pts.append(f"{cx + rr * math.cos(a):.1f},{cy + rr * math.sin(a):.1f}")
    extra = f' stroke="{stroke}" stroke-width="1.5"' if stroke else ""
    return f'<polygon points="{" ".join(pts)}" fill="{fill}"{extra}/>'


def marking(kind, cx, cy, r):
    if kind == "star-red":
        return [star(cx, cy, r, "#b3261e", "#e8e0c8")]
    if kind == "star-white":
        return [f'<circle cx="{cx:.1f}" cy="{cy:.1f}" r="{r:.1f}" fill="none" stroke="#e8e8e0" stroke-width="3"/>',
                star(cx, cy, r * 0.9, "#e8e8e0")]
    if kind == "cross":
        a, b = r, r * 0.36
        return [f'<path d="M{cx - b:.1f} {cy - a:.1f} h{2 * b:.1f} v{a - b:.1f} h{a - b:.1f} v{2 * b:.1f} '
                f'h{b - a:.1f} v{a - b:.1f} h{-2 * b:.1f} v{b - a:.1f} h{b - a:.1f} v{-2 * b:.1f} h{a - b:.1f} Z" '
                f'fill="#1a1a1a" stroke="#f0f0f0" stroke-width="2"/>']
    if kind == "roundel":
        return [f'<circle cx="{cx:.1f}" cy="{cy:.1f}" r="{r:.1f}" fill="#c8102e"/>',
                f'<circle cx="{cx:.1f}" cy="{cy:.1f}" r="{r * 0.66:.1f}" fill="#f4f4f4"/>',
                f'<circle cx="{cx:.1f}" cy="{cy:.1f}" r="{r * 0.33:.1f}" fill="#1f3a93"/>']
    return []


def hull_svg(t):
    p = NATION[t["paint"]]
    body, shade = p["body"], p["shade"]
    w, h = round(t["width"] * PX), round(t["length"] * PX)
    x0, x1, y0, y1 = 31, w - 31, 4, h - 4
    bw = x1 - x0
    out = []
    if t["cls"] == MT and t["paint"] in ("USSR", "Germany-late") or t["cls"] == LT:
        # A sloped glacis: the front corners are cut.
        c = 22
        out.append(f'<polygon points="{x0 + c},{y0} {x1 - c},{y0} {x1},{y0 + c * 2} {x1},{y1 - 8} {x1 - 8},{y1} '
                   f'{x0 + 8},{y1} {x0},{y1 - 8} {x0},{y0 + c * 2}" fill="{body}" stroke="{shade}" stroke-width="6"/>')
    else:
        out.append(f'<rect x="{x0}" y="{y0}" width="{bw}" height="{y1 - y0}" rx="{6 if t["cls"] == HT else 10}" '
                   f'fill="{body}" stroke="{shade}" stroke-width="6"/>')
    if "camo" in p:
        # Green patches over the dark yellow, kept inside the hull's outline.
        for i, (fx, fy) in enumerate(((0.3, 0.15), (0.7, 0.33), (0.35, 0.52), (0.68, 0.7))):
            cx, cy, rx, ry = x0 + bw * fx, y0 + (y1 - y0) * fy, bw * 0.2, (y1 - y0) * 0.05
            slant = ry if i % 2 else -ry
            out.append(f'<polygon points="{cx - rx:.0f},{cy + slant:.0f} {cx - rx * 0.3:.0f},{cy - ry:.0f} '
                       f'{cx + rx:.0f},{cy - slant:.0f} {cx + rx * 0.3:.0f},{cy + ry:.0f}" '
                       f'fill="{p["camo"]}" opacity="0.75"/>')
    # Engine deck at the rear: a grille, longer on heavies.
    deck = 24 if t["cls"] != HT else 40
    out.append(f'<rect x="{x0 + 14}" y="{y1 - deck - 12}" width="{bw - 28}" height="{deck}" rx="4" fill="{shade}"/>')
    for gx in range(x0 + 22, x1 - 20, 12):
        out.append(f'<line x1="{gx}" y1="{y1 - deck - 8}" x2="{gx}" y2="{y1 - 16}" stroke="{body}" stroke-width="3"/>')
    # The nose marker every hull carries, so the front reads at a glance.
    mid = w / 2
    out.append(f'<polygon points="{mid - 18:.1f},{y0 + 14} {mid + 18:.1f},{y0 + 14} {mid:.1f},{y0}" fill="{shade}"/>')
    if t["casemate"]:
        # The fighting compartment is a fixed superstructure over the gun mount.
        ty = h / 2 - t["turret_y"] * PX
        top = max(y0 + 10, ty - t["turret_r"] * PX * 1.3)
        depth = t["turret_r"] * PX * 3.2
        out.append(f'<rect x="{x0 + 8}" y="{top:.0f}" width="{bw - 16}" height="{depth:.0f}" rx="5" '
                   f'fill="{shade}" stroke="{shade}" stroke-width="4" opacity="0.85"/>')
        out.append(f'<rect x="{x0 + 18}" y="{top + 10:.0f}" width="{bw - 36}" height="{depth - 20:.0f}" rx="4" '
                   f'fill="{body}"/>')
        out.append(f'<circle cx="{x0 + bw * 0.7:.0f}" cy="{top + depth * 0.6:.0f}" r="9" fill="{shade}"/>')
    if t["cls"] == HT:
        # Side skirts or sponsons: a heavy's hull reads wide.
        out.append(f'<line x1="{x0 + 6}" y1="{y0 + 30}" x2="{x0 + 6}" y2="{y1 - 30}" stroke="{shade}" stroke-width="4"/>')
        out.append(f'<line x1="{x1 - 6}" y1="{y0 + 30}" x2="{x1 - 6}" y2="{y1 - 30}" stroke="{shade}" stroke-width="4"/>')
    # The nation's marking on the rear deck.
    out += marking(p["mark"], mid, y1 - deck - 36, min(16, bw * 0.16))
    return svg(w, h, out)


def turret_svg(t):
    p = NATION[t["paint"]]
    body, shade = p["body"], p["shade"]
    s = round(2 * t["gun"] * PX)
    c = s / 2
    r = t["turret_r"] * PX
    gw = 8 + CALIBRE[t["shell"]] * 0.11
    out = [f'<rect x="{c - gw / 2:.2f}" y="2" width="{gw:.2f}" height="{c:.1f}" fill="{shade}" stroke="#222" stroke-width="2"/>']
    if t["shell"] in ("AP122", "AP88L71", "AP100", "AP85", "AP90", "AP105", "AP75L70"):
        # Muzzle brake.
        out.append(f'<rect x="{c - gw:.2f}" y="2" width="{2 * gw:.2f}" height="{gw * 1.4:.1f}" rx="2" fill="{shade}" stroke="#222" stroke-width="2"/>')
    nation = t["nation"]
    if t["casemate"]:
        # A gun mount without a turret: the mantlet and a little of the superstructure roof.
        m = r * 1.1
        out.append(f'<rect x="{c - m:.1f}" y="{c - m * 0.6:.1f}" width="{2 * m:.1f}" height="{m * 1.2:.1f}" rx="6" '
                   f'fill="{body}" stroke="{shade}" stroke-width="4"/>')
        out.append(f'<rect x="{c - gw:.1f}" y="{c - m * 0.9:.1f}" width="{2 * gw:.1f}" height="{m * 0.8:.1f}" rx="4" fill="{shade}"/>')
        return svg(s, s, out)
    if nation == "Germany" or t["name"] in ("KV-2",):
        # Flat-sided boxy turret with a rear bustle.
        out.append(f'<rect x="{c - r:.1f}" y="{c - r * 0.9:.1f}" width="{2 * r:.1f}" height="{r * 2:.1f}" rx="{r * 0.25:.1f}" '
                   f'fill="{body}" stroke="{shade}" stroke-width="6"/>')
        out.append(f'<rect x="{c - r * 0.55:.1f}" y="{c - r * 1.05:.1f}" width="{r * 1.1:.1f}" height="{r * 0.3:.1f}" rx="4" fill="{shade}"/>')
    elif nation == "USSR" and t["cls"] == MT:
        # The six-sided cast turret.
        pts = " ".join(f"{c + r * math.cos(math.pi / 6 + i * math.pi / 3) * 1.05:.1f},"
                       f"{c + r * math.sin(math.pi / 6 + i * math.pi / 3) * 0.95:.1f}" for i in range(6))
        out.append(f'<polygon points="{pts}" fill="{body}" stroke="{shade}" stroke-width="6"/>')
    elif nation == "USA" or t["name"] in ("AMX 13 75",):
        # Rounded cast turret, longer than wide, with its bustle.
        out.append(f'<ellipse cx="{c:.1f}" cy="{c + r * 0.15:.1f}" rx="{r * 0.95:.1f}" ry="{r * 1.15:.1f}" '
                   f'fill="{body}" stroke="{shade}" stroke-width="6"/>')
    else:
        out.append(f'<circle cx="{c:.1f}" cy="{c:.1f}" r="{r:.1f}" fill="{body}" stroke="{shade}" stroke-width="6"/>')
    # Commander's cupola.
    out.append(f'<circle cx="{c + r * 0.35:.1f}" cy="{c + r * 0.3:.1f}" r="{r * 0.22:.1f}" fill="{shade}"/>')
    if p["mark"] in ("star-red", "star-white", "roundel"):
        out += marking(p["mark"], c - r * 0.4, c + r * 0.4, r * 0.2)
    return svg(s, s, out)


def coin(color, shade, letter):
    return svg(64, 64, [
        f'<circle cx="32" cy="32" r="28" fill="{color}" stroke="{shade}" stroke-width="4"/>',
        f'<circle cx="32" cy="32" r="19" fill="none" stroke="{shade}" stroke-width="2"/>',
        f'<text x="32" y="41" font-family="DejaVu Sans" font-size="24" font-weight="bold" '
        f'text-anchor="middle" fill="{shade}">{letter}</text>'])


# ---------------------------------------------------------------------------------------------
# Graphs


def guid(*parts):
    return str(uuid.uuid5(uuid.NAMESPACE_URL, "tanks-graph:" + "/".join(parts)))


def graph(name, nodes):
    links, data = [], []
    for prefab, x, y, leads in nodes:
        data.append({"Guid": guid(name, prefab), "DialogText": prefab, "TankPrefab": prefab, "Position": [x, y]})
        for target in leads:
            links.append({"BaseNodeGuid": guid(name, prefab), "PortName": "Next", "TargetNodeGuid": guid(name, target)})
    return {"NodeLinks": links, "DialogNodeData": data}


def write(path, text):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def dump(value):
    return json.dumps(value, ensure_ascii=False, indent=2) + "\n"


def main():
    with open(os.path.join(ROOT, "T-50.json"), encoding="utf-8") as f:
        base = json.load(f)
    for name, (cal, kind, dmg, pen, vel, life) in SHELLS.items():
        write(f"2D Tank Controller/Shells/{name}.json", dump({
            "template": "2D Tank Controller/Shells/Shell", "name": name,
            "components": [{"type": "ShellController", "Caliber": cal, "shellType": kind, "Damage": dmg,
                            "Penetration": pen, "Velocity": vel, "Lifetime": life}]}))
    for i, t in enumerate(TANKS):
        t["id"] = 6 + i  # 1 to 5 are the tanks that came before
        write(t["name"] + ".json", dump(make_template(base, t)))
        write(f"{SPRITES}/{t['name']} Hull.svg", hull_svg(t))
        write(f"{SPRITES}/{t['name']} Turret.svg", turret_svg(t))
    for nation, nodes in TREES.items():
        write(f"Kestrelworks/{nation}.asset", dump(graph(nation, nodes)))
    write("UI/Sprites/Gold.svg", coin("#e6bd5e", "#8a6a1e", "G"))
    write("UI/Sprites/Silver.svg", coin("#c9ced4", "#6c737b", "S"))
    steps = []
    for i, (cups, kind, title, amount, picture) in enumerate(HERO_WAY, start=1):
        step = f"HeroWay/Step {i:02d}"
        fields = {"type": "StepController", "Title": title, "Count": cups, "IsGold": kind == "gold",
                  "IsSilver": kind == "silver", "IsTank": kind == "tank", "IsRank": kind == "rank",
                  "image": "" if kind == "tank" else picture, "GoldOrSilverCount": amount,
                  "Tank": picture if kind == "tank" else ""}
        write(step + ".json", dump({"name": f"Step {i:02d}", "components": [fields]}))
        # One column a step, alternating between two rows, each step leading to the next.
        steps.append((step, 100 + 150 * (i - 1), 100 if i % 2 else 250,
                      [f"HeroWay/Step {i + 1:02d}"] if i < len(HERO_WAY) else []))
    write("Kestrelworks/HeroWay.asset", dump(graph("HeroWay", steps)))


if __name__ == "__main__":
    main()
