// The floor of a JSON map load: the file read with one read of its size into a padded buffer, a
// uint32_t grid of width x height per tile layer, each `data` value written as simdjson On-Demand
// reads it with get_uint64, and no other checks. Prints "<ms> <checksum>" (floor_pair.hpp).
#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "../floor_pair.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(argv[1], O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return 1;
  const auto size = static_cast<std::size_t>(st.st_size);
  std::unique_ptr<char[]> text(new char[size + simdjson::SIMDJSON_PADDING]);
  if (::read(fd, text.get(), size) != static_cast<ssize_t>(size)) return 1;
  ::close(fd);
  simdjson::ondemand::parser parser;
  auto doc = parser.iterate(text.get(), size, size + simdjson::SIMDJSON_PADDING);
  auto map = doc.get_object();
  const std::size_t cells = std::uint64_t(map["width"]) * std::uint64_t(map["height"]);
  std::vector<std::unique_ptr<std::uint32_t[]>> grids;
  for (auto layer : map["layers"]) {
    for (auto field : layer.get_object()) {
      if (field.unescaped_key().value() != "data") continue;
      std::uint32_t* grid = grids.emplace_back(new std::uint32_t[cells]).get();
      for (auto v : field.value().get_array()) *grid++ = static_cast<std::uint32_t>(v.get_uint64().value());
    }
  }
  const double ms = bench::ms(start, std::chrono::steady_clock::now());
  bench::GridChecksum sum;
  for (const auto& g : grids) sum.add(g.get(), cells);
  bench::printRun(ms, sum.value);
  return 0;
}
