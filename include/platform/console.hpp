// Console output and the one number formatter used for console and on-screen text.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Prints one line to standard output (and to the capture sink, when one is set).
void print(std::string_view line);
// Prints one line to standard error (and to the sink): a failure that stops the program.
void printError(std::string_view line);

// Whole numbers print without a decimal point; others with up to 14 significant digits; NaN and
// the infinities as "nan", "inf", "-inf".
std::string fmtNum(double value);

// Tests capture console lines; the sink sees every printed line. Pass nullptr to restore.
void setConsoleSink(std::function<void(std::string_view)> sink);

}  // namespace platform
