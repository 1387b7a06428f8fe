// The world state record shared by the scenes.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/database.hpp"

struct WorldData {
  std::shared_ptr<platform::Database> db;  // the open unit catalogue
  std::optional<std::string> prevMap;
  std::optional<std::string> nextMap;
};

WorldData& worldData();
