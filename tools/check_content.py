#!/usr/bin/python3
"""Checks the game's content: the unit catalogue, the images the game names and the font faces.

Usage:
  tools/check_content.py [--content DIR] [--catalogue FILE]
      prints one line per problem and exits 1 when there is any (0 when the content is sound)
  tools/check_content.py --self-test [--content DIR]
      copies the content to a temporary folder, breaks it in known ways and checks that each
      break is reported, and that the unbroken copy passes
  tools/check_content.py --art-current [--content DIR]
      draws the art again with tools/make_art.py and reports every image whose pixels differ
      from the checked-in file
  tools/check_content.py --maps-current [--content DIR]
      writes the maps again with tools/make_maps.py and reports every map that differs from the
      checked-in file

The catalogue is built from catalogue.sql in memory, so the check needs no build.
"""

import argparse
import glob
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CONTENT = os.path.normpath(os.path.join(HERE, os.pardir, "assets"))

# Every image the game's code names, with the size it is drawn at when the code shows it at a
# fixed size or at its own size (None: stretched to a size that depends on the screen, any size).
NAMED_IMAGES = {
    "images/Map2.sm.png": None,  # title background, stretched to the screen
    "images/logo.png": (256, 64),
    "images/blue_button.png": (96, 32),
    "images/green_button.png": (96, 32),  # also stretched to 128 x 32
    "images/pixel_timebar_full.png": None,  # width set by the charge, own height
    "images/pixel_timebar.png": None,
    "images/arrow_button.png": (64, 64),
    "images/defend_button.png": (64, 64),
    "images/item_button.png": (64, 64),
    "images/npc_sheet.png": None,  # checked as a sheet of 64 frames of 32 x 32
    "images/fighter.png": (64, 64),
    "images/archer.png": (64, 64),
    "images/mage.png": (64, 64),
    "images/star_icon.png": (16, 16),
    "images/invisible.png": None,  # checked to be fully transparent
    "images/grass_battle_bg.png": None,  # stretched to the screen width by 32
    "images/menu_background.png": None,  # stretched; checked to be dark
    "images/heart.png": (32, 32),
    "images/army_icon.png": (32, 32),
    "images/status_icon.png": (32, 32),
    "images/inventory_icon.png": (32, 32),
    "images/settings_icon.png": (32, 32),
    "images/action_notification.png": (16, 16),
    "images/dpad.png": (60, 60),
    "images/action_button.png": (48, 48),
    "images/menu_button.png": (48, 48),
    "tilesets/tileset.png": (256, 256),
    "tilesets/town_tileset.png": (256, 256),
}

# White labels and texts are drawn on these, so they must be dark.
DARK_IMAGES = ["images/menu_background.png", "images/blue_button.png", "images/green_button.png"]

REQUIRED_KINDS = ["Valkyrie", "Archer", "CogGolem", "DemonMother", "FireGolem"]
FONT_FACES = ["Bavaria Regular", "BavariaRegular"]

UNIT_COLUMNS = [
    "id", "name", "attack", "defense", "agility", "max_hp", "block_percent", "magic_block_percent",
    "reward_hearts", "reward_exp", "spritesheet", "spritesheet_width", "spritesheet_height",
    "spritesheet_width_frames", "spritesheet_height_frames", "dmg_spritesheet",
    "dmg_spritesheet_width", "dmg_spritesheet_height", "dmg_spritesheet_width_frames",
    "dmg_spritesheet_height_frames",
]
ANIMATION_COLUMNS = ["unit_id", "name", "frames", "time", "loop_count", "is_dmg_animation"]

# Below an agility of 3 a stack's charge can stand still or fall from one frame to the next.
MIN_AGILITY = 3
ENEMY_TOKEN = re.compile(r"([A-Za-z]+):([0-9]+)")
# The world scene opens these by name: the start of every run and the town after a defeat.
REQUIRED_MAPS = ["humanKingdom", "kingdom"]
# A map named by a "changeMap" becomes a file name, so it is a plain name.
MAP_NAME = re.compile(r"[A-Za-z0-9_-]+")
GID_MASK = 0x0FFFFFFF


