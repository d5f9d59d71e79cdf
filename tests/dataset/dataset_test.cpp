/*
 * Exercises the in-memory dataset through its public calls: defining fields, adding rows, moving
 * the cursor, converting values, sorting, searching and copying. Most tests start from the small
 * table of `products`, whose rows are deliberately out of order, and read a column back in cursor
 * order to see what an operation did. The order of calls matters throughout: fields are defined
 * before CreateDataSet, and a field is set only between Append or Edit and the Post or Cancel that
 * ends it. The last tests cover what callers do not see directly, namely the packed rows shared
 * between copies and the lookup of fields by name.
 */
#include "dataset/dataset.h"

#include <gtest/gtest.h>

#include <limits>

#include "kal/datetime.h"
#include "kal/rtl.h"

namespace {

using ds::Dataset;
using ds::FieldType;
using ds::Value;

// Rows go in as 003, 001, 002, so insertion order differs from code order. "Acucar" and "acucar"
// differ only in case, for the index and search tests, and the NULL date of 001 serves the tests
// of NULL conversion and sorting.
Dataset products() {
  Dataset d("cdsProduto");
  d.GetFieldDefs().Add("CDPRODUTO", FieldType::String, 5);
  d.GetFieldDefs().Add("NMPRODUTO", FieldType::String, 20);
  d.GetFieldDefs().Add("QTESTOQDIA", FieldType::Float);
  d.GetFieldDefs().Add("NRORDEM", FieldType::Integer);
  d.GetFieldDefs().Add("DTPOSIESTQ", FieldType::DateTime);
  d.CreateDataSet();
  d.AppendRecord({"003", "cafe", 2.5, 3, kal::EncodeDateTime(2024, 2, 29, 10, 30, 0)});
  d.AppendRecord({"001", "Acucar", 12.0, 1, Value()});
  d.AppendRecord({"002", "acucar", 0.1, 2, kal::EncodeDate(2024, 1, 2)});
  return d;
}

// Moves the cursor of `d`: it ends at Eof, still on the last record, so a caller that needs a
// position must set it again.
std::vector<std::string> column(Dataset& d, const char* field) {
  std::vector<std::string> out;
  for (d.First(); !d.Eof(); d.Next()) out.push_back(d.FieldByName(field).AsString());
  return out;
}

TEST(Dataset, CursorWalksEveryRowOnceAndStopsAtTheEnds) {
  Dataset d = products();
  EXPECT_EQ(d.RecordCount(), 3);
  d.First();
  EXPECT_TRUE(d.Bof());
  EXPECT_FALSE(d.Eof());
  EXPECT_EQ(d.RecNo(), 1);
  EXPECT_EQ(column(d, "CDPRODUTO"), (std::vector<std::string>{"003", "001", "002"}));
  EXPECT_TRUE(d.Eof());
  EXPECT_EQ(d.RecNo(), 3);  // Eof stays on the last record
  // The cursor was on record 3 with Eof set, and one step back gives record 2. Eof is therefore
  // not a position of its own past the last row.
  d.Prior();
  EXPECT_EQ(d.FieldByName("CDPRODUTO").AsString(), "001");
  d.First();
  // Stepping back from the first record sets Bof and leaves the cursor where it was.
  d.Prior();
  EXPECT_TRUE(d.Bof());
  EXPECT_EQ(d.FieldByName("CDPRODUTO").AsString(), "003");

  Dataset empty("cdsVazio");
  empty.GetFieldDefs().Add("X", FieldType::Integer);
  empty.CreateDataSet();
  empty.First();
  EXPECT_TRUE(empty.Eof());
  EXPECT_TRUE(empty.Bof());
  EXPECT_TRUE(empty.IsEmpty());
  // Record numbers start at 1, so 0 means there is no current record. Reading a field is still
  // allowed then and gives NULL, or 0 as an integer.
  EXPECT_EQ(empty.RecNo(), 0);
  EXPECT_TRUE(empty.FieldByName("X").IsNull());
  EXPECT_EQ(empty.FieldByName("X").AsInteger(), 0);
}

TEST(Dataset, ConversionsFollowTheClassLibrary) {
  Dataset d = products();
  d.First();
  EXPECT_EQ(d.FieldByName("QTESTOQDIA").AsString(), "2,5");
  EXPECT_EQ(d.FieldByName("QTESTOQDIA").AsInteger(), 2);  // half to even
  EXPECT_EQ(d.FieldByName("NRORDEM").AsString(), "3");
  EXPECT_DOUBLE_EQ(d.FieldByName("NRORDEM").AsFloat(), 3.0);
  EXPECT_EQ(d.FieldByName("DTPOSIESTQ").AsString(), "29/02/2024 10:30:00");
  d.Next();
  // On a NULL each reading gives an empty result instead of failing: an empty text here and a zero
  // TDateTime two lines below, where the lower-case name also shows that letter case does not
  // matter.
  EXPECT_EQ(d.FieldByName("DTPOSIESTQ").AsString(), "");
  EXPECT_TRUE(d.FieldByName("DTPOSIESTQ").IsNull());
  EXPECT_EQ(d.FieldByName("dtposiestq").AsDateTime(), kal::TDateTime());
  EXPECT_EQ(d.FieldByName("QTESTOQDIA").AsString(), "12");
  d.Next();
  // A value with no time of day prints as a date alone, while the first row printed its 10:30:00.
  EXPECT_EQ(d.FieldByName("DTPOSIESTQ").AsString(), "02/01/2024");
  EXPECT_EQ(d.FieldByName("QTESTOQDIA").AsString(), "0,1");
  // Text read as a number converts the text, and fails on text that is not one.
  EXPECT_EQ(d.FieldByName("CDPRODUTO").AsInteger(), 2);
  // The message is checked as well as the type, hence try and catch instead of EXPECT_THROW. FAIL
  // ends the test if nothing is thrown.
  try {
    (void)d.FieldByName("NMPRODUTO").AsInteger();
    FAIL();
  } catch (const kal::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'acucar' is not a valid integer value");
  }
  EXPECT_THROW((void)d.FieldByName("NMPRODUTO").AsFloat(), kal::EConvertError);
  // A pair of kinds with no conversion raises EDatabaseError, whereas a text that cannot be read
  // as a number raises EConvertError.
  EXPECT_THROW((void)d.FieldByName("QTESTOQDIA").AsBoolean(), ds::EDatabaseError);
  EXPECT_THROW((void)d.FieldByName("NRORDEM").AsDateTime(), ds::EDatabaseError);
}

TEST(Dataset, SettersConvertCutAndNeedEditMode) {
  Dataset d("cdsX");
  d.GetFieldDefs().Add("TXT", FieldType::String, 4);
  d.GetFieldDefs().Add("NUM", FieldType::Float);
  d.GetFieldDefs().Add("INT", FieldType::SmallInt);
  d.GetFieldDefs().Add("DIA", FieldType::Date);
  d.GetFieldDefs().Add("HORA", FieldType::Time);
  d.GetFieldDefs().Add("BOOL", FieldType::Boolean);
  d.GetFieldDefs().Add("WIDE", FieldType::WideString, 3);
  d.CreateDataSet();
  // CreateDataSet leaves the dataset browsing, so a setter must be refused until Append or Edit is
  // called. The message starts with the dataset name.
  try {
    d.FieldByName("TXT").SetAsString("x");
    FAIL();
  } catch (const ds::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "cdsX: Dataset not in edit or insert mode");
  }
  d.Append();
  d.FieldByName("TXT").SetAsString("ÇABCDE");
  d.FieldByName("NUM").SetAsString("1,25");
  // 2.5 lies halfway between two integers and goes to the even one, 2, the same rounding as when a
  // float is read as an integer.
  d.FieldByName("INT").SetAsFloat(2.5);
  // A Date field keeps only the day: 23:59:59.999 is dropped, not rounded up to the first of
  // March.
  d.FieldByName("DIA").SetAsDateTime(kal::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
  d.FieldByName("HORA").SetAsString("14:05:09");
  // A leading part of "True" is enough, in any case of letters shown here; "sim" is refused
  // further down.
  d.FieldByName("BOOL").SetAsString("tr");
  d.FieldByName("WIDE").SetAsString("ãéîõú");
  d.Post();
  EXPECT_EQ(d.FieldByName("TXT").AsString(), "ÇABC");  // cut to 4 characters, not bytes
  EXPECT_DOUBLE_EQ(d.FieldByName("NUM").AsFloat(), 1.25);
  EXPECT_EQ(d.FieldByName("INT").AsInteger(), 2);
  EXPECT_EQ(d.FieldByName("DIA").AsDateTime(), kal::EncodeDate(2024, 2, 29));
  EXPECT_EQ(d.FieldByName("HORA").AsString(), "14:05:09");
  EXPECT_TRUE(d.FieldByName("BOOL").AsBoolean());
  EXPECT_EQ(d.FieldByName("BOOL").AsString(), "True");
  EXPECT_EQ(d.FieldByName("WIDE").AsString(), "ãéî");

  d.Edit();
  d.FieldByName("NUM").SetAsString("");  // an empty text clears a number
  // The field holds four characters, yet the stored text is "F" and not "Fals": the Boolean is
  // turned into a short form, not cut.
  d.FieldByName("TXT").SetAsBoolean(false);
  // A SmallInt ends at 32767, so 40000 is refused. The refused setters leave the edit open and the
  // old value in place, which the 2 read after Post confirms.
  EXPECT_THROW(d.FieldByName("INT").SetAsInteger(40000), ds::EDatabaseError);
  EXPECT_THROW(d.FieldByName("NUM").SetAsString("1.2.3"), kal::EConvertError);
  EXPECT_THROW(d.FieldByName("BOOL").SetAsString("sim"), kal::EConvertError);
  d.Post();
  EXPECT_TRUE(d.FieldByName("NUM").IsNull());
  EXPECT_EQ(d.FieldByName("TXT").AsString(), "F");
  EXPECT_EQ(d.FieldByName("INT").AsInteger(), 2);

  d.Edit();
  d.FieldByName("TXT").SetAsString("ZZ");
  // Cancel drops the pending "ZZ", and the row keeps the value of the last Post.
  d.Cancel();
  EXPECT_EQ(d.FieldByName("TXT").AsString(), "F");
}

// AppendRecord from values handed over must store what the field setters
// would: texts are cut to the field's characters and other kinds converted,
// whether the values are copied or moved in, and a value that does not
// convert leaves no row behind.
TEST(Dataset, AppendRecordMovedInStoresWhatTheSettersWould) {
  Dataset d("cdsX");
  d.GetFieldDefs().Add("TXT", FieldType::String, 4);
  d.GetFieldDefs().Add("WIDE", FieldType::WideString, 3);
  d.GetFieldDefs().Add("MEMO", FieldType::Memo);
  d.GetFieldDefs().Add("INT", FieldType::Integer);
  d.GetFieldDefs().Add("NUM", FieldType::Float);
  d.CreateDataSet();
  const std::string longo(300, 'x');
  const std::vector<std::vector<Value>> cases = {
      {"ÇABCDE", "ãéîõú", longo, "12", ""},  // cut by characters; text to number; empty text is NULL
      {"ab", "é", "", 7, 2.5},               // fits as it stands
      {12345, 1.5, Value(), 2.4, "3,5"},     // numbers into texts, a float into an integer
  };
  for (const auto& row : cases) {
    // Both start as copies of the same empty dataset, so any difference between them comes from
    // the way the row was handed over.
    Dataset copied(d), moved(d);
    copied.AppendRecord(row);
    // `row` is const and cannot be moved from, so a copy is made to be given away; the values in
    // `handed` are not used afterwards.
    std::vector<Value> handed = row;
    moved.AppendRecord(std::move(handed));
    ASSERT_EQ(moved.RecordCount(), 1);
    moved.First();
    copied.First();
    for (int i = 0; i < d.FieldCount(); ++i)
      EXPECT_EQ(moved.Fields(i).AsValue(), copied.Fields(i).AsValue()) << d.Fields(i).FieldName();
  }
  Dataset one(d);
  // Building a temporary vector makes this a moved-in row too. The checks below state the values
  // themselves, since the loop above only shows that both ways agree.
  one.AppendRecord(std::vector<Value>(cases[0]));
  one.First();
  EXPECT_EQ(one.FieldByName("TXT").AsString(), "ÇABC");
  EXPECT_EQ(one.FieldByName("WIDE").AsString(), "ãéî");
  EXPECT_EQ(one.FieldByName("MEMO").AsString(), longo);
  EXPECT_EQ(one.FieldByName("INT").AsInteger(), 12);
  EXPECT_TRUE(one.FieldByName("NUM").IsNull());

  // "doze" does not convert for the integer field, after three texts that did. The row must vanish
  // as a whole, and the dataset must be browsing again, not stuck inserting.
  EXPECT_THROW(one.AppendRecord(std::vector<Value>{"a", "b", "c", "doze", 1.0}), kal::EConvertError);
  EXPECT_EQ(one.RecordCount(), 1);
  EXPECT_EQ(one.State(), ds::DataSetState::Browse);
}

TEST(Dataset, FieldNotFoundNamesTheFieldAndTheDataset) {
  Dataset d = products();
  // FindField answers a missing name with nullptr, while FieldByName throws. Use the first where a
  // field may be absent.
  EXPECT_EQ(d.FindField("NOPE"), nullptr);
  EXPECT_NE(d.FindField("nmproduto"), nullptr);
  try {
    (void)d.FieldByName("CDCEST");
    FAIL();
  } catch (const ds::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "cdsProduto: Field 'CDCEST' not found");
  }
  // With no dataset name, the message has no prefix at all, not even the colon.
  Dataset unnamed;
  unnamed.GetFieldDefs().Add("A", FieldType::Integer);
  unnamed.CreateDataSet();
  try {
    (void)unnamed.FieldByName("B");
    FAIL();
  } catch (const ds::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'B' not found");
  }
  EXPECT_THROW(d.SetIndexFieldNames("CDPRODUTO;XX"), ds::EDatabaseError);
}

