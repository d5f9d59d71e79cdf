// A fixed-width register line, built field by field at the positions and
// widths of its layout. A field placed out of order or with the wrong width,
// or a line left short, throws: a layout error fails loudly instead of
// shifting every field after it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace cli::registers {

struct LayoutError : std::logic_error {
  using std::logic_error::logic_error;
};

class FixedRecord {
 public:
  // name: the register ("R01", "A2" ...) for error texts; length: characters of the line.
  FixedRecord(std::string_view name, int length);

  // Places `text` at 1-based position `pos`; its character count must equal
  // `width` and `pos` must follow the previous field.
  FixedRecord& put(int pos, int width, std::string_view text);

  // The complete line; throws when fields are missing.
  std::string str() const;

  int nextPosition() const { return next_; }

 private:
  std::string name_;
  int length_;
  int next_ = 1;
  std::string line_;
};

}  // namespace cli::registers
