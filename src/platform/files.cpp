/*
 * Turns a name and a directory kind into a real path, and reads and copies files. confineName
 * cleans the name by its text alone, directory() picks the root, and pathFor joins the two and,
 * for writable directories, checks where links lead. nameBeside first resolves a name against the
 * folder of another. Refused names are printed and come back as an empty optional, or false from
 * copyFile. The roots are shared state, so changing one affects later lookups, not paths already
 * handed out.
 */
#include "platform/files.hpp"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/console.hpp"
#include "platform/internal.hpp"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The roots set for each directory, the defaults found for them (kept: they depend on the machine
// alone) and the running runtime's resource directory.
struct Roots {
  fs::path set[3];
  fs::path found[3];
  fs::path runtime;
};

Roots& roots() {
  static Roots r;
  return r;
}

// Tries SDL, then Linux's /proc link to the running program, then the current directory. SDL hands
// its string over to the caller, so it is freed here.
fs::path executableFolder() {
  if (char* base = SDL_GetBasePath()) {
    fs::path p(base);
    SDL_free(base);
    return p;
  }
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path();
  return fs::current_path(ec);
}

fs::path defaultRoot(Dir dir) {
  std::error_code ec;
  switch (dir) {
    case Dir::Resource:
      return executableFolder() / "assets";
    case Dir::Documents: {
      std::string why;
      if (char* pref = SDL_GetPrefPath("gale", "gale")) {
        fs::path p(pref);
        SDL_free(pref);
        // Creating a file in a folder takes both write and search permission, hence W_OK together
        // with X_OK.
        if (fs::is_directory(p, ec) && ::access(p.c_str(), W_OK | X_OK) == 0) return p;
        why = p.string() + " cannot be written";
      } else {
        why = SDL_GetError();
      }
      // The game's files go somewhere it can write, and the player is told where.
      fs::path p = fs::temp_directory_path(ec) / "gale-documents";
      fs::create_directories(p, ec);
      print("WARNING: no usable documents folder (" + why + "); using " + p.string());
      return p;
    }
    case Dir::Temporary: {
      fs::path p = fs::temp_directory_path(ec);
      return ec ? fs::path("/tmp") : p;
    }
  }
  return {};
}

// Shows a refused name on the console without letting its bytes garble the line.
std::string printable(std::string_view name) {
  std::string out;
  // Bytes are read as unsigned so that UTF-8 bytes from 0x80 up pass unchanged, while a newline
  // comes out as \x0a.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Returns the empty optional so that a caller can report and return in one statement.
std::optional<std::string> refuse(std::string_view name, const char* why) {
  print("ERROR: refused path \"" + printable(name) + "\": " + why);
  return std::nullopt;
}

bool writable(Dir dir) { return dir != Dir::Resource; }

// True when the path, with its existing links followed, still lies inside the root.
bool staysInside(const fs::path& root, const fs::path& full) {
  std::error_code ec;
  // weakly_canonical accepts a tail that does not exist yet, so a file about to be created can be
  // checked too. If either path cannot be resolved, the answer is no.
  fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  fs::path f = fs::weakly_canonical(full, ec);
  if (ec) return false;
  // Compares whole components, not characters, so /data/docs does not count as holding
  // /data/docs2/a.
  auto ri = r.begin(), fi = f.begin();
  for (; ri != r.end(); ++ri, ++fi) {
    if (ri->empty()) continue;  // a trailing separator
    if (fi == f.end() || *ri != *fi) return false;
  }
  return true;
}

}  // namespace

std::optional<Dir> dirFromName(std::string_view word) {
  if (word.empty() || word == "Resource") return Dir::Resource;
  if (word == "Documents") return Dir::Documents;
  if (word == "Temporary") return Dir::Temporary;
  return std::nullopt;
}

// A root that was set comes first, then the runtime's folder for resources, then the default,
// which is kept so that the search and its possible warning are not repeated at each call.
fs::path directory(Dir dir) {
  auto i = static_cast<int>(dir);
  Roots& r = roots();
  if (!r.set[i].empty()) return r.set[i];
  // A running program's resources are where the runtime found them.
  if (dir == Dir::Resource && !r.runtime.empty()) return r.runtime;
  if (r.found[i].empty()) r.found[i] = defaultRoot(dir);
  return r.found[i];
}

void setRuntimeResourceDir(const fs::path& dir) { roots().runtime = dir; }

void resetFiles() {
  Roots& r = roots();
  for (auto& root : r.set) root.clear();
  r.runtime.clear();
}

// An empty root undoes an earlier one; the next lookup falls back to the runtime's folder or the
// default.
void setDirectory(Dir dir, const fs::path& root) {
  roots().set[static_cast<int>(dir)] = root;
  roots().found[static_cast<int>(dir)].clear();  // the default is looked for again
}

