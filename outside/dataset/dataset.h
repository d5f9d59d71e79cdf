// The client dataset: typed fields, rows of null-aware values and a cursor,
// with the class library's field conversions. Query services hand their
// results over as a Dataset; the station files are Datasets saved as data
// packets (dataset/packet.h reads and writes them).
//
// Text is UTF-8 in memory. A string field's size counts characters.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "kal/datetime.h"

namespace ds {

// The class library's database error ("Field 'X' not found" and the like).
struct EDatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class FieldType {
  String,      // ANSI text of at most `size` characters
  WideString,  // Unicode text of at most `size` characters
  ShortInt,    // 8-bit signed
  Byte,        // 8-bit unsigned
  SmallInt,    // 16-bit signed
  Word,        // 16-bit unsigned
  Integer,     // 32-bit signed
  LongWord,    // 32-bit unsigned
  LargeInt,    // 64-bit signed
  AutoInc,     // 32-bit signed, filled by the dataset's counter
  Single,      // 32-bit float
  Float,       // 64-bit float
  Currency,    // 64-bit float shown with two decimals
  BCD,         // packed decimal, held as a double
  FMTBcd,      // packed decimal, held as a double
  Boolean,
  Date,  // calendar day (no time)
  Time,  // time of day (no date)
  DateTime,
  TimeStamp,  // SQL timestamp, held as a date-time
  Memo,       // text blob
  Blob,       // bytes
};

// "string", "widestring", "integer", "float", "datetime" ... (stable names
// used by the command line's JSON); ParseFieldType reads them back without
// regard to case and throws EDatabaseError for an unknown name.
std::string_view FieldTypeName(FieldType type);
FieldType ParseFieldType(std::string_view name);

bool IsStringType(FieldType t);    // String, WideString
bool IsIntegerType(FieldType t);   // ShortInt .. AutoInc
bool IsFloatType(FieldType t);     // Single .. FMTBcd
bool IsDateTimeType(FieldType t);  // Date, Time, DateTime, TimeStamp
bool IsBlobType(FieldType t);      // Memo, Blob

// What a binary packet said about a column beyond its type, kept by the
// packet reader so that a packet read and written back is the same bytes.
struct PacketParam {
  std::string name;
  std::uint32_t typeWord = 0;
  std::string bytes;  // the encoded value, exactly as in the packet
};
struct PacketFieldInfo {
  std::uint32_t typeWord = 0;  // 0: derive it from the field type
  std::uint16_t attributes = 0;
  std::vector<PacketParam> params;
};

struct FieldDef {
  std::string name;
  FieldType type = FieldType::String;
  int size = 0;  // characters for strings; scale for BCD; 0 otherwise
  bool required = false;
  bool readOnly = false;
  bool hidden = false;
  int precision = 0;    // BCD / FMTBcd
  std::string subType;  // packet SUBTYPE: "Money", "Autoinc", "Text", "Binary" ...
  PacketFieldInfo packet;
};

class FieldDefs {
 public:
  FieldDef& Add(std::string_view name, FieldType type, int size = 0, bool required = false);
  void Clear() { defs_.clear(); }
  int Count() const { return static_cast<int>(defs_.size()); }
  FieldDef& operator[](int i) { return defs_.at(static_cast<std::size_t>(i)); }
  const FieldDef& operator[](int i) const { return defs_.at(static_cast<std::size_t>(i)); }
  // Index of the definition with that name (without regard to case), or -1.
  int IndexOf(std::string_view name) const;
  auto begin() { return defs_.begin(); }
  auto end() { return defs_.end(); }
  auto begin() const { return defs_.begin(); }
  auto end() const { return defs_.end(); }

