// Read-only SQLite access: prepared statements with bound parameters, rows by column name.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// The NULL of a column.
struct DbNull {
  bool operator==(const DbNull&) const = default;  // every NULL equals every other
};

// A column value: NULL, integer, real or text (blobs read as text of their bytes).
class DbValue {
 public:
  // NULL, or the kind of the value given.
  DbValue() = default;
  DbValue(std::nullptr_t) {}
  // Whole number types are integers, floating types reals.
  template <typename T>
    requires std::is_integral_v<T>
  DbValue(T v) : v_(static_cast<std::int64_t>(v)) {}
  template <typename T>
    requires std::is_floating_point_v<T>
  DbValue(T v) : v_(static_cast<double>(v)) {}
  DbValue(std::string v) : v_(std::move(v)) {}
  DbValue(const char* v) : v_(std::string(v)) {}

  // The value's kind; numbers are integers or reals, never both.
  bool isNull() const { return std::holds_alternative<DbNull>(v_); }
  bool isInteger() const { return std::holds_alternative<std::int64_t>(v_); }
  bool isReal() const { return std::holds_alternative<double>(v_); }
  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isNumber() const { return isInteger() || isReal(); }

  // Numbers as numbers; anything else gives the fallback.
  double number(double fallback = 0) const;
  // A real truncates toward zero; one beyond 64 bits gives the fallback.
  std::int64_t integer(std::int64_t fallback = 0) const;
  // Text as text; anything else gives the fallback (a NULL never reads as a word).
  const std::string& text(const std::string& fallback = empty()) const;

  bool operator==(const DbValue&) const = default;  // same kind and value: 1 is not 1.0

 private:
  static const std::string& empty();
  std::variant<DbNull, std::int64_t, double, std::string> v_;
};

// A bound parameter: the same kinds as a value. Text is bound, never spliced into the SQL.
using DbParam = DbValue;

// One row: values in column order, looked up by column name.
class DbRow {
 public:
  // The names are shared by every row of a statement.
  DbRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<DbValue> values)
      : names_(std::move(names)), values_(std::move(values)) {}
  // The value of a column; a column that is not there reads as NULL.
  const DbValue& operator[](std::string_view column) const;
  bool has(std::string_view column) const;  // column names match exactly, case included
  const std::vector<std::string>& columns() const { return *names_; }  // names as the query gives them, in order
  const std::vector<DbValue>& values() const { return values_; }  // same order as columns()

 private:
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<DbValue> values_;
};

// A read-only SQLite database: queries give rows of DbValue; a failing query prints a line.
class Database {
 public:
  // Opens an existing database read-only. A missing or unreadable file, or one that is not a
  // database, prints an "ERROR: " line and gives nullptr; nothing is ever created.
  static std::shared_ptr<Database> open(const std::filesystem::path& path);

  ~Database();  // closes the connection
  // One owner per connection: not copyable.
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool isOpen() const { return db_ != nullptr; }  // false after close()
  // Closes the connection; later calls do nothing, later queries fail with a line.
  void close();
  // "sqlite database (0x...)" while open, "sqlite database (closed)" after.
  std::string describe() const;

  // Runs one statement with positional parameters (?1, ?2 ... or ?), visiting each row in
  // order; the visitor returns false to stop. Errors print an "ERROR: " line and give false.
  bool query(std::string_view sql, const std::vector<DbParam>& params,
             const std::function<bool(const DbRow&)>& visit);
  // The same with the parameters written in place.
  bool query(std::string_view sql, std::initializer_list<DbParam> params,
             const std::function<bool(const DbRow&)>& visit) {
    return query(sql, std::vector<DbParam>(params), visit);
  }
  // Named parameters (":name", "@name" or "$name", given with their prefix).
  bool queryNamed(std::string_view sql, const std::vector<std::pair<std::string, DbParam>>& params,
                  const std::function<bool(const DbRow&)>& visit);
  // Every row at once; a failing query prints a line and gives the rows read before it.
  std::vector<DbRow> rows(std::string_view sql, const std::vector<DbParam>& params = {});

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    std::shared_ptr<const std::vector<std::string>> names;
    bool busy = false;
  };
  bool run(std::string_view sql, const std::function<bool(sqlite3_stmt*)>& bind,
           const std::function<bool(const DbRow&)>& visit);
  sqlite3* db_ = nullptr;
  std::string label_;
  std::unordered_map<std::string, Cached> statements_;
};

}  // namespace platform