TEST(Dataset, IndexIsStableAndOptionallyCaseInsensitive) {
  Dataset d = products();
  // With case respected, "Acucar" comes before "acucar" because capitals have lower codes. The
  // next index ignores case and gives the same order for another reason: the keys tie and 001 was
  // added before 002.
  d.SetIndexFieldNames("NMPRODUTO");
  EXPECT_EQ(column(d, "CDPRODUTO"), (std::vector<std::string>{"001", "002", "003"}));
  d.SetIndexFieldNames("NMPRODUTO", true);
  // "Acucar" and "acucar" are equal keys: insertion order decides.
  EXPECT_EQ(column(d, "CDPRODUTO"), (std::vector<std::string>{"001", "002", "003"}));
  // "ACUCAR" ties with the two existing keys and was added last, so it goes after them and before
  // "cafe", as record 3.
  d.Append();
  d.FieldByName("CDPRODUTO").SetAsString("000");
  d.FieldByName("NMPRODUTO").SetAsString("ACUCAR");
  d.Post();
  EXPECT_EQ(d.FieldByName("CDPRODUTO").AsString(), "000");  // cursor follows the posted row
  EXPECT_EQ(d.RecNo(), 3);
  EXPECT_EQ(column(d, "CDPRODUTO"), (std::vector<std::string>{"001", "002", "000", "003"}));

  d.ClearIndexDefs();
  // 001 and 000 have no date and come first, in insertion order. Then come 2 January (002) and 29
  // February (003).
  d.AddIndex({"IndiceNr", "DTPOSIESTQ", true, false});
  d.SetIndexName("IndiceNr");
  EXPECT_EQ(column(d, "CDPRODUTO"), (std::vector<std::string>{"001", "000", "002", "003"}));  // NULL first
  d.SetIndexName("");
  // Insertion order again: sorting never rearranged the stored rows, and 000, posted while an
  // index was active, went to the end.
  EXPECT_EQ(column(d, "CDPRODUTO"), (std::vector<std::string>{"003", "001", "002", "000"}));
}

