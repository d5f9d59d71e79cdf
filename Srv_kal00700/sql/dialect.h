// The SQL dialects the store's statements are written for, and the macros a
// statement template uses where the dialects differ. A template is written
// once, in the SQL every engine shares, with these macros:
//
//   @NVL(a, b)        a, or b when a is null          ISNULL / NVL / COALESCE / IFNULL
//   @DAY(d)           calendar day of a date-time      CAST AS DATE / TRUNC / date()
//   @YYYYMMDD(d)      d as "yyyymmdd"                  style 112 / TO_CHAR / strftime
//   @HHMMSS(d)        time of d as "hh:mm:ss"          style 108 / TO_CHAR / strftime
//   @MMYYYY(d)        d as "mm/yyyy"
//   @TRUNC2(x)        x cut (not rounded) after the second decimal
//   @CONCAT(a, b ...) text concatenation               + / ||
//   @STARTS(a)        LIKE pattern "a%"                a + '%' / a || '%'
//   @TODATE(t)        text "dd/mm/yyyy" to a date      style 103 / TO_DATE / date()
//   @SUBSTR(t, s, n)  n characters of t from s (1-based)
//   @NOW              current date and time of the database server
//   @DUAL             " FROM DUAL" where a SELECT needs a table (Oracle), else nothing
//
// Macros nest; text inside quotes is never expanded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace srv::sql {

enum class Dialect { MSSQL, Oracle, PostgreSQL, SQLite };

inline constexpr Dialect kAllDialects[] = {Dialect::MSSQL, Dialect::Oracle, Dialect::PostgreSQL, Dialect::SQLite};

// "mssql", "oracle", "postgresql", "sqlite".
std::string_view DialectName(Dialect d);
// Reads those names without regard to case ("sqlserver" is "mssql" too);
// throws std::invalid_argument naming the text.
Dialect ParseDialect(std::string_view name);
// The dialect of a database kind of _UsedDatabase: "ORACLE", "POSTGRESQL",
// "SQLITE", anything else SQL Server.
Dialect DialectOfKind(std::string_view kind);

// Expands every macro of the template for the dialect. Throws
// std::invalid_argument for an unknown macro, a wrong number of arguments or
// an unclosed parenthesis, quoting the macro.
std::string RenderMacros(std::string_view text, Dialect d);

}  // namespace srv::sql
