// Fixture stores for the datasets of the fiscal documents, sales, tables
// and legal files: the store tests' engines (tests/srv/store_fixture.h),
// rows put by name, and the rows of a packet as compact text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Srv_kal00700/services.h"
#include "store_fixture.h"

namespace docstest {

using Row = std::vector<std::pair<std::string, ds::Value>>;

class DocsTest : public srvtest::StoreTest {
 protected:
  // INSERT INTO table (columns...) VALUES (...), every value bound by name.
  void put(const std::string& table, const Row& row);
};

// The dataset of a packet; a failed test (with the error text) otherwise.
ds::Dataset PacketOf(const srv::Packet& p);

// One text per row, "A|B|C" of the columns given: NULL as "~", numbers in
// their shortest form ("12.5"), date-times "yyyy-mm-dd hh:nn:ss".
std::vector<std::string> Rows(const ds::Dataset& d, const std::vector<std::string>& columns);

// The names of the dataset's fields, in order.
std::vector<std::string> FieldNames(const ds::Dataset& d);

// A 44-digit NFC-e access key with the series (positions 23 to 25), the
// number (26 to 34) and the emission type (35) given.
std::string AccessKey(const std::string& series, const std::string& number, char emission);

}  // namespace docstest
