#!/usr/bin/python3
"""Writes the game's maps (assets/maps/*.json) from the layouts drawn below.

Usage: tools/make_maps.py [OUT_DIR]   (default: assets/maps beside this folder)

The maps are in the JSON form the engine's legacy reader takes and Tiled 1.8 opens: properties
as objects of texts, tile properties under "tileproperties", layer data as plain lists of gids,
both tilesets embedded. The output is the same on every run. Tile ids are those of tools/tiles.md.

Coordinates in the layouts and the object lists are 1-based tiles (column, row), the way the
game counts them. A trigger covers the tile it is on; an NPC's rectangle is put one tile right
and down of the tile it stands on, because the game takes its tile as x / 32 and y / 32.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, os.pardir, "assets", "maps"))

TILE = 32
TOWN = 65  # firstgid of townTileset

# basicTileset ids
GRASS, DARK_GRASS, FLOWERS, ROAD, FLAGSTONES, FORD, BRIDGE, CAVE = 0, 1, 2, 3, 4, 5, 6, 7
WATER, TREE, ROCK, CLIFF, BUSH, SIGNPOST, PARAPET, LOOKOUT = 8, 9, 10, 11, 12, 13, 14, 15
ARROW_RIGHT, ARROW_DOWN, WHIRL, GUST, STAIRS_UP, STAIRS_DOWN, SAND, TALL_GRASS = range(16, 24)
WATER_ANIM = 24
PINE, DEAD_TREE, STUMP, MUSHROOMS, STEPPING_STONES, EARTH, LILIES, CHEST = range(40, 48)
# Water with grass along the named sides, and the inner corners.
SHORE = {"T": 28, "B": 29, "L": 30, "R": 31, "TL": 32, "TR": 33, "BL": 34, "BR": 35}
INNER = {"TL": 36, "TR": 37, "BL": 38, "BR": 39}

BASIC_SOLID = [8, 9, 10, 11, 12, 13, 14] + list(range(24, 42)) + [42, 46, 47]
TOWN_SOLID = [8, 9, 10, 11, 12, 13, 14, 15, 23, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34]


def basic(i):
    return 1 + i


def town(i):
    return TOWN + i


# One character of a layout: (ground gid, obstacle gid or 0). "~" is water, shaped by its shore.
LEGEND = {
    ".": (basic(GRASS), 0),
    ",": (basic(FLOWERS), 0),
    '"': (basic(DARK_GRASS), 0),
    ";": (basic(TALL_GRASS), 0),
    "m": (basic(MUSHROOMS), 0),
    "k": (basic(STEPPING_STONES), 0),
    "e": (basic(EARTH), 0),
    "s": (basic(SAND), 0),
    ":": (basic(ROAD), 0),
    "_": (basic(FLAGSTONES), 0),
    "f": (basic(FORD), 0),
    "=": (basic(BRIDGE), 0),
    "v": (basic(CAVE), 0),
    "^": (basic(STAIRS_UP), 0),
    ">": (basic(ARROW_RIGHT), 0),
    "@": (basic(WHIRL), 0),
    "%": (basic(GUST), 0),
    "~": (basic(WATER), 0),
    "l": (basic(LILIES), 0),
    "T": (basic(GRASS), basic(TREE)),
    "P": (basic(GRASS), basic(PINE)),
    "D": (basic(GRASS), basic(DEAD_TREE)),
    "S": (basic(GRASS), basic(STUMP)),
    "o": (basic(GRASS), basic(ROCK)),
    "b": (basic(GRASS), basic(BUSH)),
    "n": (basic(GRASS), basic(SIGNPOST)),
    "C": (basic(GRASS), basic(CLIFF)),
    "X": (basic(GRASS), basic(CHEST)),
    "c": (town(0), 0),
    "w": (town(1), 0),
    "*": (town(2), 0),
    "d": (town(1), town(3)),
    "G": (town(0), town(4)),
    "$": (town(1), town(5)),
    "a": (town(1), town(6)),
    "p": (town(7), 0),
    "H": (town(0), town(8)),
    "h": (town(0), town(24)),
    "W": (town(0), town(9)),
    "B": (town(0), town(34)),
    "Y": (town(0), town(26)),
    "F": (town(0), town(10)),
    "K": (town(1), town(11)),
    "U": (town(0), town(12)),
    "M": (town(0), town(13)),
    "r": (town(0), town(14)),
    "Z": (town(0), town(15)),
    "g": (basic(GRASS), town(23)),
    "Q": (town(0), town(31)),
    "x": (town(0), town(32)),
    "L": (town(0), town(33)),
    "E": (town(1), town(28)),
    "A": (town(1), town(29)),
    "O": (town(1), town(30)),
    "i": (town(27), 0),
}

# Cells a shore treats as water: the river bed runs on under fords and bridges.
WATERISH = set("~lf=")


def shore_tile(rows, c, r, wrap_x):
    """The water tile at (c, r) (0-based) with grass drawn along its land sides."""
    h, w = len(rows), len(rows[0])

    def land(dc, dr):
        cc, rr = c + dc, r + dr
        if rr < 0 or rr >= h:
            return False
        if cc < 0 or cc >= w:
            if not wrap_x:
                return False
            cc %= w
        return rows[rr][cc] not in WATERISH

    sides = ("T" if land(0, -1) else "") + ("B" if land(0, 1) else "")
    sides += ("L" if land(-1, 0) else "") + ("R" if land(1, 0) else "")
    if not sides:
        for key, (dc, dr) in (("TL", (-1, -1)), ("TR", (1, -1)), ("BL", (-1, 1)), ("BR", (1, 1))):
            if land(dc, dr):
                return basic(INNER[key])
        return basic(WATER_ANIM)
    if sides not in SHORE:
        raise ValueError("water at (%d,%d) has land on sides %s, which no tile draws" % (c + 1, r + 1, sides))
    return basic(SHORE[sides])


def tile_layers(rows, wrap_x):
    w = len(rows[0])
    for n, row in enumerate(rows):
        if len(row) != w:
            raise ValueError("layout row %d is %d wide, not %d" % (n + 1, len(row), w))
    ground, obstacles = [], []
    for r, row in enumerate(rows):
        for c, ch in enumerate(row):
            if ch not in LEGEND:
                raise ValueError("unknown layout mark %r at (%d,%d)" % (ch, c + 1, r + 1))
            g, o = LEGEND[ch]
            if ch == "~":
                g = shore_tile(rows, c, r, wrap_x)
            ground.append(g)
            obstacles.append(o)
    return ground, obstacles


def overlay(w, h, pieces):
    """A layer holding only the given tiles: {(col, row): gid} with 1-based tiles."""
    data = [0] * (w * h)
    for (c, r), gid in pieces.items():
        data[(r - 1) * w + (c - 1)] = gid
    return data


def roof(c, r, width, height, chimney=None):
    """Roof tiles over a house whose top-left tile is (c, r)."""
    out = {}
    for dr in range(height):
        for dc in range(width):
            if dr == 0:
                i = 16 if dc == 0 else 18 if dc == width - 1 else 17
            else:
                i = 19 if dc == 0 else 21 if dc == width - 1 else 20
                if chimney == (dc, dr):
                    i = 22
            out[(c + dc, r + dr)] = town(i)
    return out


def props(d):
    return {k: str(v) for k, v in d.items()}


def tileset(name, image, firstgid, solid, extra=None):
    tp = {str(i): {"solid": "true"} for i in solid}
    for i, more in (extra or {}).items():
        tp.setdefault(str(i), {}).update(more)
    return {
        "firstgid": firstgid, "name": name, "image": image, "imagewidth": 256, "imageheight": 256,
        "tilewidth": TILE, "tileheight": TILE, "spacing": 0, "margin": 0, "columns": 8,
        "tilecount": 64, "properties": {},
        "tileproperties": dict(sorted(tp.items(), key=lambda kv: int(kv[0]))),
    }


WATER_ANIMATION = {WATER_ANIM: {"animFrames": "[0,1,2,3]", "animFrameSelect": "relative",
                                "animDelay": "1600"}}


class Map:
    def __init__(self, rows, wrap_x=True, properties=None):
        self.rows = rows
        self.w, self.h = len(rows[0]), len(rows)
        self.wrap_x = wrap_x
        self.properties = properties or {}
        self.layers = []
        self.next_id = 1

    def _layer(self, name, props_, visible=True):
        return {"name": name, "x": 0, "y": 0, "width": self.w, "height": self.h, "opacity": 1,
                "visible": visible, "properties": props(props_)}

    def tiles(self, name, data, level, sprite_layer=False, visible=True):
        layer = self._layer(name, {"level": level, **({"spriteLayer": "true"} if sprite_layer else {})},
                            visible)
        layer.update({"type": "tilelayer", "data": data})
        self.layers.append(layer)

    def objects(self, name, level, objects):
        layer = self._layer(name, {"level": level})
        out = []
        for o in objects:
            o = dict(o)
            o.setdefault("name", "")
            o.setdefault("type", "")
            o.setdefault("rotation", 0)
            o.setdefault("visible", True)
            o["id"] = self.next_id
            self.next_id += 1
            out.append({k: o[k] for k in ("id", "name", "type", "x", "y", "width", "height",
                                          "rotation", "visible", "properties")})
        layer.update({"type": "objectgroup", "draworder": "topdown", "objects": out})
        self.layers.append(layer)

    def json(self):
        return {
            "type": "map", "version": 1.2, "tiledversion": "1.8.2", "orientation": "orthogonal",
            "renderorder": "right-down", "infinite": False, "width": self.w, "height": self.h,
            "tilewidth": TILE, "tileheight": TILE, "nextlayerid": len(self.layers) + 1,
            "nextobjectid": self.next_id, "properties": props(self.properties),
            "tilesets": [
                tileset("basicTileset", "../tilesets/tileset.png", 1, BASIC_SOLID, WATER_ANIMATION),
                tileset("townTileset", "../tilesets/town_tileset.png", TOWN, TOWN_SOLID),
            ],
            "layers": [dict(l, id=i + 1) for i, l in enumerate(self.layers)],
        }


def trigger(c, r, **kv):
    return {"x": (c - 1) * TILE, "y": (r - 1) * TILE, "width": TILE, "height": TILE,
            "properties": props({k.replace("_", " "): v for k, v in kv.items()})}


def start_pos(c, r):
    return {"name": "startPos", "x": 0, "y": 0, "width": 0, "height": 0,
            "properties": props({"x": c - 1, "y": r - 1})}


def monster_list(groups):
    return {"name": "enemies", "type": "monsterList", "x": 0, "y": 0, "width": 0, "height": 0,
            "properties": props({str(i + 1): g for i, g in enumerate(groups)})}


def npc(name, c, r, lines, frame_offset=None, sheet="images/npc_sheet.png", size=32, can_move=None):
    p = {"spriteSheet": sheet}
    if frame_offset is not None:
        p["frameOffset"] = frame_offset
    if can_move is not None:
        p["canMove"] = can_move
    for i, text in enumerate(lines):
        p["line%d" % (i + 1)] = text
    return {"name": name, "type": "npc", "x": c * TILE, "y": r * TILE, "width": size, "height": size,
            "properties": props(p)}


# ---------------------------------------------------------------------------------------------
# humanKingdom: the village where every run starts. A bridge leads north to the castle town, a
# cave in the eastern cliffs to the wildlands; the world wraps east to west along the village road.

HUMAN_KINGDOM = [
    # 1234567890123456789012345678901234567890
    "~~~~~~~~~~~~~~~~~~~=~~~~~~~~~~~~~~~~~~~~",  # 1
    "~~~~~~~~~~~~~~~~~~~=~~~~~~~~~~~~~~~~~~~~",  # 2
    "~~~~~~~~~~~~~~~~~~~=~~~~~~~~~~~~~~~~~~~~",  # 3
    "~~~~~~~~~~~~~~~~~~~=~~~~~~~~~~~~~~~~~~~~",  # 4
    "~~~~.....~~~~~~~~~~=~~~~~~~~~~....~~~~~~",  # 5
    "TTP...,....P.......:n.........,....P.TTT",  # 6
    "TP..............b..:................P.TT",  # 7
    "T....HHHHH..HHHHH..:...o....,________..T",  # 8
    "TT...HHHHH..HHHHH..:..o.....__________.T",  # 9
    "P....HhHhH..HhHhH..:........__________..",  # 10
    ".....HH$HH..HHdHH..:...,....__________..",  # 11
    "...,...:g.....:....:..b.....__________..",  # 12
    ".......:......:.cQccccc....._________...",  # 13
    "::::::::::::::::ccccccc:::::::::::::::::",  # 14
    "..,.............cccccLc.................",  # 15
    "....b..............:.................,..",  # 16
    "..~~~~~.....HHHHH..:...FFFFFFF..........",  # 17
    "..~~~~~.....HEwOH..:...F,,,,,F....PoooP.",  # 18
    "..~~l~~..,..HwAwH..:...F,p,p,F...Pooooo.",  # 19
    "..~~~~~.....HwwwH..:...F,,,,,F....oovoo.",  # 20
    "TT.........,HhdhH..:...FFF:FFF......:..T",  # 21
    "TTP...........:....::::::::::::::::::.TT",  # 22
    "TTTP.....b....:..........,..........PTTT",  # 23
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 24
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 25
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 26
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 27
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 28
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 29
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 30
]


def human_kingdom():
    m = Map(HUMAN_KINGDOM)
    ground, obstacles = tile_layers(m.rows, m.wrap_x)
    # Stairs up to the lookout on the plaza.
    ground[(10 - 1) * m.w + (30 - 1)] = basic(STAIRS_UP)
    m.tiles("ground", ground, 1)
    m.tiles("obstacles", obstacles, 1)
    m.objects("triggers", 1, [
        trigger(20, 2, changeMap="kingdom"),
        trigger(8, 11, enterShop="unit"),
        trigger(15, 20, hide_level="above"),
        trigger(15, 22, show_level="2"),
        {**trigger(30, 10), "properties": {"change level": "3", "show level": "3"}},
        trigger(37, 20, changeMap="wildlands"),
    ])
    m.objects("actors", 1, [
        start_pos(20, 12),
        monster_list(["Slime:3", "Slime:2, Goblin:1", "Goblin:2, Wolf:1", "Wolf:2"]),
        npc("elder", 27, 19, ["Welcome, traveller. This village has stood here for three hundred years.",
                              "The castle lies across the northern bridge.",
                              "Beware the cave in the eastern cliffs: the wildlands lie beyond it."],
            frame_offset="0", can_move="false"),
        npc("merchant", 12, 13, ["My shop is just there, with the green door.",
                                 "Fresh soldiers for hire, every day!"], frame_offset="2"),
        npc("child", 25, 12, ["Have you climbed the lookout? You can see the whole village!"],
            frame_offset="3"),
        npc("statue", 24, 9, ["Here stands the founder of the village.",
                              "The words below are worn away."], sheet="images/statue.png", size=64),
    ])
    m.tiles("sprites", [0] * (m.w * m.h), 1, sprite_layer=True)
    roofs = {}
    roofs.update(roof(6, 8, 5, 2, chimney=(3, 1)))
    roofs.update(roof(13, 8, 5, 2, chimney=(1, 1)))
    roofs.update(roof(13, 17, 5, 4, chimney=(3, 2)))
    m.tiles("roofs", overlay(m.w, m.h, roofs), 2)
    # The lookout above the plaza: a floor ringed by a parapet, shown only while the hero is on it.
    floor = {(c, r): basic(LOOKOUT) for c in range(31, 36) for r in range(9, 12)}
    floor[(30, 10)] = basic(LOOKOUT)
    floor[(36, 10)] = basic(STAIRS_DOWN)
    walls = {}
    for c in range(30, 37):
        walls[(c, 8)] = walls[(c, 12)] = basic(PARAPET)
    for c, r in ((30, 9), (30, 11), (36, 9), (36, 11), (29, 10), (37, 10)):
        walls[(c, r)] = basic(PARAPET)
    m.tiles("lookoutFloor", overlay(m.w, m.h, floor), 3)
    m.tiles("lookoutWalls", overlay(m.w, m.h, walls), 3)
    m.objects("lookoutTriggers", 3, [
        trigger(33, 10, show_level="below"),
        {**trigger(36, 10), "properties": {"change level": "1", "hide level": "3"}},
    ])
    m.tiles("lookoutSprites", [0] * (m.w * m.h), 3, sprite_layer=True)
    return m


# ---------------------------------------------------------------------------------------------
# kingdom: the castle town behind its walls, where a defeated army wakes. No enemies here. The
# royal carpet runs from the keep's gateway down to the fountain.

KINGDOM = [
    # 1234567890123456789012345678901234567890
    "..T..P..T...P....T.....T....P...T..P..T.",  # 1
    ".P..T...........,.......,.........T...P.",  # 2
    "T....T..P..T.....P...........P......T...",  # 3
    "..P........,..........T.........P.T....T",  # 4
    ".T...T..P.....T...............T.....P...",  # 5
    "..T..P..WWWWWYWWWWWBWWWWWWYWWWWWT..T..T.",  # 6
    ".T..T..TW________WWBWW_________W..T..T..",  # 7
    "T..T..T.W__HHHHH_WYGYW_HHHHH___W.T..T..T",  # 8
    "..T..T..W__HHHHH___*___HHHHH___W.T..T...",  # 9
    ".P..T..TW__HhHhH___*___HhHhH___W..T..P..",  # 10
    "T..T..T.W__HH$HHg__*__gHHaHH___W.T..T..T",  # 11
    "..T..T..W_____ccccc*ccccc______WT..T..T.",  # 12
    ".T..P..TW__ppp_cr__*__xc_ppp___W..P..T..",  # 13
    "T..T..T.W______c___*___c_______W.T..T..T",  # 14
    "..T..T..W__L___c___U___c___L___WT..T..T.",  # 15
    ".T..T..TW______c_______c_______W..T..T..",  # 16
    "T..T..T.W__HHHHHcccccccHHHHH___W.T..T..T",  # 17
    "..T..T..W__HHHHHc_M_M_cHHHHH___WT..T..T.",  # 18
    ".P..T..TW__HhHhHc_____cHhHhH___W..T..P..",  # 19
    "T..T..T.W__HHdHHc__Q__cHHdHH___W.T..T..T",  # 20
    "..T..T..W___ccccc_____cccc_____WT..T..T.",  # 21
    ".T..T..TW__pp__L___c___L__pp___W..T..T..",  # 22
    "T..T..T.WWWWWYWWWWWGWWWWWWYWWWWWT.T..T.T",  # 23
    "..T..T..P..T.....T.:.....T..P.....T..T..",  # 24
    ".T..P.......,......:......,........P..T.",  # 25
    "T.....T..T....T....:....T.....T.....T...",  # 26
    "..T..P.......P.....:.......P.......T..T.",  # 27
    ".T.....T..T.....T..:..T.......T..P....T.",  # 28
]


def kingdom():
    m = Map(KINGDOM, wrap_x=False, properties={"wrapX": "false"})
    ground, obstacles = tile_layers(m.rows, m.wrap_x)
    # The castle yard is paved; the walls' own tiles carry their cobbles.
    for i, ch in enumerate("".join(m.rows)):
        if ch == "_":
            ground[i] = town(0)
    m.tiles("ground", ground, 1)
    m.tiles("obstacles", obstacles, 1)
    m.objects("triggers", 1, [
        trigger(20, 23, changeMap="humanKingdom"),
        trigger(14, 11, enterShop="unit"),
        trigger(26, 11, enterShop="armor"),
    ])
    m.objects("actors", 1, [
        start_pos(21, 21),
        npc("king", 20, 9, ["So, you have returned.", "Rest here, and rebuild your army.",
                            "The village lies south, past the gate."], frame_offset="0"),
        npc("scholar", 14, 15, ["The old books speak of trolls in the wildlands.",
                                "Only a large army should go there.",
                                "Wolves are fast, but they do not hit hard."], frame_offset="2"),
        npc("guard", 18, 21, ["The gate is open. Safe travels."], frame_offset="3", can_move="false"),
    ])
    m.tiles("sprites", [0] * (m.w * m.h), 1, sprite_layer=True)
    roofs = {}
    for c, r in ((12, 8), (24, 8)):
        roofs.update(roof(c, r, 5, 2, chimney=(1, 1)))
    for c, r in ((12, 17), (24, 17)):
        roofs.update(roof(c, r, 5, 2, chimney=(3, 1)))
    m.tiles("roofs", overlay(m.w, m.h, roofs), 2)
    return m


# ---------------------------------------------------------------------------------------------
# wildlands: forest and meadows past the cave, split by a river with two fords. The river's
# current carries a wader from the upper ford to the lower one; arrows and gusts push the hero.

WILDLANDS = [
    # 1234567890123456789012345678901234567890
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 1
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 2
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 3
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 4
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 5
    "PPPPP.PP.PPPPoPooooooPP...~~~~PPPP.PPPPP",  # 6
    "PP;;P..P..PPPooooooo.PP...~~~~..P..PP;PP",  # 7
    "P;;......P..PPooovooP.....~~~~....m...PP",  # 8
    "P......D...P...o.:.......,~~~~...D......",  # 9
    "....;;.....m.....:......;.~~~~.......;..",  # 10
    ".......S.........:........~~~~...HHHHH..",  # 11
    "....P.......;....:::::::::ffff::.HwwwH..",  # 12
    "...;;............:........~~~~.:.HwwEH..",  # 13
    "::::::::::::::::::........~~~~.:.HwwwH..",  # 14
    ".....;.>..........;..P....~~~~.:.HhdhH..",  # 15
    "....P...........;.......;.~~~~.:::::::..",  # 16
    "......m..P.....D.......b..~~~~.....:....",  # 17
    ".......>.>...........:::::ffff::::::....",  # 18
    "..P....;..............m...~~~~......;...",  # 19
    ".....;.....@...%....b.....~~~~......X...",  # 20
    "PP...P..S.......P....;....~~~~........PP",  # 21
    "PPP.;;.....PP......P......~~~~..P..P.PPP",  # 22
    "PPPP..P..PPPP.PPPPPPP..PPP~~~~PPPPPPPPPP",  # 23
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 24
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 25
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 26
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 27
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 28
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 29
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",  # 30
]


def wildlands():
    m = Map(WILDLANDS)
    ground, obstacles = tile_layers(m.rows, m.wrap_x)
    m.tiles("ground", ground, 1)
    m.tiles("obstacles", obstacles, 1)
    m.objects("triggers", 1, [
        trigger(18, 8, changeMap="humanKingdom"),
        trigger(29, 12, move_to_locY="18"),
        trigger(8, 15, move_to_locX="11"),
        trigger(8, 18, move_to_locX="10"),
        trigger(10, 18, move_to_locX="14"),
        trigger(12, 20, move_to_locX="random"),
        trigger(16, 20, move_to_locY="random"),
        trigger(36, 14, hide_level="above"),
        trigger(36, 16, show_level="2"),
    ])
    m.objects("actors", 1, [
        start_pos(18, 11),
        monster_list(["Wolf:3, Goblin:2", "Skeleton:4, Goblin:3", "Troll:1, Skeleton:2",
                      "Wolf:5, Troll:1", "Slime:4, Skeleton:1"]),
        npc("hermit", 36, 13, ["Few come this far from the village.",
                               "The river's current runs strong at the upper ford.",
                               "Mind the trolls in the far woods."], frame_offset="2", can_move="false"),
    ])
    m.tiles("sprites", [0] * (m.w * m.h), 1, sprite_layer=True)
    m.tiles("roofs", overlay(m.w, m.h, roof(34, 11, 5, 4, chimney=(3, 2))), 2)
    return m


MAPS = {"humanKingdom": human_kingdom, "kingdom": kingdom, "wildlands": wildlands}


def main(argv):
    out = argv[1] if len(argv) > 1 else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    for name, make in MAPS.items():
        path = os.path.join(out, name + ".json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(make().json(), f, indent=1, ensure_ascii=False)
            f.write("\n")
        print(os.path.relpath(path, out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
