// What every floor program shares: the file in one read of its size, the map's size from its root,
// and the texts of its <data> elements, found with no other checks.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace floors {

struct File {
  char* bytes = nullptr;  // zero-padded past its end
  std::size_t size = 0;
};

inline constexpr std::size_t kPadding = 64;

inline File readWhole(const char* path) {
  File f;
  const int fd = ::open(path, O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) std::exit(1);
  f.size = static_cast<std::size_t>(st.st_size);
  f.bytes = static_cast<char*>(std::calloc(f.size + kPadding, 1));
  if (!f.bytes || ::read(fd, f.bytes, f.size) != static_cast<ssize_t>(f.size)) std::exit(1);
  ::close(fd);
  return f;
}

// The number in `key="..."` after `from`.
inline std::size_t attrNumber(const char* from, const char* key) {
  const char* p = std::strstr(from, key);
  return p ? std::strtoul(p + std::strlen(key), nullptr, 10) : 0;
}

// The <map> element, and its width x height.
inline const char* mapRoot(const File& f, std::size_t& cells) {
  const char* map = std::strstr(f.bytes, "<map");
  cells = attrNumber(map, " width=\"") * attrNumber(map, " height=\"");
  return map;
}

// The first byte of the text of the next <data> element at or after `from`, or null.
inline const char* nextDataText(const char* from) {
  const char* p = std::strstr(from, "<data");
  if (!p) return nullptr;
  return std::strchr(p, '>') + 1;
}

}  // namespace floors
