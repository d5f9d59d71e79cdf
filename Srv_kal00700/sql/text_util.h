// Text helpers of the statement templates of this folder.
#pragma once

#include <string>
#include <string_view>

namespace srv::sql {

// s with every occurrence of `from` replaced by `to`, left to right; the
// replaced text is not searched again. An empty `from` leaves s as it is.
inline std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  if (from.empty()) return s;
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

}  // namespace srv::sql