def frame_numbers(text):
    """Every decimal digit of the text is one frame number; other characters are skipped."""
    return [int(c) for c in text if "0" <= c <= "9"]


def safe_relative(path):
    return (isinstance(path, str) and path != "" and "\0" not in path and not os.path.isabs(path)
            and ".." not in path.replace("\\", "/").split("/"))


class Checker:
    def __init__(self, content):
        self.content = content
        self.problems = []
        self.sizes = {}

    def problem(self, text):
        self.problems.append(text)

    def image_size(self, rel):
        """The pixel size of an image under the content folder, or None (with a problem)."""
        if rel in self.sizes:
            return self.sizes[rel]
        size = None
        if not safe_relative(rel):
            self.problem("unsafe image path %r" % (rel,))
        else:
            path = os.path.join(self.content, rel)
            if not os.path.isfile(path):
                self.problem("missing image %s" % rel)
            else:
                try:
                    with Image.open(path) as img:
                        img.load()
                        size = img.size
                except (OSError, ValueError) as err:
                    self.problem("unreadable image %s: %s" % (rel, err))
        self.sizes[rel] = size
        return size

    # ---------------------------------------------------------------------------------------
    def check_catalogue(self, sql_path):
        try:
            with open(sql_path, encoding="utf-8") as f:
                sql = f.read()
        except OSError as err:
            self.problem("catalogue source unreadable: %s" % err)
            return {}
        db = sqlite3.connect(":memory:")
        try:
            db.executescript(sql)
        except sqlite3.Error as err:
            self.problem("catalogue source does not build: %s" % err)
            return {}
        db.row_factory = sqlite3.Row
        for table, wanted in (("units_unit", UNIT_COLUMNS), ("units_unitanimation", ANIMATION_COLUMNS)):
            cols = [r["name"] for r in db.execute("PRAGMA table_info(%s)" % table)]
            if not cols:
                self.problem("catalogue has no table %s" % table)
                return {}
            for c in wanted:
                if c not in cols:
                    self.problem("table %s lacks the column %s" % (table, c))
        if self.problems:
            return {}
        kinds = {}
        for row in db.execute("SELECT * FROM units_unit ORDER BY id"):
            name = row["name"]
            kinds[name] = row
            self.check_kind(db, row)
        for name in REQUIRED_KINDS:
            if name not in kinds:
                self.problem("catalogue lacks the kind %s" % name)
        orphans = db.execute("SELECT DISTINCT unit_id FROM units_unitanimation WHERE unit_id NOT IN "
                             "(SELECT id FROM units_unit)").fetchall()
        for r in orphans:
            self.problem("sequences point to no kind: unit_id %r" % (r["unit_id"],))
        return kinds

    def check_kind(self, db, row):
        name = row["name"]
        who = "kind %s" % name
        if name is None or not re.fullmatch(r"[A-Za-z]+", name):
            self.problem("kind name %r is not letters only (enemy groups could not name it)" % (name,))
        for c in UNIT_COLUMNS:
            if c != "dmg_spritesheet" and row[c] is None:
                self.problem("%s: %s is NULL" % (who, c))
        if isinstance(row["max_hp"], int) and row["max_hp"] < 1:
            self.problem("%s: max_hp %d is below 1" % (who, row["max_hp"]))
        if isinstance(row["agility"], int) and row["agility"] < MIN_AGILITY:
            self.problem("%s: agility %d is below %d" % (who, row["agility"], MIN_AGILITY))
        own_count = self.check_sheet(who, row["spritesheet"], [row["spritesheet_" + c] for c in
                                     ("width", "height", "width_frames", "height_frames")])
        dmg = row["dmg_spritesheet"]
        has_dmg = dmg is not None and dmg != "nil"
        dmg_count = None
        if has_dmg:
            dmg_count = self.check_sheet(who + " damage effect", dmg,
                                         [row["dmg_spritesheet_" + c] for c in
                                          ("width", "height", "width_frames", "height_frames")])
        own, damage = {}, {}
        for seq in db.execute("SELECT * FROM units_unitanimation WHERE unit_id = ?", (row["id"],)):
            target = own if seq["is_dmg_animation"] == 0 else damage
            target.setdefault(seq["name"], []).append(seq)
        self.check_sequences(who, own, own_count, "own")
        if has_dmg:
            self.check_sequences(who, damage, dmg_count, "damage-effect")
        elif damage:
            self.problem("%s: damage-effect sequences %s but no damage-effect sheet"
                         % (who, ", ".join(sorted(damage))))

    def check_sheet(self, who, path, dims):
        """Checks the image against its four size columns; returns the frame count or None."""
        if any(not isinstance(v, int) or v < 1 for v in dims):
            self.problem("%s: sheet size columns %r are not all whole numbers above 0" % (who, dims))
            return None
        w, h, wf, hf = dims
        size = self.image_size(path)
        if size is not None and size != (w * wf, h * hf):
            self.problem("%s: sheet %s is %dx%d, its columns give %dx%d"
                         % (who, path, size[0], size[1], w * wf, h * hf))
        return wf * hf

    def check_sequences(self, who, seqs, count, kind):
        need = ["wait", "attack"] if kind == "own" else ["attack"]
        for name in need:
            if name not in seqs:
                self.problem("%s: no %s sequence \"%s\"" % (who, kind, name))
        for name, rows in seqs.items():
            for seq in rows:
                where = "%s: %s sequence \"%s\"" % (who, kind, name)
                frames = frame_numbers(seq["frames"] or "")
                if not frames:
                    self.problem("%s has no frames" % where)
                if count is not None:
                    for f in frames:
                        if not 1 <= f <= count:
                            self.problem("%s: frame %d lies outside the sheet's %d frames"
                                         % (where, f, count))
                if not isinstance(seq["time"], int) or seq["time"] <= 0:
                    self.problem("%s: time %r is not above 0" % (where, seq["time"]))
                loops = seq["loop_count"]
                if not isinstance(loops, int) or loops < 0:
                    self.problem("%s: loop count %r is not a whole number" % (where, loops))
                elif name == "attack" and loops == 0:
                    self.problem("%s loops for ever (its end is what lands the blow)" % where)
                elif kind == "own" and name == "wait" and loops != 0:
                    self.problem("%s stops after %d passes; it must loop" % (where, loops))

    # ---------------------------------------------------------------------------------------
    def check_images(self):
        for rel, want in NAMED_IMAGES.items():
            size = self.image_size(rel)
            if size is not None and want is not None and size != want:
                self.problem("image %s is %dx%d, shown at %dx%d" % (rel, size[0], size[1], want[0], want[1]))
        if self.image_size("images/invisible.png"):
            with Image.open(os.path.join(self.content, "images/invisible.png")) as img:
                alpha = img.convert("RGBA").getchannel("A")
                if alpha.getextrema()[1] != 0:
                    self.problem("image images/invisible.png is not fully transparent")
        for rel in DARK_IMAGES:
            if self.image_size(rel):
                with Image.open(os.path.join(self.content, rel)) as img:
                    rgba = img.convert("RGBA")
                    grey = rgba.convert("L")
                    pixels = [g for g, a in zip(grey.getdata(), rgba.getchannel("A").getdata()) if a > 0]
                    if pixels and sum(pixels) / len(pixels) > 110:
                        self.problem("image %s is too light for white text on it" % rel)
        size = self.image_size("images/npc_sheet.png")
        if size is not None:
            w, h = size
            if w % 32 or h % 32 or (w // 32) * (h // 32) < 64:
                self.problem("images/npc_sheet.png (%dx%d) does not hold 64 frames of 32x32" % (w, h))

    def check_fonts(self):
        path = os.path.join(self.content, "fonts", "faces.txt")
        faces = {}
        try:
            with open(path, encoding="utf-8") as f:
                for n, raw in enumerate(f, 1):
                    text = raw.rstrip("\n")
                    if not text.strip() or text.startswith("#"):
                        continue
                    parts = text.split("\t")
                    if len(parts) != 2 or not parts[0] or not parts[1]:
                        self.problem("fonts/faces.txt line %d is not \"face<TAB>file\"" % n)
                        continue
                    faces[parts[0]] = parts[1]
        except OSError:
            self.problem("missing fonts/faces.txt")
            return
        for face in FONT_FACES:
            if face not in faces:
                self.problem("fonts/faces.txt does not map the face \"%s\"" % face)
        for face, file in faces.items():
            if not os.path.isabs(file) or not os.path.isfile(file):
                self.problem("font file of \"%s\" not found: %s" % (face, file))

    def check_maps(self, kinds):
        """Enemy groups name catalogue kinds; tileset images and NPC sheets exist; the hero starts
        on a walkable tile; map changes lead to maps that exist; pushes end on walkable tiles."""
        maps_dir = os.path.join(self.content, "maps")
        for name in REQUIRED_MAPS:
            if not os.path.isfile(os.path.join(maps_dir, name + ".json")):
                self.problem("missing map maps/%s.json" % name)
        for path in sorted(glob.glob(os.path.join(maps_dir, "*.json"))):
            rel = os.path.relpath(path, self.content)
            try:
                with open(path, encoding="utf-8") as f:
                    data = json.load(f)
            except (OSError, ValueError) as err:
                self.problem("map %s does not parse: %s" % (rel, err))
                continue
            if not isinstance(data, dict):
                self.problem("map %s is not a JSON object" % rel)
                continue
            for ts in data.get("tilesets", []) or []:
                image = ts.get("image") if isinstance(ts, dict) else None
                if isinstance(image, str):
                    full = os.path.normpath(os.path.join(os.path.dirname(path), image))
                    if not os.path.isfile(full):
                        self.problem("map %s: tileset image %s not found" % (rel, image))
            grid = SolidGrid(data)
            starts = []
            for kind_of_object, obj, props in self.objects(data):
                if kind_of_object == "monsterList":
                    for group in props.values():
                        if not isinstance(group, str):
                            continue
                        for kind, _ in ENEMY_TOKEN.findall(group):
                            if kind not in kinds:
                                self.problem("map %s: enemy group \"%s\" names %s, which the catalogue lacks"
                                             % (rel, group, kind))
                sheet = props.get("spriteSheet")
                if sheet is not None:
                    if not isinstance(sheet, str) or not safe_relative(sheet):
                        self.problem("map %s: unsafe spriteSheet %r" % (rel, sheet))
                    elif not os.path.isfile(os.path.join(self.content, sheet)):
                        self.problem("map %s: spriteSheet %s not found" % (rel, sheet))
                if obj.get("name") == "startPos":
                    starts.append(props)
                target = props.get("changeMap")
                if target is not None:
                    if not isinstance(target, str) or not MAP_NAME.fullmatch(target):
                        self.problem("map %s: changeMap %r is not a map name" % (rel, target))
                    elif not os.path.isfile(os.path.join(maps_dir, target + ".json")):
                        self.problem("map %s: changeMap names %s, and maps/%s.json is missing"
                                     % (rel, target, target))
                self.check_push(rel, grid, obj, props)
                if kind_of_object == "npc":
                    self.check_npc(rel, grid, obj)
            if not starts:
                self.problem("map %s has no startPos" % rel)
            elif len(starts) > 1:
                self.problem("map %s has %d startPos objects" % (rel, len(starts)))
            else:
                x, y = number(starts[0].get("x")), number(starts[0].get("y"))
                if x is None or y is None or x != int(x) or y != int(y):
                    self.problem("map %s: startPos x and y are not whole numbers" % rel)
                elif not grid.walkable(int(x) + 1, int(y) + 1):
                    self.problem("map %s: startPos (%d,%d) is not a walkable tile of the first level"
                                 % (rel, x, y))

    def check_npc(self, rel, grid, obj):
        """An NPC stands on tile (x / 32, y / 32) and blocks the tiles its size covers from there;
        it must not stand in a wall, a tree or the water."""
        x, y = number(obj.get("x")), number(obj.get("y"))
        w, h = number(obj.get("width")), number(obj.get("height"))
        who = "map %s: NPC %s" % (rel, obj.get("name"))
        if None in (x, y, w, h) or any(v % 32 for v in (x, y, w, h)) or w < 32 or h < 32:
            self.problem("%s: position and size are not whole tiles of 32" % who)
            return
        col, row = int(x // 32), int(y // 32)
        for c in range(col, col + int(w // 32)):
            for r in range(row, row + int(h // 32)):
                if not grid.walkable(c, r):
                    self.problem("%s stands on (%d,%d), which is not walkable" % (who, c, r))
                    return

    def check_push(self, rel, grid, obj, props):
        """A "move to locX"/"move to locY" object moves the hero onto a walkable tile."""
        keys = [k for k in ("move to locX", "move to locY") if k in props]
        if not keys:
            return
        x, y = number(obj.get("x")), number(obj.get("y"))
        if x is None or y is None:
            return
        col, row = int(x // 32) + 1, int(y // 32) + 1
        for key in keys:
            value = props[key]
            if value == "random":
                continue
            n = number(value)
            if n is None or n != int(n):
                self.problem("map %s: %s %r is neither a tile nor \"random\"" % (rel, key, value))
                return
            if key.endswith("X"):
                col = int(n)
            else:
                row = int(n)
        if not grid.walkable(col, row):
            self.problem("map %s: a push moves the hero onto (%d,%d), which is not walkable" % (rel, col, row))

    @staticmethod
    def objects(data):
        """(type, object, properties) of every map object, in layer order, group layers included."""
        for layer in SolidGrid.layers(data):
            for obj in layer.get("objects", []) or []:
                if not isinstance(obj, dict):
                    continue
                yield obj.get("type") or obj.get("class"), obj, property_table(obj)


def number(value):
    if isinstance(value, bool):
        return None
    if isinstance(value, (int, float)):
        return float(value)
    try:
        return float(str(value).strip())
    except ValueError:
        return None


def property_table(thing):
    """Properties as name -> value, from the object form or the list form current Tiled writes."""
    props = thing.get("properties", {})
    if isinstance(props, list):
        props = {p.get("name"): p.get("value") for p in props if isinstance(p, dict)}
    return props if isinstance(props, dict) else {}


class SolidGrid:
    """Which tiles of a map's first level carry the "solid" tile property."""

    def __init__(self, data):
        self.width = data.get("width") if isinstance(data.get("width"), int) else 0
        self.height = data.get("height") if isinstance(data.get("height"), int) else 0
        solid = set()
        for ts in data.get("tilesets", []) or []:
            if not isinstance(ts, dict) or not isinstance(ts.get("firstgid"), int):
                continue
            tp = ts.get("tileproperties")
            entries = []
            if isinstance(tp, dict):
                entries = [(k, v) for k, v in tp.items() if isinstance(v, dict)]
            for tile in ts.get("tiles", []) or []:
                if isinstance(tile, dict):
                    entries.append((tile.get("id"), property_table(tile)))
            for key, values in entries:
                if "solid" in values and str(key).isdigit():
                    solid.add(ts["firstgid"] + int(key))
        self.grids = []
        for layer in self.layers(data):
            data_list = layer.get("data")
            level = number(property_table(layer).get("level", 1))
            if isinstance(data_list, list) and level == 1:
                self.grids.append([isinstance(g, int) and (g & GID_MASK) in solid for g in data_list])

    @staticmethod
    def layers(data):
        pending = list(data.get("layers", []) or [])
        while pending:
            layer = pending.pop(0)
            if isinstance(layer, dict):
                pending[:0] = layer.get("layers", []) or []
                yield layer

    def walkable(self, col, row):
        if not (1 <= col <= self.width and 1 <= row <= self.height):
            return False
        i = (row - 1) * self.width + (col - 1)
        return not any(i < len(g) and g[i] for g in self.grids)


def check_content(content, catalogue=None):
    """Returns the list of problems of a content folder and its catalogue source."""
    checker = Checker(content)
    kinds = checker.check_catalogue(catalogue or os.path.join(content, "catalogue.sql"))
    checker.check_images()
    checker.check_fonts()
    checker.check_maps(kinds)
    return checker.problems


# ---------------------------------------------------------------------------------------------
# Self-test: break a copy of the content in known ways and expect each break to be reported.

BREAKS = [
    ("a sheet of the wrong size", "kind Valkyrie: sheet images/units/valkyrie.png is 250x128"),
    ("a frame outside its sheet", "kind Archer: own sequence \"attack\": frame 9 lies outside"),
    ("a frame 0", "kind Goblin: own sequence \"wait\": frame 0 lies outside"),
    ("a missing image", "missing image images/heart.png"),
    ("an attack that loops for ever", "kind Wolf: own sequence \"attack\" loops for ever"),
    ("a kind without its wait", "kind Troll: no own sequence \"wait\""),
    ("a damage sheet without its attack", "kind Valkyrie: no damage-effect sequence \"attack\""),
    ("a map naming an unknown kind", "names Dragon, which the catalogue lacks"),
    ("a map naming a missing NPC sheet", "spriteSheet images/ghost.png not found"),
    ("a map naming an NPC sheet outside the content", "unsafe spriteSheet '../secret.png'"),
    ("a light menu background", "images/menu_background.png is too light"),
    ("a map without startPos", "map maps/broken.json has no startPos"),
    ("a missing map the game opens", "missing map maps/kingdom.json"),
    ("a map change to a missing map", "map maps/humanKingdom.json: changeMap names kingdom, and maps/kingdom.json is missing"),
    ("a map change that is a path", "map maps/stranded.json: changeMap '../../secret' is not a map name"),
    ("a start in the water", "map maps/stranded.json: startPos (0,1) is not a walkable tile"),
    ("a push into the water", "map maps/stranded.json: a push moves the hero onto (1,2), which is not walkable"),
    ("a push to no tile", "map maps/stranded.json: move to locY 'down' is neither a tile"),
    ("an NPC in the water", "map maps/stranded.json: NPC fish stands on (1,1), which is not"),
    ("an NPC between tiles", "map maps/stranded.json: NPC ghost: position and size are not whole"),
]


def break_copy(root):
    path = os.path.join(root, "images/units/valkyrie.png")
    with Image.open(path) as img:
        img.crop((0, 0, 250, 128)).save(path)
    os.remove(os.path.join(root, "images/heart.png"))
    Image.new("RGBA", (480, 320), (240, 240, 230, 255)).save(os.path.join(root, "images/menu_background.png"))
    with open(os.path.join(root, "catalogue.sql"), "a", encoding="utf-8") as f:
        f.write("""
UPDATE units_unitanimation SET frames = '5,6,7,9'
  WHERE unit_id = (SELECT id FROM units_unit WHERE name = 'Archer') AND name = 'attack'
    AND is_dmg_animation = 0;
UPDATE units_unitanimation SET frames = '1,2,3,0'
  WHERE unit_id = (SELECT id FROM units_unit WHERE name = 'Goblin') AND name = 'wait';
UPDATE units_unitanimation SET loop_count = 0
  WHERE unit_id = (SELECT id FROM units_unit WHERE name = 'Wolf') AND name = 'attack';
DELETE FROM units_unitanimation
  WHERE unit_id = (SELECT id FROM units_unit WHERE name = 'Troll') AND name = 'wait';
DELETE FROM units_unitanimation
  WHERE unit_id = (SELECT id FROM units_unit WHERE name = 'Valkyrie') AND is_dmg_animation <> 0;
""")
    os.makedirs(os.path.join(root, "maps"), exist_ok=True)
    with open(os.path.join(root, "maps", "broken.json"), "w", encoding="utf-8") as f:
        spot = {"x": 32, "y": 32, "width": 32, "height": 32}
        json.dump({"width": 1, "height": 1, "layers": [
            {"type": "tilelayer", "width": 1, "height": 1, "data": [1]},
            {"type": "objectgroup", "objects": [
                {"type": "monsterList", "properties": {"1": "Goblin:2, Dragon:1"}},
                {"type": "npc", **spot, "properties": [{"name": "spriteSheet", "type": "string",
                                                        "value": "images/ghost.png"}]},
                {"type": "npc", **spot, "properties": {"spriteSheet": "../secret.png"}}]}]}, f)
    os.remove(os.path.join(root, "maps", "kingdom.json"))
    # Two by two tiles: water (solid) in the first column, grass in the second.
    with open(os.path.join(root, "maps", "stranded.json"), "w", encoding="utf-8") as f:
        json.dump({"width": 2, "height": 2, "tilesets": [
            {"firstgid": 1, "name": "basicTileset", "tileproperties": {"8": {"solid": "true"}}}],
            "layers": [
                {"type": "tilelayer", "width": 2, "height": 2, "data": [9, 1, 9, 1],
                 "properties": {"level": "1"}},
                {"type": "objectgroup", "properties": {"level": "1"}, "objects": [
                    {"name": "startPos", "x": 0, "y": 0, "properties": {"x": "0", "y": "1"}},
                    {"x": 32, "y": 0, "properties": {"changeMap": "../../secret"}},
                    {"x": 32, "y": 0, "properties": {"move to locX": "1", "move to locY": "2"}},
                    {"x": 32, "y": 32, "properties": {"move to locX": "2", "move to locY": "1"}},
                    {"x": 32, "y": 32, "properties": {"move to locY": "down"}},
                    {"name": "fish", "type": "npc", "x": 32, "y": 32, "width": 32, "height": 64},
                    {"name": "ghost", "type": "npc", "x": 40, "y": 32, "width": 32, "height": 32},
                    {"name": "farmer", "type": "npc", "x": 64, "y": 32, "width": 32, "height": 32}]}]}, f)


def self_test(content):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "assets")
        shutil.copytree(content, root, symlinks=False)
        sound = check_content(root)
        if sound:
            failures.append("the unbroken copy has problems:\n  " + "\n  ".join(sound))
        break_copy(root)
        found = check_content(root)
        for what, expected in BREAKS:
            if not any(expected in p for p in found):
                failures.append("%s is not reported (expected a line with: %s)" % (what, expected))
        unexpected = [p for p in found if not any(e in p for _, e in BREAKS)]
        if unexpected:
            failures.append("problems that no break explains:\n  " + "\n  ".join(unexpected))
    for f in failures:
        print("FAIL: " + f)
    print("self-test: %d breaks, %d failures" % (len(BREAKS), len(failures)))
    return 1 if failures else 0


def art_current(content):
    """Draws the art into a temporary folder and compares every image's pixels."""
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        out = subprocess.run([sys.executable, os.path.join(HERE, "make_art.py"), tmp],
                             capture_output=True, text=True)
        if out.returncode != 0:
            print("make_art.py failed:\n" + out.stderr)
            return 1
        for rel in out.stdout.split():
            mine = os.path.join(content, rel)
            if not os.path.isfile(mine):
                problems.append("%s is drawn but not checked in" % rel)
                continue
            with Image.open(mine) as a, Image.open(os.path.join(tmp, rel)) as b:
                a, b = a.convert("RGBA"), b.convert("RGBA")
                if a.size != b.size or a.tobytes() != b.tobytes():
                    problems.append("%s differs from what tools/make_art.py draws" % rel)
    for p in problems:
        print(p)
    if problems:
        print("run /usr/bin/python3 tools/make_art.py and commit the images")
    return 1 if problems else 0


def maps_current(content):
    """Writes the maps into a temporary folder and compares every file byte for byte."""
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        out = subprocess.run([sys.executable, os.path.join(HERE, "make_maps.py"), tmp],
                             capture_output=True, text=True)
        if out.returncode != 0:
            print("make_maps.py failed:\n" + out.stderr)
            return 1
        for rel in out.stdout.split():
            mine = os.path.join(content, "maps", rel)
            if not os.path.isfile(mine):
                problems.append("maps/%s is written but not checked in" % rel)
                continue
            with open(mine, "rb") as a, open(os.path.join(tmp, rel), "rb") as b:
                if a.read() != b.read():
                    problems.append("maps/%s differs from what tools/make_maps.py writes" % rel)
    for p in problems:
        print(p)
    if problems:
        print("run /usr/bin/python3 tools/make_maps.py and commit the maps")
    return 1 if problems else 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--content", default=DEFAULT_CONTENT)
    parser.add_argument("--catalogue")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("--art-current", action="store_true")
    parser.add_argument("--maps-current", action="store_true")
    args = parser.parse_args(argv[1:])
    if args.self_test:
        return self_test(args.content)
    if args.art_current:
        return art_current(args.content)
    if args.maps_current:
        return maps_current(args.content)
    problems = check_content(args.content, args.catalogue)
    for p in problems:
        print(p)
    print("content check: %d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
