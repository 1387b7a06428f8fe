/*
 * Opens a SQLite file read-only and turns query results into rows of typed values. Both query
 * forms hand run() a binding callback and a visitor; run() prepares or reuses a statement, binds
 * it, steps it and passes on the rows, while rows() collects them by way of query(). Statements
 * are cached by their SQL text until close(), and a busy mark keeps a nested query from stepping
 * one already in use. A visitor may query again or close the database, so run() checks the
 * connection after each visit.
 */
#include "platform/database.hpp"

#include <sqlite3.h>

#include <cstdio>

#include "platform/console.hpp"

namespace platform {

// Backs the default argument of text(), which returns a reference and so needs a string that
// outlives the call.
const std::string& DbValue::empty() {
  static const std::string e;
  return e;
}

double DbValue::number(double fallback) const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&v_)) return *d;
  return fallback;
}

// Reals are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. A NaN fails both range comparisons
// and gives the fallback.
std::int64_t DbValue::integer(std::int64_t fallback) const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  if (auto* d = std::get_if<double>(&v_)) {
    // Out-of-range reals have no integer form.
    if (*d >= -9.2e18 && *d <= 9.2e18) return static_cast<std::int64_t>(*d);
  }
  return fallback;
}

// The result refers to the stored string or to the fallback itself, so a temporary passed as
// fallback lasts only to the end of the calling expression.
const std::string& DbValue::text(const std::string& fallback) const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  return fallback;
}

// Compares names exactly, in column order; when two columns share a name, the first one wins.
const DbValue& DbRow::operator[](std::string_view column) const {
  static const DbValue null;
  for (size_t i = 0; i < names_->size(); ++i)
    if ((*names_)[i] == column) return values_[i];
  return null;
}

// Tells a missing column from one that holds NULL, which operator[] cannot.
bool DbRow::has(std::string_view column) const {
  for (const auto& n : *names_)
    if (n == column) return true;
  return false;
}

std::shared_ptr<Database> Database::open(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  // This SQLite reads "file:" names as URIs, whose options could open an empty database in
  // memory; a plain relative name never starts that way.
  std::string name = path.string();
  if (name.rfind("file:", 0) == 0) name = "./" + name;
  int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still yield a handle, which carries the message and has to be closed.
    // Without a handle the text comes from the result code.
    print("ERROR: cannot open database " + path.string() + ": " +
          (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    sqlite3_close(db);
    return nullptr;
  }
  // SQLite reads lazily; touching the schema now turns a file that is no database into an
  // error here rather than at the first query.
  char* err = nullptr;
  rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    print("ERROR: cannot open database " + path.string() + ": " + (err ? err : sqlite3_errstr(rc)));
    sqlite3_free(err);
    sqlite3_close(db);
    return nullptr;
  }
  auto handle = std::shared_ptr<Database>(new Database(db));
  char buf[64];
  std::snprintf(buf, sizeof buf, "sqlite database (%p)", static_cast<void*>(db));
  handle->label_ = buf;
  return handle;
}

Database::~Database() { close(); }

