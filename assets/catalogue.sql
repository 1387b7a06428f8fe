-- Unit catalogue. The build turns this file into gale.db with the sqlite3 tool.
-- Frames are single digits (1 to 9), counted from 1, row by row across the sheet.
-- A sheet image measures (width x width_frames) by (height x height_frames) pixels.

PRAGMA foreign_keys = ON;
BEGIN TRANSACTION;

CREATE TABLE units_unit (
  id INTEGER PRIMARY KEY NOT NULL,
  name TEXT NOT NULL UNIQUE,
  attack INTEGER NOT NULL,
  defense INTEGER NOT NULL,
  agility INTEGER NOT NULL,
  max_hp INTEGER NOT NULL CHECK (max_hp >= 1),
  block_percent REAL NOT NULL,
  magic_block_percent REAL NOT NULL,
  reward_hearts INTEGER NOT NULL,
  reward_exp INTEGER NOT NULL,
  spritesheet TEXT NOT NULL,
  spritesheet_width INTEGER NOT NULL,
  spritesheet_height INTEGER NOT NULL,
  spritesheet_width_frames INTEGER NOT NULL,
  spritesheet_height_frames INTEGER NOT NULL,
  dmg_spritesheet TEXT,
  dmg_spritesheet_width INTEGER NOT NULL DEFAULT 0,
  dmg_spritesheet_height INTEGER NOT NULL DEFAULT 0,
  dmg_spritesheet_width_frames INTEGER NOT NULL DEFAULT 0,
  dmg_spritesheet_height_frames INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE units_unitanimation (
  unit_id INTEGER NOT NULL REFERENCES units_unit (id),
  name TEXT NOT NULL,
  frames TEXT NOT NULL,
  time INTEGER NOT NULL,
  loop_count INTEGER NOT NULL,
  is_dmg_animation INTEGER
);

-- Player kinds. Enemy blows are one soldier's attack against the whole stack's defence, so the
-- player kinds keep a low defence and a large stack still feels a strong enemy.
INSERT INTO units_unit VALUES
  (1, 'Valkyrie',    5, 1, 10, 20, 10,  5, 2, 15, 'images/units/valkyrie.png',    64, 64, 4, 2,
      'images/effects/slash.png',      64, 64, 4, 1),
  (2, 'Archer',      4, 1, 12, 10,  5,  5, 1, 10, 'images/units/archer.png',      64, 64, 4, 2,
      'images/effects/arrow_hit.png',  48, 48, 4, 1),
  (3, 'CogGolem',    3, 2,  6, 40, 20,  0, 3, 20, 'images/units/coggolem.png',    64, 64, 4, 2,
      'nil',                            0,  0, 0, 0),
  (4, 'DemonMother', 4, 1,  7, 30,  5, 15, 5, 30, 'images/units/demonmother.png', 64, 64, 4, 2,
      'images/effects/hex.png',        64, 64, 4, 1),
  (5, 'FireGolem',   6, 2,  6, 35, 15, 10, 4, 25, 'images/units/firegolem.png',   64, 64, 4, 2,
      'images/effects/fire_burst.png', 64, 64, 3, 2);

-- Enemy kinds named by the maps' enemy groups. They have no damage effect of their own.
INSERT INTO units_unit VALUES
  (6,  'Slime',     8, 0,  4,  12,  0,  0, 1,  5, 'images/units/slime.png',    48, 48, 4, 2,
       NULL, 0, 0, 0, 0),
  (7,  'Goblin',   16, 0,  8,  14,  0,  0, 1, 10, 'images/units/goblin.png',   64, 64, 4, 2,
       NULL, 0, 0, 0, 0),
  (8,  'Wolf',     22, 0, 12,  16,  0,  0, 1, 12, 'images/units/wolf.png',     64, 64, 4, 2,
       NULL, 0, 0, 0, 0),
  (9,  'Skeleton', 30, 1,  7,  22,  5,  0, 2, 20, 'images/units/skeleton.png', 64, 64, 4, 2,
       NULL, 0, 0, 0, 0),
  (10, 'Troll',    60, 2,  5, 180, 10,  0, 5, 50, 'images/units/troll.png',    64, 64, 4, 2,
       NULL, 0, 0, 0, 0);

-- Own sequences: "wait" loops (0 = for ever), "attack" plays once, because a blow lands when
-- it ends. Damage-effect sequences play once too, so the effect sprite goes away.
INSERT INTO units_unitanimation (unit_id, name, frames, time, loop_count, is_dmg_animation) VALUES
  (1, 'wait', '1,2,3,4', 800, 0, 0),  (1, 'attack', '5,6,7,8', 600, 1, 0),
  (1, 'attack', '1,2,3,4', 300, 1, 1),
  (2, 'wait', '1,2,3,4', 800, 0, 0),  (2, 'attack', '5,6,7,8', 600, 1, 0),
  (2, 'attack', '1,2,3,4', 300, 1, 1),
  (3, 'wait', '1,2,3,4', 1000, 0, 0), (3, 'attack', '5,6,7,8', 700, 1, 0),
  (4, 'wait', '1,2,3,4', 900, 0, 0),  (4, 'attack', '5,6,7,8', 600, 1, 0),
  (4, 'attack', '1,2,3,4', 400, 1, 1),
  (5, 'wait', '1,2,3,4', 900, 0, 0),  (5, 'attack', '5,6,7,8', 700, 1, 0),
  (5, 'attack', '1,2,3,4,5,6', 450, 1, NULL),
  (6, 'wait', '1,2,3,4', 700, 0, 0),  (6, 'attack', '5,6,7,8', 500, 1, 0),
  (7, 'wait', '1,2,3,4', 800, 0, 0),  (7, 'attack', '5,6,7,8', 600, 1, 0),
  (8, 'wait', '1,2,3,4', 600, 0, 0),  (8, 'attack', '5,6,7,8', 500, 1, 0),
  (9, 'wait', '1,2,3,4', 900, 0, 0),  (9, 'attack', '5,6,7,8', 600, 1, 0),
  (10, 'wait', '1,2,3,4', 1100, 0, 0), (10, 'attack', '5,6,7,8', 800, 1, 0);

COMMIT;
