/*
 * Turns SQL statement templates into the text of one database engine and maps names to dialects.
 * RenderMacros walks a template once, copies plain text and quoted runs through, and on an @NAME
 * gathers the arguments with readArgs, renders each of them by calling itself, and lets expand
 * pick the engine's wording. Malformed templates end in std::invalid_argument, so no half-rendered
 * text is returned. The functions share no state; the dialect is passed down through the calls.
 */
#include "Srv_kal00700/sql/dialect.h"

#include <cctype>
#include <stdexcept>

#include "kal/text.h"

namespace srv::sql {

std::string_view DialectName(Dialect d) {
  switch (d) {
    case Dialect::MSSQL: return "mssql";
    case Dialect::Oracle: return "oracle";
    case Dialect::PostgreSQL: return "postgresql";
    case Dialect::SQLite: return "sqlite";
  }
  // Reached only by a value outside the enum, since the switch returns for each of its four
  // members.
  return "mssql";
}

Dialect ParseDialect(std::string_view name) {
  // The comparison uses a trimmed, lower-cased copy, so " Postgres " is accepted; the error below
  // quotes the name as it was given.
  const std::string l = kal::LowerCase(kal::Trim(name));
  if (l == "mssql" || l == "sqlserver") return Dialect::MSSQL;
  if (l == "oracle") return Dialect::Oracle;
  if (l == "postgresql" || l == "postgres") return Dialect::PostgreSQL;
  if (l == "sqlite" || l == "sqlite3") return Dialect::SQLite;
  throw std::invalid_argument("unknown SQL dialect \"" + std::string(name) +
                              "\" (use mssql, oracle, postgresql or sqlite)");
}

Dialect DialectOfKind(std::string_view kind) {
  // Unlike ParseDialect this never rejects a kind: an empty text, or the short form "POSTGRES",
  // ends in the MSSQL default.
  const std::string u = kal::UpperCase(kal::Trim(kind));
  if (u == "ORACLE") return Dialect::Oracle;
  if (u == "POSTGRESQL") return Dialect::PostgreSQL;
  if (u == "SQLITE") return Dialect::SQLite;
  return Dialect::MSSQL;
}

namespace {

bool isNameChar(char c) {
  // Only upper-case letters count, so @abc is no macro. The casts are needed because the ctype
  // functions are undefined for negative char values.
  return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
}

// Copies a quoted run starting at text[i] (a ' or ") to out; returns the
// position after it. '' inside single quotes is an escaped quote.
std::size_t copyQuoted(std::string_view text, std::size_t i, std::string& out) {
  const char q = text[i];
  out += text[i++];
  while (i < text.size()) {
    out += text[i];
    if (text[i] == q) {
      // In 'it''s' the first inner quote is followed by another, so both are copied and the run
      // goes on to the last quote. A doubled double quote needs no such case: it ends one run and
      // the caller starts the next, with the same text copied.
      if (q == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
        out += text[++i];
        ++i;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  throw std::invalid_argument("unclosed quote in statement template");
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string r;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) r += sep;
    r += parts[i];
  }
  return r;
}

std::string expand(const std::string& name, const std::vector<std::string>& a, bool hasArgs, Dialect d) {
  // Must run before a[0] and its neighbours are read, as it is the only bounds check. hasArgs is
  // tested apart from the count because empty parentheses also leave the list empty.
  auto need = [&](std::size_t n) {
    if (!hasArgs || a.size() != n)
      throw std::invalid_argument("macro @" + name + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
  };
  auto noArgs = [&] {
    if (hasArgs) throw std::invalid_argument("macro @" + name + " takes no arguments");
  };
  if (name == "NVL") {
    need(2);
    switch (d) {
      case Dialect::MSSQL: return "ISNULL(" + a[0] + ", " + a[1] + ")";
      case Dialect::Oracle: return "NVL(" + a[0] + ", " + a[1] + ")";
      case Dialect::PostgreSQL: return "COALESCE(" + a[0] + ", " + a[1] + ")";
      case Dialect::SQLite: return "IFNULL(" + a[0] + ", " + a[1] + ")";
    }
  }
  if (name == "DAY") {
    need(1);
    switch (d) {
      case Dialect::MSSQL: return "CAST(" + a[0] + " AS DATE)";
      case Dialect::Oracle: return "TRUNC(" + a[0] + ")";
      case Dialect::PostgreSQL: return "CAST(" + a[0] + " AS DATE)";
      // SQLite's date() returns text as yyyy-mm-dd, which sorts in calendar order, so ranges over
      // it still work.
      case Dialect::SQLite: return "date(" + a[0] + ")";
    }
  }
  // The first instant of the day after the day of a date-time: the open end
  // of a period on the raw column (col >= @DAY(a) AND col < @NEXTDAY(b)),
  // which an index on the column serves, where @DAY(col) BETWEEN ... is
  // computed on every row.
  if (name == "NEXTDAY") {
    need(1);
    switch (d) {
      case Dialect::MSSQL: return "DATEADD(day, 1, CAST(" + a[0] + " AS DATE))";
      case Dialect::Oracle: return "(TRUNC(" + a[0] + ") + 1)";
      case Dialect::PostgreSQL: return "(CAST(" + a[0] + " AS DATE) + 1)";
      case Dialect::SQLite: return "date(" + a[0] + ", '+1 day')";
    }
  }
  if (name == "YYYYMMDD") {
    need(1);
    switch (d) {
      case Dialect::MSSQL: return "CONVERT(VARCHAR(8), " + a[0] + ", 112)";
      case Dialect::Oracle:
      case Dialect::PostgreSQL: return "TO_CHAR(" + a[0] + ", 'YYYYMMDD')";
      case Dialect::SQLite: return "strftime('%Y%m%d', " + a[0] + ")";
    }
  }
  if (name == "HHMMSS") {
    need(1);
    switch (d) {
      case Dialect::MSSQL: return "CONVERT(VARCHAR(8), " + a[0] + ", 108)";
      case Dialect::Oracle:
      case Dialect::PostgreSQL: return "TO_CHAR(" + a[0] + ", 'HH24:MI:SS')";
      case Dialect::SQLite: return "strftime('%H:%M:%S', " + a[0] + ")";
    }
  }
  if (name == "MMYYYY") {
    need(1);
    switch (d) {
      // Style 103 writes dd/mm/yyyy; the last seven characters of 31/03/2024 are 03/2024.
      case Dialect::MSSQL: return "RIGHT(CONVERT(VARCHAR(10), " + a[0] + ", 103), 7)";
      case Dialect::Oracle:
      case Dialect::PostgreSQL: return "TO_CHAR(" + a[0] + ", 'MM/YYYY')";
      case Dialect::SQLite: return "strftime('%m/%Y', " + a[0] + ")";
    }
  }
  if (name == "TRUNC2") {
    need(1);
    switch (d) {
      // A non-zero third argument makes ROUND cut instead of round.
      case Dialect::MSSQL: return "ROUND(" + a[0] + ", 2, 1)";
      case Dialect::Oracle: return "TRUNC(" + a[0] + ", 2)";
      // Both hold binary floating point here: 3 x 4.15 is 12.4499999..., so
      // the product is first taken to six decimals and then cut.
      case Dialect::PostgreSQL: return "TRUNC(ROUND(CAST(" + a[0] + " AS NUMERIC), 6), 2)";
      // For 12.4499999999 the product with 100 rounds to 1245.0, the cast gives 1245 and the
      // division 12.45; cutting without the ROUND would give 12.44. The divisor is written 100.0
      // because 1245 / 100 in integers is 12.
      case Dialect::SQLite: return "(CAST(ROUND((" + a[0] + ") * 100, 6) AS INTEGER) / 100.0)";
    }
  }
  if (name == "CONCAT") {
    if (!hasArgs || a.size() < 2) throw std::invalid_argument("macro @CONCAT takes two or more arguments");
    return "(" + join(a, d == Dialect::MSSQL ? " + " : " || ") + ")";
  }
  if (name == "STARTS") {
    need(1);
    return "(" + a[0] + (d == Dialect::MSSQL ? " + '%')" : " || '%')");
  }
  if (name == "TODATE") {
    need(1);
    switch (d) {
      case Dialect::MSSQL: return "CONVERT(DATETIME, " + a[0] + ", 103)";
      case Dialect::Oracle:
      case Dialect::PostgreSQL: return "TO_DATE(" + a[0] + ", 'DD/MM/YYYY')";
      case Dialect::SQLite:
        // For 31/03/2024 the three pieces are 2024, 03 and 31, joined as 2024-03-31. The
        // argument's text appears three times in the result, so a parameter in it does too.
        return "date(substr(" + a[0] + ", 7, 4) || '-' || substr(" + a[0] + ", 4, 2) || '-' || substr(" + a[0] +
               ", 1, 2))";
    }
  }
  if (name == "SUBSTR") {
    need(3);
    return std::string(d == Dialect::MSSQL ? "SUBSTRING(" : "SUBSTR(") + a[0] + ", " + a[1] + ", " + a[2] + ")";
  }
  if (name == "NOW") {
    noArgs();
    switch (d) {
      case Dialect::MSSQL: return "GETDATE()";
      case Dialect::Oracle: return "SYSDATE";
      case Dialect::PostgreSQL: return "LOCALTIMESTAMP(0)";
      case Dialect::SQLite: return "datetime('now', 'localtime')";
    }
  }
  if (name == "DUAL") {
    noArgs();
    // The leading space lets a template put @DUAL straight after the select list.
    return d == Dialect::Oracle ? " FROM DUAL" : "";
  }
  throw std::invalid_argument("unknown macro @" + name + " in statement template");
}

// Splits the argument list that starts after '(' at text[i]; returns the
// position after the closing ')'.
std::size_t readArgs(std::string_view text, std::size_t i, const std::string& macro, std::vector<std::string>& args) {
  int depth = 0;
  std::string cur;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      i = copyQuoted(text, i, cur);
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') {
      if (depth == 0) {
        args.push_back(kal::Trim(cur));
        // Empty parentheses leave one empty piece, which is dropped to mean no arguments; in (a, )
        // the empty second piece stays and is counted.
        if (args.size() == 1 && args[0].empty()) args.clear();
        return i + 1;
      }
      --depth;
    }
    if (c == ',' && depth == 0) {
      args.push_back(kal::Trim(cur));
      cur.clear();
      ++i;
      continue;
    }
    cur += c;
    ++i;
  }
  throw std::invalid_argument("unclosed parenthesis after macro @" + macro);
}

}  // namespace

std::string RenderMacros(std::string_view text, Dialect d) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      i = copyQuoted(text, i, out);
      continue;
    }
    if (c == '@' && i + 1 < text.size() && isNameChar(text[i + 1]) &&
        !std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      std::size_t j = i + 1;
      while (j < text.size() && isNameChar(text[j])) ++j;
      const std::string name(text.substr(i + 1, j - i - 1));
      std::vector<std::string> args;
      bool hasArgs = false;
      // The parenthesis must follow the name directly; with a space between them the macro counts
      // as having no arguments.
      if (j < text.size() && text[j] == '(') {
        hasArgs = true;
        j = readArgs(text, j + 1, name, args);
        // Arguments are expanded before they go into expand, whose result is not scanned again.
        // The recursion ends because an argument is shorter than the text it was cut from.
        for (auto& a : args) a = RenderMacros(a, d);
      }
      out += expand(name, args, hasArgs, d);
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace srv::sql