TEST(Dataset, LocateFindsExactValuesConvertedToTheFieldType) {
  Dataset d = products();
  EXPECT_TRUE(d.Locate("CDPRODUTO", "002"));
  EXPECT_EQ(d.FieldByName("NMPRODUTO").AsString(), "acucar");
  // The text "1" is converted to the integer of the field before comparing.
  EXPECT_TRUE(d.Locate("NRORDEM", "1"));
  EXPECT_EQ(d.FieldByName("CDPRODUTO").AsString(), "001");
  EXPECT_FALSE(d.Locate("CDPRODUTO", "00"));
  EXPECT_EQ(d.FieldByName("CDPRODUTO").AsString(), "001");  // unchanged on failure
  // With partial matching "00" fits all three codes, and the search starts from the first row, so
  // 003 is found although the cursor was on 001.
  EXPECT_TRUE(d.Locate("CDPRODUTO", "00", {false, true}));
  EXPECT_EQ(d.FieldByName("CDPRODUTO").AsString(), "003");
  // Each field in the list must match its value. Ignoring case, the name fits both 001 and 002,
  // and NRORDEM 2 decides for 002.
  EXPECT_TRUE(d.Locate("NMPRODUTO;NRORDEM", {"ACUCAR", 2}, {true, false}));
  EXPECT_EQ(d.FieldByName("CDPRODUTO").AsString(), "002");
  EXPECT_FALSE(d.Locate("NMPRODUTO", "ACUCAR"));
}

