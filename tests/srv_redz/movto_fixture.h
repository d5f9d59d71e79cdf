// A small store of one branch (0001) whose register 001 runs the printer
// BE0001 from 25/01/2024 to 05/02/2024, with the cases that tell the
// movement statements apart:
//
//   turns     T1 opened 25/01 08:00 (day 25), T2 opened 24/01 22:00 (day 24),
//             T3 opened 05/02 07:00, T4 opened 06/02 07:00
//   reductions of BE0001: 24/01 (outside), 25/01 (brand, model, user 01, two
//             tax and two non-fiscal totalizers), 05/02 (no non-fiscal
//             totalizer, user 02), 06/02 (outside); of BE0002: 30/01, branch 0002
//   sales     1  T1, two items, a null surcharge and a null discount
//             2  T1, cancelled: one sold item (5) and one cancelled (7), same pair
//             3  T3, a cancelled item in a sale that stands
//             4  T1, manual series D1
//             5  T1, printer BE0002
//             6  T4, outside the period
//             7  T2, entered 25/01 00:30: in the period by day, not by turn
//             8  T1, no printer serial (the turn's reduction names BE0001)
//             9  T1, cancelled, its items in both tables alike
//            10  T1, cancelled, the two item sets with other discounts
//   documents of BE0001: 1 (COO 000150, day 25/01), 2 (no counters, 05/02),
//             3 (06/02, outside), 6 (COO 9, 30/01); of BE0002: 1 (30/01)
//   payments  sale 1: E 10 (type 01), E 5 (type 02), S 1.5; sale 2: E 12, C 12;
//             sale 4: E 20; document 1: E 30 twice alike; document 2: E 0,
//             U 50, G 20, G 5; document 3: E 15
#pragma once

#include <string>
#include <vector>

#include "Srv_kal00700/connection.h"
#include "dataset/dataset.h"
#include "kal/datetime.h"
#include "kal/messages.h"
#include "store_fixture.h"

namespace redztest {

using srvtest::At;

// INSERT INTO table with the values bound by name; a null value leaves the
// column out (null).
void Insert(srvtest::Store& s, const std::string& table, const srv::Bindings& values);

// Fills the store described above.
void FillMovement(srvtest::Store& s);

inline const kal::TDateTime kIni = At("2024-01-25 15:00:00");  // the period's days, whatever the time
inline const kal::TDateTime kFin = At("2024-02-05 00:00:00");

// One text per row: the named columns joined by "|", floats with two
// decimals, date-times as "yyyy-mm-dd hh:nn:ss", null as "-".
std::vector<std::string> Rows(const ds::Dataset& d, const std::vector<std::string>& columns);
// The same, sorted (for statements whose order the store leaves open).
std::vector<std::string> SortedRows(const ds::Dataset& d, const std::vector<std::string>& columns);
// The field names of a dataset, in order.
std::vector<std::string> FieldNames(const ds::Dataset& d);

template <class T>
const T& Ok(const kal::ServerResult<T>& r) {
  if (auto* e = std::get_if<kal::ErrorText>(&r)) throw std::runtime_error("error text: " + e->text);
  return std::get<T>(r);
}

}  // namespace redztest