// The null handle marks the object as closed, so the destructor does nothing after an explicit
// close. A private copy made by run() is not in the cache, and run() finalises it.
void Database::close() {
  if (!db_) return;
  for (auto& [sql, c] : statements_) sqlite3_finalize(c.stmt);
  statements_.clear();
  // close_v2 lets a statement still being stepped finish before the connection goes.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::string Database::describe() const { return db_ ? label_ : "sqlite database (closed)"; }

// Gives false for a closed database and for a failed prepare, bind or step. A visitor that stops
// early still counts as success.
bool Database::run(std::string_view sql, const std::function<bool(sqlite3_stmt*)>& bind,
                   const std::function<bool(const DbRow&)>& visit) {
  if (!db_) {
    print("ERROR: query on a closed database");
    return false;
  }
  std::string key(sql);
  Cached fresh;
  Cached* c = nullptr;
  auto it = statements_.find(key);
  // Only an idle entry is reused, since stepping a busy one would move the outer query's cursor.
  bool cached = it != statements_.end() && !it->second.busy;
  if (cached) {
    c = &it->second;
  } else {
    // A statement already running (a visitor querying again) gets a private copy.
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, key.data(), static_cast<int>(key.size()), &fresh.stmt, &tail);
    // SQL that is empty or only a comment prepares without an error but gives no statement, so the
    // pointer is checked as well.
    if (rc != SQLITE_OK || !fresh.stmt) {
      print("ERROR: database query: " + std::string(sqlite3_errmsg(db_)));
      sqlite3_finalize(fresh.stmt);
      return false;
    }
    // The rows share this list, so they can still be read by name after the statement is gone.
    auto names = std::make_shared<std::vector<std::string>>();
    int n = sqlite3_column_count(fresh.stmt);
    for (int i = 0; i < n; ++i) {
      const char* name = sqlite3_column_name(fresh.stmt, i);
      names->emplace_back(name ? name : "");
    }
    fresh.names = std::move(names);
    if (it == statements_.end()) {
      // The cache takes over the statement; emptying fresh tells finish to reset it instead of
      // finalising it.
      c = &statements_.emplace(key, fresh).first->second;
      fresh = {};
    } else {
      c = &fresh;
    }
  }
  // The loop works on local copies because close(), called by a visitor, erases the cache entry
  // that c points to.
  sqlite3_stmt* st = c->stmt;
  auto names = c->names;
  c->busy = true;
  // The map may rehash while a visitor runs another query: find the entry again by key.
  auto finish = [&] {
    // Reset ends the read, and clearing the bindings sets the parameters back to NULL for the next
    // use of a cached statement.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (fresh.stmt) {
      sqlite3_finalize(fresh.stmt);
    } else if (db_) {
      auto again = statements_.find(key);
      if (again != statements_.end()) again->second.busy = false;
    }
  };
  // A failed bind must also release the busy mark, or later runs of this SQL would each prepare a
  // private copy.
  if (!bind(st)) {
    finish();
    return false;
  }
  bool ok = true;
  std::vector<DbValue> values;
  for (;;) {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      print("ERROR: database query: " + std::string(sqlite3_errmsg(db_)));
      ok = false;
      break;
    }
    int n = sqlite3_column_count(st);
    values.clear();
    values.reserve(n);
    for (int i = 0; i < n; ++i) {
      switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: values.emplace_back(std::int64_t{sqlite3_column_int64(st, i)}); break;
        case SQLITE_FLOAT: values.emplace_back(sqlite3_column_double(st, i)); break;
        case SQLITE_NULL: values.emplace_back(); break;
        default: {
          // Text and blobs are copied by byte length, so embedded zero bytes survive. An empty
          // blob comes back as a null pointer and gives an empty string.
          const void* p = sqlite3_column_blob(st, i);
          int len = sqlite3_column_bytes(st, i);
          values.emplace_back(std::string(static_cast<const char*>(p), p ? len : 0));
        }
      }
    }
    DbRow row(names, std::move(values));
    values = {};
    // Without a visitor the statement simply runs to its end.
    bool more = !visit || visit(row);
    if (!db_) {  // the visitor closed the database, which finalised the cached statements
      // Only the private copy is left to finalise. Calling finish here would reset a cached
      // statement that no longer exists.
      if (fresh.stmt) sqlite3_finalize(fresh.stmt);
      return ok;
    }
    if (!more) break;
  }
  finish();
  return ok;
}

namespace {
bool bindOne(sqlite3* db, sqlite3_stmt* st, int index, const DbParam& p) {
  int rc;
  if (p.isNull()) {
    rc = sqlite3_bind_null(st, index);
  } else if (p.isInteger()) {
    rc = sqlite3_bind_int64(st, index, p.integer());
  } else if (p.isReal()) {
    rc = sqlite3_bind_double(st, index, p.number());
  } else {
    const std::string& t = p.text();
    // SQLITE_TRANSIENT makes SQLite copy the text, so the parameter need not outlive the bind.
    rc = sqlite3_bind_text64(st, index, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (rc != SQLITE_OK) {
    print("ERROR: database parameter " + std::to_string(index) + ": " + sqlite3_errmsg(db));
    return false;
  }
  return true;
}
}  // namespace

bool Database::query(std::string_view sql, const std::vector<DbParam>& params,
                     const std::function<bool(const DbRow&)>& visit) {
  return run(
      sql,
      [&](sqlite3_stmt* st) {
        // SQLite reads an unbound parameter as NULL without complaint, so a wrong count has to be
        // caught here.
        int want = sqlite3_bind_parameter_count(st);
        if (static_cast<int>(params.size()) != want) {
          print("ERROR: database query wants " + std::to_string(want) + " parameters, got " +
                std::to_string(params.size()));
          return false;
        }
        // SQLite numbers parameters from 1, so params[0] goes to ?1.
        for (size_t i = 0; i < params.size(); ++i)
          if (!bindOne(db_, st, static_cast<int>(i) + 1, params[i])) return false;
        return true;
      },
      visit);
}

bool Database::queryNamed(std::string_view sql,
                          const std::vector<std::pair<std::string, DbParam>>& params,
                          const std::function<bool(const DbRow&)>& visit) {
  return run(
      sql,
      [&](sqlite3_stmt* st) {
        // The count is not compared here: a parameter of the SQL that is not named stays NULL, and
        // a name given twice keeps its last value.
        for (const auto& [name, value] : params) {
          int index = sqlite3_bind_parameter_index(st, name.c_str());
          if (index == 0) {
            print("ERROR: database query has no parameter " + name);
            return false;
          }
          if (!bindOne(db_, st, index, value)) return false;
        }
        return true;
      },
      visit);
}

// The rows are copies and outlive the connection. If the query fails part way, those read until
// then are returned.
std::vector<DbRow> Database::rows(std::string_view sql, const std::vector<DbParam>& params) {
  std::vector<DbRow> out;
  query(sql, params, [&](const DbRow& r) {
    out.push_back(r);
    return true;
  });
  return out;
}

}  // namespace platform