TEST(Dataset, DeleteEmptyAndCopy) {
  Dataset d = products();
  d.First();
  d.Next();
  // Deleting moves the cursor to the row that takes the place of the deleted one, here 002. When
  // the last row goes, as in the next Delete, it falls back to the one before, 003.
  d.Delete();
  EXPECT_EQ(d.RecordCount(), 2);
  EXPECT_EQ(d.FieldByName("CDPRODUTO").AsString(), "002");
  d.Delete();
  EXPECT_EQ(d.FieldByName("CDPRODUTO").AsString(), "003");  // the last one was removed

  Dataset src = products();
  src.SetIndexFieldNames("CDPRODUTO");
  Dataset dst("cdsProdutoEstoque");
  // The rows arrive in the index order of the source, but the index itself does not come along.
  // After 001 becomes 999 below, that row is still the first one, which an index on CDPRODUTO
  // would not allow.
  dst.CopyDataFrom(src);
  EXPECT_EQ(dst.Name(), "cdsProdutoEstoque");
  EXPECT_EQ(dst.FieldCount(), 5);
  EXPECT_EQ(column(dst, "CDPRODUTO"), (std::vector<std::string>{"001", "002", "003"}));
  dst.First();
  dst.Edit();
  dst.FieldByName("CDPRODUTO").SetAsString("999");
  dst.Post();
  src.First();
  EXPECT_EQ(src.FieldByName("CDPRODUTO").AsString(), "001");  // a copy, not a view

  Dataset copy = dst;
  copy.EmptyDataSet();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(dst.RecordCount(), 3);
  Dataset moved = std::move(dst);
  moved.First();
  EXPECT_EQ(moved.FieldByName("CDPRODUTO").AsString(), "999");
  // One row, 003, was left in `d` from the start of the test. Removing it empties the dataset, and
  // a further Delete has no record to work on.
  d.Delete();
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_THROW(d.Delete(), ds::EDatabaseError);
}

