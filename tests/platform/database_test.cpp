/*
 * Exercises the read-only SQLite wrapper against a real three-row database file. The fixture
 * builds that file through the raw SQLite API, so the wrapper never prepares its own input, and
 * captures console lines while a test runs. Queries hand rows to a visitor whose result decides
 * whether to go on. Failures are checked as a null or false result, often together with the number
 * of error lines they leave.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/database.hpp"

namespace fs = std::filesystem;
using platform::Database;
using platform::DbRow;
using platform::DbValue;

namespace {

// A small unit catalogue written with SQLite directly.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep the folders apart, so test runs going on at the same time
    // do not share a file.
    dir = fs::temp_directory_path() /
          ("gale-db-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    file = dir / "gale.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The three rows differ in dmg_spritesheet on purpose: a real NULL, the text 'nil' and a file
    // name. The doubled quote is SQL escaping and is stored as one.
    const char* sql =
        "CREATE TABLE units(unit_id INTEGER PRIMARY KEY, name TEXT, hp INTEGER, speed REAL,"
        " dmg_spritesheet TEXT);"
        "INSERT INTO units VALUES(1, 'Knight', 30, 1.5, NULL);"
        "INSERT INTO units VALUES(2, 'Archer''s Guild', 20, 2, 'nil');"
        "INSERT INTO units VALUES(3, 'Mage', 15, 0.75, 'mage_dmg.png');";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The sink captures this fixture, so TearDown has to take it away before the fixture is
    // destroyed.
    platform::setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    platform::setConsoleSink(nullptr);
    fs::remove_all(dir);
  }
  fs::path dir, file;
  std::vector<std::string> lines;
};

}  // namespace

TEST_F(DatabaseTest, MissingFileIsAnErrorAndCreatesNothing) {
  EXPECT_EQ(Database::open(dir / "nothere.db"), nullptr);
  EXPECT_FALSE(fs::exists(dir / "nothere.db"));
  // A URI asking for an empty database in memory is still only a file name.
  fs::path cwd = fs::current_path();
  fs::current_path(dir);
  // If SQLite read this as a URI, it would open an empty database in memory and succeed. The name
  // is relative, so the current folder is switched around the call to keep any file it made inside
  // the test folder.
  EXPECT_EQ(Database::open("file:made.db?mode=memory"), nullptr);
  fs::current_path(cwd);
  EXPECT_FALSE(fs::exists(dir / "made.db"));
  // SQLite does not read a file's header when opening it, so a null result here depends on the
  // content being looked at before open returns.
  std::ofstream(dir / "text.db") << "this is no database, just some text that is long enough......";
  EXPECT_EQ(Database::open(dir / "text.db"), nullptr);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& l : lines) EXPECT_EQ(l.rfind("ERROR: ", 0), 0u) << l;
}

TEST_F(DatabaseTest, ValuesKeepTheirKindsAndNullIsNotNil) {
  auto db = Database::open(file);
  ASSERT_TRUE(db);
  auto rows = db->rows("SELECT * FROM units ORDER BY unit_id");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].columns(),
            (std::vector<std::string>{"unit_id", "name", "hp", "speed", "dmg_spritesheet"}));
  EXPECT_TRUE(rows[0]["dmg_spritesheet"].isNull());
  EXPECT_EQ(rows[0]["dmg_spritesheet"].text("fallback"), "fallback");
  EXPECT_TRUE(rows[1]["dmg_spritesheet"].isText());
  EXPECT_EQ(rows[1]["dmg_spritesheet"].text(), "nil");
  EXPECT_NE(rows[0]["dmg_spritesheet"], rows[1]["dmg_spritesheet"]);
  EXPECT_TRUE(rows[0]["hp"].isInteger());
  EXPECT_EQ(rows[0]["hp"].integer(), 30);
  EXPECT_TRUE(rows[0]["speed"].isReal());
  EXPECT_DOUBLE_EQ(rows[2]["speed"].number(), 0.75);
  // A missing column reads as null, just like a stored NULL; only has() tells the two apart.
  EXPECT_TRUE(rows[0]["no_such_column"].isNull());
  EXPECT_FALSE(rows[0].has("no_such_column"));
}

TEST_F(DatabaseTest, ParametersAreBoundNotSpliced) {
  auto db = Database::open(file);
  ASSERT_TRUE(db);
  std::vector<std::string> names;
  auto collect = [&](const DbRow& r) {
    names.push_back(r["name"].text());
    return true;
  };
  EXPECT_TRUE(db->query("SELECT name FROM units WHERE name = ?", {"Archer's Guild"}, collect));
  // Spliced into the SQL, this text would make the condition true for every row. Bound, it is a
  // name that no unit has: the query succeeds and adds nothing to names.
  EXPECT_TRUE(db->query("SELECT name FROM units WHERE name = ?1", {"x' OR '1'='1"}, collect));
  EXPECT_TRUE(db->query("SELECT name FROM units WHERE unit_id = ?1 AND hp > ?2", {3, 10.5}, collect));
  EXPECT_TRUE(db->queryNamed("SELECT name FROM units WHERE unit_id = :id", {{":id", 1LL}}, collect));
  // IS matches NULL where = would not, so Knight is collected a second time here.
  EXPECT_TRUE(db->query("SELECT name FROM units WHERE dmg_spritesheet IS ?", {nullptr}, collect));
  EXPECT_EQ(names, (std::vector<std::string>{"Archer's Guild", "Mage", "Knight", "Knight"}));

  lines.clear();
  // SQLite itself treats an unbound parameter as NULL, so a missing value fails only if the
  // parameters are checked before the statement runs.
  EXPECT_FALSE(db->query("SELECT name FROM units WHERE unit_id = ?", {}, collect));
  EXPECT_FALSE(db->queryNamed("SELECT 1 WHERE 1 = :a", {{":b", 1}}, collect));
  EXPECT_FALSE(db->query("SELEKT nonsense", {}, collect));
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(DatabaseTest, ReadOnlyAndNestedAndStoppedQueries) {
  auto db = Database::open(file);
  ASSERT_TRUE(db);
  EXPECT_FALSE(db->query("DELETE FROM units", {}, nullptr));
  EXPECT_EQ(db->rows("SELECT count(*) AS n FROM units")[0]["n"].integer(), 3);

  // A visitor may run the same statement again, and may stop early.
  int outer = 0, inner = 0;
  const char* sql = "SELECT unit_id FROM units WHERE unit_id >= ? ORDER BY unit_id";
  db->query(sql, {1}, [&](const DbRow& r) {
    ++outer;
    // The inner run starts at the outer row's id, giving 3, 2 and 1 rows. It must not disturb the
    // bindings or position of the outer run, or the outer count would not be 3.
    db->query(sql, {r["unit_id"].integer()}, [&](const DbRow&) { return ++inner, true; });
    return true;
  });
  EXPECT_EQ(outer, 3);
  EXPECT_EQ(inner, 3 + 2 + 1);
  int seen = 0;
  // The visitor returns true at row one (1 < 2) and false at row two, so the third row is never
  // delivered.
  db->query(sql, {1}, [&](const DbRow&) { return ++seen < 2; });
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(db->rows(sql, {2}).size(), 2u);  // the stopped statement was reset
}

TEST_F(DatabaseTest, CloseIsIdempotentAndTheHandlePrints) {
  auto db = Database::open(file);
  ASSERT_TRUE(db);
  std::string open = db->describe();
  EXPECT_EQ(open.rfind("sqlite database (0x", 0), 0u) << open;
  EXPECT_EQ(db->describe(), open);
  db->close();
  db->close();
  EXPECT_FALSE(db->isOpen());
  EXPECT_EQ(db->describe(), "sqlite database (closed)");
  lines.clear();
  EXPECT_FALSE(db->query("SELECT 1", {}, nullptr));
  EXPECT_EQ(lines.size(), 1u);

  // Closing from inside a visitor ends the query cleanly.
  auto again = Database::open(file);
  int seen = 0;
  again->query("SELECT * FROM units", {}, [&](const DbRow&) {
    ++seen;
    // The visitor returns true, so it is the close that stops the other two rows from arriving.
    again->close();
    return true;
  });
  EXPECT_EQ(seen, 1);
}
