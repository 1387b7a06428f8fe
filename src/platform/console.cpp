/*
 * Writes lines to stdout or stderr, flushing after each one and handing the line to an optional
 * sink, and turns numbers into text.
 */
#include "platform/console.hpp"

#include <cmath>
#include <cstdio>


namespace platform {
namespace {
std::function<void(std::string_view)>& sink() {
  static std::function<void(std::string_view)> s;
  return s;
}

void writeLine(std::FILE* to, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), to);
  std::fputc('\n', to);
  std::fflush(to);
  if (sink()) sink()(line);
}
}  // namespace

void print(std::string_view line) { writeLine(stdout, line); }

void printError(std::string_view line) { writeLine(stderr, line); }

std::string fmtNum(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[64];
  // Whole numbers below 1e15 print without point or exponent, 3.0 as "3"; the test for 0 keeps
  // negative zero from printing as "-0".
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", value == 0 ? 0.0 : value);
  } else {
    std::snprintf(buf, sizeof buf, "%.14g", value);
  }
  return buf;
}

void setConsoleSink(std::function<void(std::string_view)> s) { sink() = std::move(s); }

}  // namespace platform
