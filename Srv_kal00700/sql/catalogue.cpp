/*
 * Holds the SQL statements that can be looked up by name and turns an entry into text an engine
 * can run. Registration functions fill the entries through a builder that writes straight into the
 * stored statement, so wrong declarations throw while the catalogue is being built. Readers then
 * look up an entry, Render picks its native text or a template and expands the macros, and
 * PrepareParameters gives the placeholders their final names. One scanner finds the parameters for
 * all of these steps, so validation and preparation agree on what a parameter is.
 */
#include "Srv_kal00700/sql/catalogue.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

#include "Srv_kal00700/sql/groups.h"
#include "kal/text.h"

namespace srv::sql {

std::string_view ParamTypeName(ParamType t) {
  switch (t) {
    case ParamType::Text: return "text";
    case ParamType::WideText: return "widetext";
    case ParamType::DateTime: return "datetime";
    case ParamType::Float: return "float";
    case ParamType::Integer: return "integer";
  }
  return "text";
}

const Param* Statement::param(std::string_view n) const {
  for (const auto& p : params)
    if (p.name == n) return &p;
  return nullptr;
}

// Ignoring case makes "DATA" and "data" one column, so the builder rejects the second as a
// duplicate; parameter names are compared exactly.
const Column* Statement::column(std::string_view n) const {
  for (const auto& c : columns)
    if (kal::SameText(c.name, n)) return &c;
  return nullptr;
}

namespace {

// The cast matters for bytes above 127: where char is signed they are negative, and std::isalpha
// has undefined behaviour for them.
bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Calls onParam(start, end) for each ":NAME" outside quotes; returns nothing.
template <class F>
void forEachParameter(std::string_view s, F onParam) {
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // Skips the quoted stretch, so a colon inside a literal or quoted name is not taken for a
    // parameter. A doubled apostrophe stays inside the literal: 'it''s :X' is skipped whole. An
    // unclosed quote runs to the end of the text and ends the scan.
    if (c == '\'' || c == '"') {
      const char q = c;
      ++i;
      while (i < s.size()) {
        if (s[i] == q) {
          if (q == '\'' && i + 1 < s.size() && s[i + 1] == '\'') {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {  // comment to the end of the line
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == ':') {
      if (i + 1 < s.size() && s[i + 1] == ':') {  // a cast
        i += 2;
        continue;
      }
      // The name must start with a letter or underscore, so ":=" and ":30" fall through as
      // ordinary text. The look back rejects the third colon of ":::X", which the cast branch
      // leaves behind.
      if (i + 1 < s.size() && identStart(s[i + 1]) && (i == 0 || s[i - 1] != ':')) {
        std::size_t j = i + 1;
        while (j < s.size() && identChar(s[j])) ++j;
        onParam(i, j);
        i = j;
        continue;
      }
    }
    ++i;
  }
}

}  // namespace

// Repeats are kept, one element per use, and the names come without their colon.
std::vector<std::string> ScanParameters(std::string_view sql) {
  std::vector<std::string> r;
  forEachParameter(sql, [&](std::size_t a, std::size_t b) { r.emplace_back(sql.substr(a + 1, b - a - 1)); });
  return r;
}

// Copies the text piece by piece, replacing each placeholder as it goes. With renameRepeats, "A =
// :P OR B = :P" becomes "A = :P OR B = :P_2", with the binds P -> P and P_2 -> P, so both take the
// value of the one parameter.
PreparedText PrepareParameters(std::string_view sql, bool renameRepeats) {
  PreparedText out;
  const auto names = ScanParameters(sql);
  // Collected before any renaming, so that a clash is found even when the real :P_2 stands later
  // in the text than the repeat of :P.
  const std::set<std::string> distinct(names.begin(), names.end());
  std::map<std::string, int> seen;
  std::size_t last = 0;
  forEachParameter(sql, [&](std::size_t a, std::size_t b) {
    const std::string name(sql.substr(a + 1, b - a - 1));
    const int n = ++seen[name];
    std::string placeholder = name;
    if (n > 1) {
      // Leaving early keeps "last" where it was, so the repeated placeholder is copied unchanged
      // with the next piece of text, and no second bind is added.
      if (!renameRepeats) return;  // bound once by name
      placeholder = name + "_" + std::to_string(n);
      if (distinct.count(placeholder))
        throw std::invalid_argument("parameter " + placeholder + " collides with the renamed repeat of " + name);
    }
    out.sql.append(sql.substr(last, a - last));
    out.sql += ":" + placeholder;
    last = b;
    out.binds.emplace_back(placeholder, name);
  });
  out.sql.append(sql.substr(last));
  return out;
}

StatementBuilder& StatementBuilder::about(std::string_view text) {
  s_.about = std::string(text);
  return *this;
}
StatementBuilder& StatementBuilder::storage(std::string_view name) {
  s_.storage = std::string(name);
  return *this;
}
StatementBuilder& StatementBuilder::params(std::initializer_list<std::string_view> names) {
  for (auto n : names) param(n, ParamType::Text);
  return *this;
}
StatementBuilder& StatementBuilder::param(std::string_view name, ParamType type, int size) {
  if (s_.param(name)) throw std::logic_error(s_.name + ": parameter " + std::string(name) + " declared twice");
  s_.params.push_back(Param{std::string(name), type, size});
  return *this;
}
StatementBuilder& StatementBuilder::columns(std::initializer_list<Column> cols) {
  return columns(std::vector<Column>(cols));
}
StatementBuilder& StatementBuilder::columns(const std::vector<Column>& cols) {
  for (const auto& c : cols) {
    if (s_.column(c.name)) throw std::logic_error(s_.name + ": column " + c.name + " declared twice");
    if (ds::IsStringType(c.type) && c.size <= 0)
      throw std::logic_error(s_.name + ": string column " + c.name + " needs a size");
    s_.columns.push_back(c);
  }
  return *this;
}
StatementBuilder& StatementBuilder::exactColumns() {
  s_.exactColumns = true;
  return *this;
}
StatementBuilder& StatementBuilder::textAtRunTime() {
  s_.textAtRunTime = true;
  return *this;
}
StatementBuilder& StatementBuilder::sql(std::string_view text) {
  s_.text.emplace_back(text);
  return *this;
}
StatementBuilder& StatementBuilder::oracle(std::string_view text) {
  s_.oracleText.emplace_back(text);
  return *this;
}
// Replaces whatever was set for this dialect before, whereas sql and oracle append one more
// statement at each call.
StatementBuilder& StatementBuilder::native(Dialect d, std::vector<std::string> texts) {
  s_.native[d] = std::move(texts);
  return *this;
}

StatementBuilder Catalogue::add(std::string_view name, StatementKind kind) {
  if (entries_.count(name)) throw std::logic_error("statement " + std::string(name) + " registered twice");
  // The builder keeps a reference to this element. That stays valid while further entries are
  // added, because std::map does not move its elements.
  Statement& s = entries_[std::string(name)];
  s.name = std::string(name);
  s.kind = kind;
  s.group = group_;
  return StatementBuilder(s);
}

StatementBuilder Catalogue::query(std::string_view name) { return add(name, StatementKind::Query); }
StatementBuilder Catalogue::command(std::string_view name) { return add(name, StatementKind::Command); }

const Statement* Catalogue::find(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

const Statement& Catalogue::at(std::string_view name) const {
  if (const Statement* s = find(name)) return *s;
  throw std::out_of_range("no dataset or command " + std::string(name) + " in the catalogue");
}

std::vector<const Statement*> Catalogue::all() const {
  std::vector<const Statement*> r;
  for (const auto& [n, s] : entries_) r.push_back(&s);
  return r;
}

// Must follow the same choice as Render: a native text wins for any variant, and the Oracle
// template stands in for a missing main one only when the variant is InForce and the dialect is
// Oracle.
bool HasText(const Statement& s, Dialect d, Variant v) {
  if (s.native.count(d)) return true;
  if (v == Variant::Oracle) return s.hasOracleVariant();
  return !s.text.empty() || (v == Variant::InForce && d == Dialect::Oracle && s.hasOracleVariant());
}

std::vector<std::string> Render(const Statement& s, Dialect d, Variant v) {
  if (auto it = s.native.find(d); it != s.native.end()) return it->second;
  const std::vector<std::string>* tpl = &s.text;
  // An entry with only an Oracle template therefore renders under InForce on Oracle, but throws
  // below for the other dialects unless Variant::Oracle is asked for.
  if (v == Variant::Oracle || (v == Variant::InForce && d == Dialect::Oracle && s.hasOracleVariant()))
    tpl = &s.oracleText;
  if (tpl->empty()) {
    if (s.textAtRunTime)
      throw std::invalid_argument(s.name + " has no text of its own: it runs the text copied into it");
    throw std::invalid_argument(s.name + " has no " + std::string(v == Variant::Oracle ? "Oracle template" : "text") +
                                " for " + std::string(DialectName(d)));
  }
  std::vector<std::string> out;
  for (const auto& t : *tpl) {
    // The macro error is thrown again with the entry's name in front, since RenderMacros receives
    // only the text and the dialect.
    try {
      out.push_back(RenderMacros(t, d));
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(s.name + ": " + e.what());
    }
  }
  return out;
}

std::vector<std::string> Catalogue::validate() const {
  std::vector<std::string> problems;
  for (const auto& [name, s] : entries_) {
    if (s.kind == StatementKind::Query && (s.text.size() > 1 || s.oracleText.size() > 1))
      problems.push_back(name + ": a query has one statement");
    if (s.kind == StatementKind::Query && s.columns.empty() && !s.textAtRunTime)
      problems.push_back(name + ": a query declares its columns");
    if (s.text.empty() && s.oracleText.empty() && s.native.empty() && !s.textAtRunTime)
      problems.push_back(name + ": no text");
    // Oracle is exempt because trigger DDL there refers to :NEW and :OLD, which the scanner would
    // report as parameters.
    for (const auto& [d, texts] : s.native)
      for (const auto& t : texts)
        if (!ScanParameters(t).empty() && d != Dialect::Oracle)
          problems.push_back(name + ": the native " + std::string(DialectName(d)) + " text takes no parameters");
    // Gathered over both templates and every rendered dialect, so a parameter that appears in just
    // one of them still counts as used.
    std::set<std::string> used;
    for (Variant v : {Variant::Main, Variant::Oracle}) {
      if (v == Variant::Main && s.text.empty()) continue;
      if (v == Variant::Oracle && !s.hasOracleVariant()) continue;
      for (Dialect d : kAllDialects) {
        // Render would return the native text here whichever variant is asked for, so there is no
        // template to check.
        if (s.native.count(d)) continue;
        try {
          for (const auto& t : Render(s, d, v)) {
            for (const auto& p : ScanParameters(t)) {
              used.insert(p);
              if (!s.param(p))
                problems.push_back(name + ": parameter " + p + " is used but not declared (" +
                                   std::string(DialectName(d)) + ")");
            }
            // The result is dropped; the call is made for its exception when a renamed repeat
            // would collide with another parameter.
            PrepareParameters(t, true);
          }
        } catch (const std::exception& e) {
          problems.push_back(e.what());
        }
      }
    }
    for (const auto& p : s.params)
      if (!used.count(p.name) && !s.textAtRunTime)
        problems.push_back(name + ": parameter " + p.name + " is declared but never used");
  }
  // The same message can arise several times, for instance from an undeclared parameter used twice
  // in one text. Sorting brings the copies together, which std::unique needs.
  std::sort(problems.begin(), problems.end());
  problems.erase(std::unique(problems.begin(), problems.end()), problems.end());
  return problems;
}

const Catalogue& TheCatalogue() {
  // Runs at the first call only. The group is set before its registration function, because each
  // entry copies the current group name when it is added.
  static const Catalogue catalogue = [] {
    Catalogue c;
    for (const Group& g : kGroups) {
      c.setGroup(g.name);
      g.registerFn(c);
    }
    return c;
  }();
  return catalogue;
}

}  // namespace srv::sql
