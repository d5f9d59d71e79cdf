/*
 * Writes fixture rows into the store and turns the answers of the services into text that a test
 * can compare. A test puts rows by column name, calls a service, unwraps its packet with PacketOf
 * and compares the lines of Rows, which read the same whatever type an engine gives a number or a
 * date.
 */
#include "docs_fixture.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "kal/datetime.h"

namespace docstest {

void DocsTest::put(const std::string& table, const Row& row) {
  std::string cols, vals;
  srv::Bindings b;
  for (const auto& [name, value] : row) {
    cols += (cols.empty() ? "" : ", ") + name;
    // The column name doubles as the parameter name: columns A and B give "(A, B) VALUES (:A,
    // :B)", so a row names each column once.
    vals += (vals.empty() ? ":" : ", :") + name;
    b.emplace_back(name, value);
  }
  store().exec("INSERT INTO " + table + " (" + cols + ") VALUES (" + vals + ")", b);
}

ds::Dataset PacketOf(const srv::Packet& p) {
  if (const auto* e = std::get_if<kal::ErrorText>(&p)) {
    // A non-fatal failure, because the fatal ASSERT macros need a function that returns void.
    ADD_FAILURE() << "error text instead of a packet: " << e->text;
    return ds::Dataset();
  }
  return std::get<ds::Dataset>(p);
}

namespace {

std::string number(double v) {
  if (std::fabs(v) < 5e-10) v = 0;  // no "-0"
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the text ends at r.ptr.
  return std::string(buf, r.ptr);
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string text(const ds::Field& f) {
  if (f.IsNull()) return "~";
  if (ds::IsFloatType(f.DataType())) return number(f.AsFloat());
  if (ds::IsDateTimeType(f.DataType())) {
    const kal::DateParts p = kal::DecodeDateTime(f.AsDateTime());
    return std::to_string(p.year) + "-" + two(p.month) + "-" + two(p.day) + " " + two(p.hour) + ":" + two(p.minute) +
           ":" + two(p.second);
  }
  return f.AsString();
}

}  // namespace

std::vector<std::string> Rows(const ds::Dataset& data, const std::vector<std::string>& columns) {
  // Walking the rows moves the cursor, so it is done on a copy of the const argument.
  ds::Dataset d = data;
  std::vector<std::string> r;
  if (!d.Active()) return r;
  for (d.First(); !d.Eof(); d.Next()) {
    std::string line;
    for (std::size_t i = 0; i < columns.size(); ++i) line += (i ? "|" : "") + text(d.FieldByName(columns[i]));
    r.push_back(line);
  }
  return r;
}

std::vector<std::string> FieldNames(const ds::Dataset& d) {
  std::vector<std::string> names;
  for (int i = 0; i < d.FieldCount(); ++i) names.push_back(d.Fields(i).FieldName());
  return names;
}

// The fixed head is 2 + 4 + 14 + 2 = 22 digits, which puts the series at position 23. The final 9
// is constant, not computed from the other digits.
std::string AccessKey(const std::string& series, const std::string& number, char emission) {
  // 42 (state) 2401 (year, month) CNPJ 65 (model) series number emission code check digit
  // clang-format off
  std::string key = "42" "2401" "12345678000195" "65" + series + number + std::string(1, emission) + "12345678" + "9";
  // clang-format on
  if (key.size() != 44) throw std::logic_error("AccessKey: the series takes 3 digits and the number 9");
  return key;
}

}  // namespace docstest
