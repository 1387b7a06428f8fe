// A small unit catalogue and the images it names, written to a temporary resource folder.
#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace fixture {

// The two tables of the unit catalogue.
inline const char* kCatalogueSchema = R"SQL(
CREATE TABLE units_unit (id INTEGER, name TEXT, attack INTEGER, defense INTEGER, agility INTEGER,
  max_hp INTEGER, block_percent REAL, magic_block_percent REAL, reward_hearts INTEGER,
  reward_exp INTEGER, spritesheet TEXT, spritesheet_width INTEGER, spritesheet_height INTEGER,
  spritesheet_width_frames INTEGER, spritesheet_height_frames INTEGER, dmg_spritesheet TEXT,
  dmg_spritesheet_width INTEGER, dmg_spritesheet_height INTEGER,
  dmg_spritesheet_width_frames INTEGER, dmg_spritesheet_height_frames INTEGER);
CREATE TABLE units_unitanimation (unit_id INTEGER, name TEXT, frames TEXT, time INTEGER,
  loop_count INTEGER, is_dmg_animation INTEGER);
)SQL";

// Kinds of the tests: "Archer" with frames of 32 x 48 in a 4 x 2 sheet and a damage effect;
// "Golem" with the text "nil" for its damage sheet; the kinds a new player record asks for.
inline const char* kCatalogueRows = R"SQL(
INSERT INTO units_unit VALUES
 (1, 'Archer', 3, 2, 10, 8, 5, 2, 1, 12, 'images/u32x48.png', 32, 48, 4, 2,
     'images/fx.png', 16, 16, 4, 1),
 (2, 'Golem', 3000000000, 1, 0, 0, NULL, 0, 3, 20, 'images/u32x48.png', 32, 48, 4, 2,
     'nil', 0, 0, 0, 0),
 (3, 'Valkyrie', 5, 1, 10, 20, 10, 5, 2, 15, 'images/u32x48.png', 32, 48, 4, 2, NULL, 0, 0, 0, 0),
 (4, 'DemonMother', 4, 1, 7, 30, 5, 15, 5, 30, 'images/u32x48.png', 32, 48, 4, 2, NULL, 0, 0, 0, 0),
 (5, 'FireGolem', 6, 2, 6, 35, 15, 10, 4, 25, 'images/u32x48.png', 32, 48, 4, 2, NULL, 0, 0, 0, 0),
 (6, 'CogGolem', 3, 2, 6, 40, 20, 0, 3, 20, 'images/u32x48.png', 32, 48, 4, 2, NULL, 0, 0, 0, 0),
 (7, 'Archer', 99, 99, 99, 99, 0, 0, 0, 0, 'images/u32x48.png', 32, 48, 4, 2, NULL, 0, 0, 0, 0);
INSERT INTO units_unitanimation VALUES
 (1, 'wait', '1,2,3,4', 400, 0, 0),
 (1, 'attack', '5678', 200, 1, 0),
 (1, 'attack', '1234', 200, 1, 1),
 (1, 'spare', '12', 100, 1, NULL),
 (2, 'wait', '10', 400, 0, 0),
 (2, 'attack', '56', 100, 1, 0),
 (3, 'wait', '1234', 400, 0, 0), (3, 'attack', '5678', 200, 1, 0),
 (4, 'wait', '1234', 400, 0, 0), (4, 'attack', '5678', 200, 1, 0),
 (5, 'wait', '1234', 400, 0, 0), (5, 'attack', '5678', 200, 1, 0),
 (6, 'wait', '1234', 400, 0, 0), (6, 'attack', '5678', 200, 1, 0);
)SQL";

inline bool writePng(const std::filesystem::path& path, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
  const bool ok = IMG_SavePNG(s, path.string().c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// A new catalogue at path (replacing any file there): the tables, then rows (SQL inserts).
inline bool writeCatalogue(const std::filesystem::path& path, const char* rows) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.string().c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  const bool ok = sqlite3_exec(db, kCatalogueSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
                  sqlite3_exec(db, rows, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// A fresh resource folder under the system's temporary folder, holding the images and gale.db of
// the given rows.
inline std::filesystem::path makeResources(const std::string& tag, const char* rows = kCatalogueRows) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("gale_game_" + tag + "_" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root / "images", ec);
  writeCatalogue(root / "gale.db", rows);
  writePng(root / "images/u32x48.png", 128, 96, 200, 60, 60);
  writePng(root / "images/fx.png", 64, 16, 250, 200, 40);
  writePng(root / "images/pixel_timebar_full.png", 50, 4, 40, 200, 40);
  writePng(root / "images/pixel_timebar.png", 50, 4, 200, 200, 40);
  for (const char* b : {"arrow_button", "defend_button", "item_button"})
    writePng(root / "images" / (std::string(b) + ".png"), 64, 64, 60, 60, 200);
  writePng(root / "images/npc_sheet.png", 256, 256, 90, 90, 90);
  return root;
}

}  // namespace fixture
