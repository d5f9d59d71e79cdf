// Route B of the EAD signature: the station's signing library, loaded at run
// time, appends the record. A station without the library (or with one that
// lacks a function) simply gets no signature from this route.
#pragma once

#include <filesystem>
#include <string>

#include "kal/files.h"

namespace sign {

// The library: a file name, looked up first in the executable's directory
// and then by the system's loader, or a path (relative paths are taken from
// the station directory).
inline constexpr const char* kSettingLibrary = "EadLibrary";
inline constexpr const char* kDefaultLibraryName = "libsign_bema.so";

// The library the setting names, as it will be opened.
std::string SignLibraryLocation();

// InstanciageraEad(file name, mode, out signature text). Loads the library
// (it stays loaded) and looks up setLibType, genkkey, generateEAD and
// validateFile; when the library cannot be loaded or one function is
// missing it returns at once, the file and the text untouched. Otherwise it
// sets the text to 256 blanks and has generateEAD sign the file with the
// two key numbers (modulus and private exponent, from the settings of
// sign/keys.h) and the mode as an integer; the text keeps 256 characters.
// Throws kal::EConvertError when the mode is not an integer,
// std::runtime_error when the key settings are missing or the library
// reports that it could not sign.
void InstanciageraEad(const std::string& fileName, const std::string& mode, std::string& signature);

// The signature step of the signed writes (kal::WriteFileAtomic with a step)
// through route B: InstanciageraEad in mode "1" on the complete temporary
// file. A library that cannot be loaded leaves that file unsigned, and the
// writer then refuses it, so no unsigned file takes the legal file's name.
kal::SignStep RouteBSignStep();

}  // namespace sign
