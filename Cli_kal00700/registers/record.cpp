/*
 * Appends fields to one string while next_ holds the 1-based position of the next free character,
 * so put() calls must run left to right without gaps and str() accepts only a full line.
 */
#include "Cli_kal00700/registers/record.h"

#include "kal/text.h"

namespace cli::registers {

FixedRecord::FixedRecord(std::string_view name, int length) : name_(name), length_(length) {
  line_.reserve(static_cast<std::size_t>(length));
}

FixedRecord& FixedRecord::put(int pos, int width, std::string_view text) {
  if (pos != next_)
    throw LayoutError(name_ + ": field at position " + std::to_string(pos) + " placed where position " +
                      std::to_string(next_) + " was expected");
  // Counted in UTF-8 characters, not bytes: an accented letter takes one position even though it
  // adds two bytes to line_.
  const auto chars = static_cast<int>(kal::Utf8Length(text));
  if (chars != width)
    throw LayoutError(name_ + ": field at position " + std::to_string(pos) + " has " + std::to_string(chars) +
                      " characters instead of " + std::to_string(width) + ": \"" + std::string(text) + "\"");
  if (pos + width - 1 > length_)
    throw LayoutError(name_ + ": field at position " + std::to_string(pos) + " runs past character " +
                      std::to_string(length_));
  line_ += text;
  next_ += width;
  return *this;
}

std::string FixedRecord::str() const {
  // A full line of 48 characters leaves next_ at 49.
  if (next_ != length_ + 1)
    throw LayoutError(name_ + ": line ends at character " + std::to_string(next_ - 1) + " of " +
                      std::to_string(length_));
  return line_;
}

}  // namespace cli::registers
