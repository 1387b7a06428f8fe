/*
 * Checks that file names stay inside the three root folders and that reading and copying respect
 * this. The fixture points the roots at fresh folders under one base, so anything that escapes a
 * root would land in a place the test can inspect. Names are first judged as text, then links on
 * disk are followed for the Documents root, while the Resource root may link elsewhere. Refusals
 * return an empty or false result, and the tests also look at the error line or reason that goes
 * with some of them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/files.hpp"

namespace fs = std::filesystem;
using platform::Dir;

namespace {

// The parent folders are made first because an ofstream does not create them. Binary mode keeps
// the bytes exactly as given.
void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Points the three roots at fresh folders and captures the console.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() /
           ("gale-files-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that crashed may have left a folder under the same process id, so old content is
    // cleared first.
    fs::remove_all(base);
    for (auto [dir, name] : {std::pair{Dir::Resource, "res"}, {Dir::Documents, "doc"},
                             {Dir::Temporary, "tmp"}}) {
      fs::create_directories(base / name);
      platform::setDirectory(dir, base / name);
    }
    platform::setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    platform::setConsoleSink(nullptr);
    // The roots are shared by the whole program and outlive the fixture. An empty path drops the
    // test folder, and the default roots checked by the last test depend on that.
    for (auto dir : {Dir::Resource, Dir::Documents, Dir::Temporary}) platform::setDirectory(dir, {});
    fs::remove_all(base);
  }
  fs::path base;
  std::vector<std::string> lines;
};

}  // namespace

TEST_F(FilesTest, NamesAreConfinedToTheirRoot) {
  using namespace std::string_literals;
  // The name is a std::string because one case holds a NUL byte; as a C string it would end at
  // "map.json" and look harmless.
  struct Case { std::string name; const char* clean; };  // clean == nullptr: refused
  // A ".." is fine as long as the path never climbs above its root. "a/b/../../c" goes through
  // depths 1, 2, 1, 0, 1 and gives "c"; "a/./../.." goes 1, 1, 0, -1 and is refused. Names that
  // end at the root itself, such as "maps/..", are refused too.
  const Case cases[] = {
      {"maps/world.json", "maps/world.json"},
      {"./maps//world.json", "maps/world.json"},
      {"maps/../images/a.png", "images/a.png"},
      {"a/b/../../c", "c"},
      {"..", nullptr},
      {"../gale.db", nullptr},
      {"maps/../../etc/passwd", nullptr},
      {"a/./../..", nullptr},
      {"/etc/passwd", nullptr},
      {"//etc/passwd", nullptr},
      {"maps\\..\\..\\x", nullptr},
      {"C:/Windows/win.ini", nullptr},
      {"map.json\0.png"s, nullptr},
      {"map\n.json", nullptr},
      {"", nullptr},
      {".", nullptr},
      {"maps/..", nullptr},
  };
  for (const auto& c : cases) {
    lines.clear();
    auto got = platform::confineName(c.name);
    auto path = platform::pathFor(c.name, Dir::Resource);
    if (c.clean) {
      ASSERT_TRUE(got) << c.name;
      EXPECT_EQ(*got, c.clean);
      ASSERT_TRUE(path);
      EXPECT_EQ(*path, base / "res" / c.clean);
      EXPECT_TRUE(lines.empty()) << c.name;
    } else {
      EXPECT_FALSE(got) << c.name;
      EXPECT_FALSE(path) << c.name;
      // This check has to be fatal, since front() on an empty vector is undefined.
      ASSERT_FALSE(lines.empty()) << c.name;
      EXPECT_EQ(lines.front().rfind("ERROR: ", 0), 0u) << lines.front();
      // A NUL or newline in a refused name never reaches the console raw.
      for (const auto& l : lines) EXPECT_EQ(l.find_first_of("\n\0"s), std::string::npos);
    }
  }
}

TEST_F(FilesTest, NamesBesideAnotherFileStayInside) {
  struct Case { const char* from; const char* name; const char* clean; };
  // The name is taken from the folder of the first file: "tilesets" plus "../images/ground.png"
  // gives "images/ground.png", while one more ".." leaves the root. In the last case the name is
  // harmless, but the file it stands beside is already outside.
  const Case cases[] = {
      {"tilesets/ground.tsx", "ground.png", "tilesets/ground.png"},
      {"tilesets/ground.tsx", "../images/ground.png", "images/ground.png"},
      {"ground.tsx", "ground.png", "ground.png"},
      {"tilesets/ground.tsx", "../../ground.png", nullptr},
      {"ground.tsx", "../ground.png", nullptr},
      {"tilesets/ground.tsx", "/usr/share/x.png", nullptr},
      {"../x/ground.tsx", "ground.png", nullptr},
  };
  for (const auto& c : cases) {
    auto got = platform::nameBeside(c.from, c.name);
    if (c.clean) {
      ASSERT_TRUE(got) << c.from << " + " << c.name;
      EXPECT_EQ(*got, c.clean);
      EXPECT_EQ(platform::pathBeside(c.from, c.name), base / "res" / c.clean);
    } else {
      EXPECT_FALSE(got) << c.from << " + " << c.name;
    }
  }
}

TEST_F(FilesTest, LinksOutOfAWritableRootAreRefused) {
  // This folder lies under base but not under "doc", so both links made below lead out of the
  // Documents root although their names look ordinary.
  writeFile(base / "outside" / "secret.txt", "secret");
  fs::create_directory_symlink(base / "outside", base / "doc" / "link");
  fs::create_symlink(base / "outside" / "secret.txt", base / "doc" / "save.txt");
  fs::create_directories(base / "doc" / "real");
  fs::create_directory_symlink(base / "doc" / "real", base / "doc" / "inner");

  EXPECT_FALSE(platform::pathFor("link/secret.txt", Dir::Documents));
  EXPECT_FALSE(platform::pathFor("save.txt", Dir::Documents));
  EXPECT_FALSE(platform::readText("link/secret.txt", Dir::Documents));
  EXPECT_FALSE(platform::copyFile("x", Dir::Resource, "save.txt", Dir::Documents));
  // What counts is where a link ends: this one stays under "doc" and is accepted.
  EXPECT_TRUE(platform::pathFor("inner/game.sav", Dir::Documents));
  // Nothing exists at this path yet, and it must still be accepted or new files could not be
  // written.
  EXPECT_TRUE(platform::pathFor("new/file.txt", Dir::Documents));
  // Resources are the installer's own tree, which may link to shared folders.
  fs::create_directory_symlink(base / "outside", base / "res" / "shared");
  EXPECT_EQ(platform::readText("shared/secret.txt", Dir::Resource), "secret");
}

TEST_F(FilesTest, ReadsWholeFilesAndSaysWhyNot) {
  // The size and the NUL in the middle would expose a read that stops at a fixed buffer or treats
  // the content as a C string.
  std::string big(200000, 'x');
  big[123456] = '\0';
  writeFile(base / "res" / "maps" / "big.json", big);
  EXPECT_EQ(platform::readText("maps/big.json", Dir::Resource), big);

  std::string reason;
  EXPECT_FALSE(platform::readText("maps/missing.json", Dir::Resource, &reason));
  EXPECT_EQ(reason, "No such file or directory");
  // On Linux a directory can be opened for reading and fails only at the read itself, so this
  // reason covers a later step than the missing file does.
  EXPECT_FALSE(platform::readText("maps", Dir::Resource, &reason));
  EXPECT_EQ(reason, "Is a directory");
  EXPECT_FALSE(platform::readText("../x", Dir::Resource, &reason));
  EXPECT_EQ(reason, "refused path");
}

TEST_F(FilesTest, CopyReplacesTheTargetOrLeavesItAlone) {
  writeFile(base / "res" / "gale.db", "fresh");
  // The old text is longer than "fresh", so a copy that wrote over it without truncating would
  // leave a visible tail.
  writeFile(base / "doc" / "gale.db", "stale copy of an earlier build");
  EXPECT_TRUE(platform::copyFile("gale.db", Dir::Resource, "gale.db", Dir::Documents));
  EXPECT_EQ(platform::readText("gale.db", Dir::Documents), "fresh");

  // The folders "saves/a" do not exist beforehand; the copy has to create them.
  EXPECT_TRUE(platform::copyFile("gale.db", Dir::Resource, "saves/a/gale.db", Dir::Documents));
  EXPECT_EQ(platform::readText("saves/a/gale.db", Dir::Documents), "fresh");

  lines.clear();
  EXPECT_FALSE(platform::copyFile("missing.db", Dir::Resource, "gale.db", Dir::Documents));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("ERROR: ", 0), 0u);
  // A source that cannot be read must not cost the target its content.
  EXPECT_EQ(platform::readText("gale.db", Dir::Documents), "fresh");
  EXPECT_FALSE(platform::copyFile("gale.db", Dir::Resource, "../gale.db", Dir::Documents));
  // The source exists by now, so this refusal comes from the target: the Resource root is not
  // written to.
  EXPECT_FALSE(platform::copyFile("gale.db", Dir::Documents, "gale.db", Dir::Resource));
  EXPECT_FALSE(fs::exists(base / "gale.db"));
  // No half-written files are left behind.
  for (auto& e : fs::directory_iterator(base / "doc"))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos);
}

TEST(Files, DirectoryWordsAndDefaultRoots) {
  // An empty word means the Resource root, and matching is case-sensitive, as the refused
  // "documents" shows.
  EXPECT_EQ(platform::dirFromName(""), Dir::Resource);
  EXPECT_EQ(platform::dirFromName("Resource"), Dir::Resource);
  EXPECT_EQ(platform::dirFromName("Documents"), Dir::Documents);
  EXPECT_EQ(platform::dirFromName("Temporary"), Dir::Temporary);
  EXPECT_FALSE(platform::dirFromName("documents"));
  // The test program sits at the top of the build tree, beside its "assets" folder.
  EXPECT_EQ(platform::directory(Dir::Resource).filename(), "assets");
  EXPECT_FALSE(platform::directory(Dir::Temporary).empty());
}