// Works on the text without touching the disk, and drops empty and "." parts while ".." cancels
// the part before it: a/./b//../c.txt gives a/c.txt. A ".." with nothing left to cancel is
// refused, as in a/../../x, and so is a name that cancels to nothing, such as a/..
std::optional<std::string> confineName(std::string_view name) {
  if (name.empty()) return refuse(name, "empty name");
  for (unsigned char c : name) {
    if (c == 0) return refuse(name, "NUL byte");
    if (c < 0x20 || c == 0x7f) return refuse(name, "control character");
    if (c == '\\') return refuse(name, "backslash");
  }
  if (name.front() == '/') return refuse(name, "absolute path");
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return refuse(name, "drive letter");

  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return refuse(name, "leaves its folder");
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return refuse(name, "names no file");
  std::string out;
  for (auto p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

std::optional<fs::path> pathFor(std::string_view name, Dir dir) {
  auto clean = confineName(name);
  if (!clean) return std::nullopt;
  fs::path root = directory(dir);
  fs::path full = root / *clean;
  // A name that is clean as text can still pass through a link on disk, so in Documents and
  // Temporary the resolved target is compared with the root. Resource names rest on the text check
  // alone.
  if (writable(dir) && !staysInside(root, full)) {
    refuse(name, "link leads outside its folder");
    return std::nullopt;
  }
  return full;
}

// Looks a name up from the folder that holds fromName: maps/town.json with ../img/a.png joins to
// maps/../img/a.png and comes out as img/a.png.
std::optional<std::string> nameBeside(std::string_view fromName, std::string_view name) {
  auto from = confineName(fromName);
  if (!from) return std::nullopt;
  // Tested before joining: maps/ followed by /x would otherwise read as maps/x, because empty
  // parts are dropped.
  if (!name.empty() && name.front() == '/') return refuse(name, "absolute path");
  size_t slash = from->rfind('/');
  std::string joined = slash == std::string::npos ? std::string(name)
                                                  : from->substr(0, slash + 1) + std::string(name);
  auto clean = confineName(joined);
  if (!clean) return std::nullopt;
  return clean;
}

std::optional<fs::path> pathBeside(std::string_view fromName, std::string_view name, Dir dir) {
  auto joined = nameBeside(fromName, name);
  if (!joined) return std::nullopt;
  return pathFor(*joined, dir);
}

std::optional<std::string> readText(const fs::path& path, std::string* reason) {
  auto fail = [&](int err) -> std::optional<std::string> {
    if (reason) *reason = std::strerror(err);
    return std::nullopt;
  };
  std::error_code ec;
  // On Linux fopen can open a directory for reading and only the read fails, so it is turned away
  // here with its own reason.
  if (fs::is_directory(path, ec)) return fail(EISDIR);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail(errno);
  std::string text;
  // Room for the parsers' padding past the end, so a JSON text is parsed where it lies.
  std::error_code sizeEc;
  const auto size = fs::file_size(path, sizeEc);
  if (!sizeEc && size < (std::uintmax_t{1} << 31)) {
    // The size the file gives is read in one call straight into the text.
    text.reserve(static_cast<std::size_t>(size) + kTextPadding);
    text.resize(static_cast<std::size_t>(size));
    // The reported size is only a first guess. This cuts the text if fewer bytes came, and the
    // loop below picks up any beyond it, as from a file that has grown or reports size 0.
    text.resize(std::fread(text.data(), 1, text.size(), f));
  }
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  bool bad = std::ferror(f);
  // Saved before fclose, which may change errno.
  int err = errno;
  std::fclose(f);
  if (bad) return fail(err ? err : EIO);
  return text;
}

std::optional<std::string> readText(std::string_view name, Dir dir, std::string* reason) {
  auto path = pathFor(name, dir);
  if (!path) {
    if (reason) *reason = "refused path";
    return std::nullopt;
  }
  return readText(*path, reason);
}

namespace {

// Removes the partial copies of a target ("<target>.part<pid>") whose process no longer runs: a
// copy stopped midway leaves one. A running process's part may be a copy under way beside us.
void removeStaleParts(const fs::path& to) {
  const std::string prefix = to.filename().string() + ".part";
  std::error_code ec;
  for (fs::directory_iterator it(to.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Lets through one to nine characters after the prefix, so the number is at most 999999999 and
    // fits a 32-bit pid_t.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 || name.rfind(prefix, 0) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH shows it is
    // gone; EPERM means it runs under another user, so its part stays.
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code removed;
    if (fs::remove(it->path(), removed))
      print("copyFile: removed " + it->path().string() + ", left by a copy that was stopped");
  }
}

}  // namespace

bool copyFile(std::string_view fromName, Dir fromDir, std::string_view toName, Dir toDir) {
  if (toDir == Dir::Resource) {
    print("ERROR: copyFile: the resource directory is read-only");
    return false;
  }
  auto from = pathFor(fromName, fromDir);
  auto to = pathFor(toName, toDir);
  if (!from || !to) return false;

  std::error_code ec;
  if (!fs::is_regular_file(*from, ec)) {
    print("ERROR: copyFile: " + from->string() + ": " +
          (fs::exists(*from, ec) ? "not a regular file" : std::strerror(ENOENT)));
    return false;
  }
  fs::create_directories(to->parent_path(), ec);
  if (ec) {
    print("ERROR: copyFile: " + to->parent_path().string() + ": " + ec.message());
    return false;
  }
  removeStaleParts(*to);
  // Copy beside the target and rename over it, so a failed copy never leaves half a file.
  fs::path tmp = *to;
  // The process id keeps two processes copying to one target off each other's partial file, and
  // gives the name the form removeStaleParts looks for.
  tmp += ".part" + std::to_string(::getpid());
  fs::copy_file(*from, tmp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(tmp, *to, ec);
  if (ec) {
    // A separate error code, so that the cleanup does not overwrite the reason printed next.
    std::error_code ignore;
    fs::remove(tmp, ignore);
    print("ERROR: copyFile: " + from->string() + " -> " + to->string() + ": " + ec.message());
    return false;
  }
  return true;
}

}  // namespace platform
