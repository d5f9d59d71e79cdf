// Line geometry of the non-fiscal printers, by the station's printer type
// (IDTIPOIMPNF3). The built-in table can be extended or overridden by
// settings "ImpNF.<type> = <columns>,<CRLF|LF|CR>[,<description>]".
#pragma once

#include <string>
#include <string_view>

namespace kal {

// found: 1 when the type is in the table, 0 when the default was used;
// columns: characters per line; lineEnd: the line terminator text;
// description: a name for the type.
void PropriedadesImpNF(std::string_view printerType, int& found, int& columns, std::string& lineEnd,
                       std::string& description);

}  // namespace kal