TEST(Dataset, RequiredFieldsAndAutoInc) {
  Dataset d("cdsR");
  d.GetFieldDefs().Add("ID", FieldType::AutoInc);
  d.GetFieldDefs().Add("NOME", FieldType::String, 10, true);
  d.CreateDataSet();
  d.Append();
  try {
    // NOME is still NULL, so Post is refused. The new row stays open for editing, so the name can
    // be set and Post called again without another Append.
    d.Post();
    FAIL();
  } catch (const ds::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "cdsR: Field 'NOME' must have a value");
  }
  d.FieldByName("NOME").SetAsString("a");
  d.Post();
  d.AppendRecord({Value(), "b"});
  // The row posted first took number 1. The 2 here shows that the refused Post used up no number,
  // and that a NULL handed to an AutoInc field is replaced by the next one.
  EXPECT_EQ(d.FieldByName("ID").AsInteger(), 2);
}

}  // namespace

namespace {

// Rows are held packed: every kind of value, at the edges of its encoding,
// comes back as it went in, and a copy shares the rows only until one of the
// two writes to them (whichever writes, the other keeps its own values).
TEST(Dataset, PackedRowsKeepEveryValueAndCopiesPartOnWrite) {
  Dataset d("cdsTudo");
  d.GetFieldDefs().Add("T", FieldType::Memo);
  d.GetFieldDefs().Add("I", FieldType::LargeInt);
  d.GetFieldDefs().Add("F", FieldType::Float);
  d.GetFieldDefs().Add("B", FieldType::Boolean);
  d.GetFieldDefs().Add("D", FieldType::DateTime);
  d.CreateDataSet();
  // Covers an all-NULL row, an empty text that must not turn into NULL, the ends of the 64-bit
  // range and the smallest positive double. The lengths 127, 128 and 16386 lie around powers of 2,
  // where a variable-length count would grow. The text with a NUL gives its length, since it would
  // otherwise end at once.
  const std::vector<std::vector<Value>> rows = {
      {Value(), Value(), Value(), Value(), Value()},
      {"", std::numeric_limits<std::int64_t>::min(), -0.0, false, kal::TDateTime(-693593.5)},
      {std::string(127, 'a'), std::numeric_limits<std::int64_t>::max(), 1e308, true, kal::EncodeDate(2024, 2, 29)},
      {std::string(128, 'b'), 0, 0.1, Value(), Value()},
      {std::string(16384, 'c') + "\xC3\xA7", -1, std::numeric_limits<double>::denorm_min(), true, Value()},
      {std::string("\0\x01\x80\xFF", 4), 1, -2.5, false, kal::TDateTime(45351.999988)},
  };
  for (const auto& r : rows) d.AppendRow(r);
  ASSERT_EQ(d.RecordCount(), static_cast<int>(rows.size()));
  // RowValues counts rows from 0, unlike RecNo. The loop after it reads the same values through
  // the cursor and the field objects.
  for (int i = 0; i < d.RecordCount(); ++i) EXPECT_EQ(d.RowValues(i), rows[static_cast<std::size_t>(i)]) << i;
  int n = 0;
  for (d.First(); !d.Eof(); d.Next(), ++n)
    for (int f = 0; f < d.FieldCount(); ++f)
      EXPECT_EQ(d.Fields(f).AsValue(), rows[static_cast<std::size_t>(n)][static_cast<std::size_t>(f)]) << n << f;
  std::vector<Value> back;
  ds::UnpackValues(ds::PackValues(rows[4]), back);
  EXPECT_EQ(back, rows[4]);

  Dataset copy = d;
  // `copy` is placed on its second row before `d` is edited, so its later read has to come from
  // its own rows and not from the changed ones.
  copy.First();
  copy.Next();
  d.First();
  d.Next();
  d.Edit();
  d.FieldByName("I").SetAsInteger(7);
  d.Post();
  EXPECT_EQ(d.FieldByName("I").AsLargeInt(), 7);
  EXPECT_EQ(copy.FieldByName("I").AsLargeInt(), std::numeric_limits<std::int64_t>::min());
  // Now the other side writes. `d` keeps six rows and its 7, while in `copy` the third row moves
  // up to index 1.
  copy.Delete();
  EXPECT_EQ(copy.RecordCount(), 5);
  EXPECT_EQ(d.RecordCount(), 6);
  EXPECT_EQ(d.RowValues(1)[1], Value(7));
  Dataset third = copy;
  third.EmptyDataSet();
  EXPECT_EQ(copy.RecordCount(), 5);
  EXPECT_EQ(copy.RowValues(1), rows[2]);
}

// A name asked from the same place again with other text (a buffer reused)
// finds the field of the new text; a name in other letter case finds its
// field; a dataset made again with other fields does not answer with the
// earlier ones.
TEST(Dataset, FieldByNameFollowsTheTextAskedNotWhereItLies) {
  Dataset d = products();
  std::string name = "CDPRODUTO";
  EXPECT_EQ(d.FieldByName(name).Index(), 0);
  name = "NRORDEM";
  EXPECT_EQ(d.FieldByName(name).Index(), 3);
  name = "nrordem";
  EXPECT_EQ(d.FieldByName(name).Index(), 3);
  // Has the same length as the name before it and lies in the same string object, so a lookup that
  // compared only address and length would wrongly answer field 3.
  name = "NRORDEX";
  EXPECT_EQ(d.FindField(name), nullptr);
  const char* literal = "QTESTOQDIA";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.FieldByName(literal).Index(), 2);
  d.GetFieldDefs().Clear();
  d.GetFieldDefs().Add("NRORDEM", FieldType::Integer);
  d.CreateDataSet();
  // The same literal was found as field 2 just before. Making the dataset again must discard
  // whatever was remembered for it.
  EXPECT_EQ(d.FindField(literal), nullptr);
  name = "NRORDEM";
  EXPECT_EQ(d.FieldByName(name).Index(), 0);
}

}  // namespace