 private:
  std::vector<FieldDef> defs_;
};

// A field's value: NULL, or one of the kinds the field types are held in.
// Integers of every width are int64; Single, Float, Currency and BCD are
// double; Date, Time, DateTime and TimeStamp are TDateTime; String,
// WideString, Memo and Blob are std::string (UTF-8 text or raw bytes).
class Value {
 public:
  using Storage = std::variant<std::monostate, bool, std::int64_t, double, kal::TDateTime, std::string>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  Value(I i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(float d) : v_(static_cast<double>(d)) {}
  Value(kal::TDateTime d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}

  static Value Null() { return Value(); }

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsBool() const { return std::holds_alternative<bool>(v_); }
  bool IsInt() const { return std::holds_alternative<std::int64_t>(v_); }
  bool IsDouble() const { return std::holds_alternative<double>(v_); }
  bool IsDateTime() const { return std::holds_alternative<kal::TDateTime>(v_); }
  bool IsString() const { return std::holds_alternative<std::string>(v_); }

  // The held value; std::bad_variant_access when it holds another kind.
  bool GetBool() const { return std::get<bool>(v_); }
  std::int64_t GetInt() const { return std::get<std::int64_t>(v_); }
  double GetDouble() const { return std::get<double>(v_); }
  kal::TDateTime GetDateTime() const { return std::get<kal::TDateTime>(v_); }
  const std::string& GetString() const { return std::get<std::string>(v_); }

  const Storage& storage() const { return v_; }
  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  Storage v_;
};

class Dataset;

// The text of a value as a field of that type shows it (Field::AsString):
// for a caller that has the value without the field's cursor on its row.
std::string ValueText(const Value& v, FieldType type);

// One column of a dataset, seen at the dataset's current record (the edit
// buffer while editing). Getters of a NULL field give "", 0, 0.0, the zero
// date and false, except that a text field read as a number or date converts
// its text, so an empty one fails as any other text that is not a number
// would. Conversions follow the class library: a float as text is
// kal::FloatToStr (shortest form, the station's separator), a currency with
// two decimals, a date-time kal::DateTimeToStr; text to number or date uses
// the station's formats and throws kal::EConvertError ("'x' is not a valid
// integer value"); a conversion the field type has not got throws
// EDatabaseError "Cannot access field 'X' as type Boolean".
// Setters need the dataset in Edit or Insert state; text longer than a
// string field's size is cut to it; an empty text makes a number, date or
// boolean field NULL.
class Field {
 public:
  const std::string& FieldName() const;
  FieldType DataType() const;
  int Size() const;
  int Index() const { return index_; }
  const FieldDef& Def() const;

  // Shown by grids and the search dialog; the field name unless set.
  std::string DisplayLabel() const;
  void SetDisplayLabel(std::string_view label) { displayLabel_ = std::string(label); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }

  bool IsNull() const;
  const Value& AsValue() const;
  std::string AsString() const;
  std::int32_t AsInteger() const;
  std::int64_t AsLargeInt() const;
  double AsFloat() const;
  double AsCurrency() const { return AsFloat(); }
  kal::TDateTime AsDateTime() const;
  bool AsBoolean() const;

  void Clear();                   // sets NULL
  void SetValue(const Value& v);  // converted to the field's type as the setters below do
  void SetAsString(std::string_view s);
  void SetAsInteger(std::int64_t i);
  void SetAsLargeInt(std::int64_t i) { SetAsInteger(i); }
  void SetAsFloat(double d);
  void SetAsCurrency(double d) { SetAsFloat(d); }
  void SetAsDateTime(kal::TDateTime d);
  void SetAsBoolean(bool b);

 private:
  friend class Dataset;
  Field(Dataset* owner, int index) : owner_(owner), index_(index) {}
  Dataset* owner_;
  int index_;
  std::string displayLabel_;
  bool visible_ = true;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class PacketFormat { Binary, Xml, XmlUtf8 };

struct LocateOptions {
  bool caseInsensitive = false;
  bool partialKey = false;  // a text value matches a field that starts with it
};

struct IndexDef {
  std::string name;
  std::string fields;  // "F1;F2"
  bool caseInsensitive = false;
  bool descending = false;
};

// The client dataset. Copying copies definitions, rows and position; Field
// references belong to one dataset object and are invalid after it is moved.
//
// Rows are held packed (a tag and the bare bytes of each value, one block per
// row), so a large packet costs about what its values' text does; the values
// of the current row are unpacked when first read after the cursor moves. A
// reference from AsValue or RowValues therefore stays valid until the cursor
// or the rows change. Copies share the packed rows until one of them changes
// them, so a packet handed from the data module to a form is held once.
class Dataset {
 public:
  Dataset() = default;
  explicit Dataset(std::string name) : name_(std::move(name)) {}
  Dataset(const Dataset& other);
  Dataset& operator=(const Dataset& other);
  Dataset(Dataset&& other) noexcept;
  Dataset& operator=(Dataset&& other) noexcept;
  ~Dataset() = default;

  // The name errors are prefixed with ("cdsProduto", a file name).
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  FieldDefs& GetFieldDefs() { return fieldDefs_; }
  const FieldDefs& GetFieldDefs() const { return fieldDefs_; }
  // Makes the fields from the definitions and opens the dataset empty.
  // Throws EDatabaseError for a definition without a name, a repeated name
  // or a string without size.
  void CreateDataSet();
  void Close();  // drops rows and fields; definitions stay
  bool Active() const { return state_ != DataSetState::Inactive; }
  DataSetState State() const { return state_; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  Field& Fields(int i);
  const Field& Fields(int i) const;
  // Throws EDatabaseError "Field 'NAME' not found" (after "Name: " when the
  // dataset has a name). Names are compared without regard to case.
  Field& FieldByName(std::string_view name);
  const Field& FieldByName(std::string_view name) const;
  Field* FindField(std::string_view name);
  const Field* FindField(std::string_view name) const;

  // Cursor. After First, Bof is true; Next on the last record sets Eof and
  // stays there; on an empty dataset both are true. Moving while editing
  // posts the edit first, as the class library does.
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  int RecordCount() const { return static_cast<int>(order_.size()); }
  bool IsEmpty() const { return order_.empty(); }
  int RecNo() const;         // 1-based position in the current order; 0 when empty
  void SetRecNo(int recNo);  // clamped to the rows

  // A stable handle of the current record (0 when there is none).
  std::uint64_t GetBookmark() const;
  bool GotoBookmark(std::uint64_t bookmark);

  // Editing. Append starts a new record (all NULL) in Insert state; Edit
  // edits the current one (Append when the dataset is empty); Post stores
  // the record (checking required fields) and places the cursor on it;
  // Cancel drops the changes. Delete removes the current record.
  void Append();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Append, set each field in order (converted to the field's type), Post.
  void AppendRecord(const std::vector<Value>& values);
  // The same, taking the values' texts over instead of copying them where
  // they need no conversion; the vector keeps its size, its values are left
  // unspecified.
  void AppendRecord(std::vector<Value>&& values);
  // Appends a row of values already held in their fields' kinds (see Value),
  // without conversion or cutting and without moving the cursor: the bulk
  // path of the packet readers and the query layer. Throws EDatabaseError
  // naming the field whose value is of another kind, or for a wrong count.
  void AppendRow(std::vector<Value> values);
  // Removes every row.
  void EmptyDataSet();
  // Replaces definitions and rows by those of `source` (its visible rows in
  // its current order), cursor on the first row. The name stays.
  void CopyDataFrom(const Dataset& source);

  // Order. IndexFieldNames "F1;F2" orders the rows by those fields,
  // stably (equal keys keep their insertion order); "" is insertion order.
  // Unknown field names throw the field-not-found error.
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(std::string_view names, bool caseInsensitive = false);
  void AddIndex(const IndexDef& def);
  void ClearIndexDefs();
  const std::vector<IndexDef>& IndexDefs() const { return indexDefs_; }
  void SetIndexName(std::string_view name);  // "" for insertion order
  const std::string& IndexName() const { return indexName_; }

  // Moves to the first record (in the current order) whose fields equal the
  // values; false (cursor unchanged) when there is none. `fields` is "F1;F2"
  // with one value per field; a value is converted to the field's type first.
  bool Locate(std::string_view fields, const std::vector<Value>& values, LocateOptions options = {});
  bool Locate(std::string_view field, const Value& value, LocateOptions options = {});

  // Rows in the current order, without the cursor (for writers and codecs).
  const std::vector<Value>& RowValues(int position) const;
  // Packet parameters of the dataset kept for byte-identical rewrites.
  std::vector<PacketParam>& PacketParams() { return packetParams_; }
  const std::vector<PacketParam>& PacketParams() const { return packetParams_; }

  // Data packets (dataset/packet.h): the format is detected when loading.
  void LoadFromFile(const std::filesystem::path& path);
  void SaveToFile(const std::filesystem::path& path, PacketFormat format = PacketFormat::Binary) const;

 private:
  friend class Field;
  struct Row {
    std::uint64_t id = 0;
    std::string packed;  // each field's value, packed (dataset.cpp)
  };
  using RowStore = std::vector<Row>;
  struct ActiveIndex {
    std::vector<int> fields;
    bool caseInsensitive = false;
    bool descending = false;
  };

  [[noreturn]] void Fail(const std::string& message) const;
  [[noreturn]] void FieldNotFound(std::string_view name) const;
  void CheckActive() const;
  void CheckBrowseMode();  // posts a pending edit
  const Value& CurrentValue(int field) const;
  Value& EditValue(int field);
  void RebuildOrder();
  bool RowLess(std::size_t a, std::size_t b) const;
  void ApplyIndex(std::vector<int> fields, bool caseInsensitive, bool descending);
  std::size_t InsertOrdered(std::size_t physical);  // position in order_
  std::vector<int> ParseFieldList(std::string_view names) const;
  void CopyFrom(const Dataset& other);
  const RowStore& rows() const;
  // The rows to change: a store shared with a copy is copied first.
  RowStore& mutableRows();
  Value fieldOf(std::size_t physical, int field) const;
  const std::vector<Value>& unpacked(std::size_t physical, std::vector<Value>& cache, std::size_t& cachedRow,
                                     std::uint64_t& cachedVersion) const;
  void resetCaches() const;

  std::string name_;
  FieldDefs fieldDefs_;
  std::vector<std::unique_ptr<Field>> fields_;
  std::shared_ptr<RowStore> rows_;      // insertion order; null when empty
  std::uint64_t version_ = 0;           // changes with the rows, for the caches
  mutable std::vector<Value> current_;  // the unpacked row of the cursor
  mutable std::size_t currentRow_ = static_cast<std::size_t>(-1);
  mutable std::uint64_t currentVersion_ = 0;
  mutable std::vector<Value> rowValues_;  // the row of the last RowValues
  mutable std::size_t rowValuesRow_ = static_cast<std::size_t>(-1);
  mutable std::uint64_t rowValuesVersion_ = 0;
  std::vector<std::size_t> order_;  // positions in rows_, current order
  std::size_t cur_ = 0;             // position in order_
  bool bof_ = true;
  bool eof_ = true;
  DataSetState state_ = DataSetState::Inactive;
  std::vector<Value> buffer_;  // edit buffer
  std::uint64_t nextId_ = 1;
  std::int64_t autoInc_ = 1;
  std::size_t savedCur_ = 0;  // cursor before Append, for Cancel
  std::vector<std::string> fieldNamesAtBuild_;
  std::string indexFieldNames_;
  bool indexCaseInsensitive_ = false;
  std::string indexName_;
  std::vector<IndexDef> indexDefs_;
  std::optional<ActiveIndex> index_;
  std::vector<PacketParam> packetParams_;
  // FindField's answers by where the asked name lies (a literal, usually,
  // asked again for every row); each is checked against the field's name
  // before it is used.
  struct NameSlot {
    const char* data = nullptr;
    std::size_t size = 0;
    int index = -1;
  };
  mutable std::array<NameSlot, 32> nameSlots_{};
};

// A row of values packed as the dataset holds its rows, and unpacked again
// (into `out`, resized to the row's values): for a query layer that has to
// keep a result's rows for a moment before the packet is made of them.
std::string PackValues(const std::vector<Value>& values);
void UnpackValues(const std::string& packed, std::vector<Value>& out);

// Converts a value to what a field of that type holds (the setters' rules);
// NULL stays NULL. Throws kal::EConvertError or EDatabaseError.
Value ConvertValue(const Value& v, const FieldDef& def);

}  // namespace ds
