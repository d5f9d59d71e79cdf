// The EAD record that ends every legal text file: "EAD" and the 1024-bit RSA
// signature of the file's bytes as 256 upper-case hexadecimal digits, with no
// line break after it.
//
// Two forms of signature are in use. The rules' form (the default) signs the
// 128-byte block 0x10, the MD5 digest, 111 zero bytes with the bare RSA
// private-key operation, so that the public key gives the block back. The
// PKCS#1 form is the standard PKCS#1 v1.5 signature with MD5. The setting
// EadForm (rules | pkcs1) chooses; checking accepts both.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "sign/keys.h"

namespace sign {

enum class EadForm { Rules, Pkcs1 };

inline constexpr const char* kSettingForm = "EadForm";

// "rules" / "pkcs1", the setting's values.
const char* FormName(EadForm form);
// For people: "the rules' form (raw RSA on the MD5 block)" ...
std::string FormDescription(EadForm form);
// "rules" or "pkcs1" (any letter case); throws std::runtime_error naming the value.
EadForm ParseForm(std::string_view text);
// EadForm of the station's settings, "rules" when unset.
EadForm FormFromSettings();

// The block of the rules' form: 0x10, the digest, zero filler.
Block RulesBlock(const Md5Digest& digest);
// 256 upper-case hexadecimal digits, leading zeros kept.
std::string ToHex(const Block& block);

// The signature text of these bytes.
std::string SignatureText(std::string_view bytes, const PrivateKey& key, EadForm form);

// Appends the EAD record to the file, replacing the file in one piece, and
// returns the signature text. The hash covers the bytes on disk up to and
// including the line break of the last record; when the last line lacks its
// line break, one is added first (CR LF, or LF in a file whose lines all end
// in LF) so that the record starts on a line of its own. A file that already
// ends with an EAD record is refused. On any failure the file is left as it was.
// The temporary file of a signed write of this process (kal::ContentsOfTemporary)
// that ends with its line break is signed from its writer's digest and gets
// the record in place, without being read or rewritten.
std::string AppendEadRecord(const std::filesystem::path& file, const PrivateKey& key, EadForm form);

// The outcome of a check: valid with the form found, or why not.
struct Verification {
  bool valid = false;
  EadForm form = EadForm::Rules;
  std::string reason;
};

// Checks the EAD record that ends the file (a CR LF after it is ignored, the
// hexadecimal digits may be lower case). Throws when the file cannot be read.
Verification VerifyFile(const std::filesystem::path& file, const PublicKey& key);
// Checks a separate signature file ("EAD" + the signature text) against
// all the bytes of the data file.
Verification VerifyDetached(const std::filesystem::path& dataFile, const std::filesystem::path& signatureFile,
                            const PublicKey& key);
// Checks an EAD record against the bytes it signs.
Verification VerifyRecord(std::string_view body, std::string_view record, const PublicKey& key);

// geraEad as the fiscal printer layer offers it. Mode "1": appends the EAD
// record to the file (AppendEadRecord). Mode "0": leaves the file as it is
// and returns the signature text of all its bytes, which the caller writes,
// after "EAD", into a separate signature file. Both return the 256-digit
// signature text. Key and form come from the station's settings
// (PrivateKeyFromSettings, FormFromSettings). Throws std::invalid_argument
// for another mode and std::runtime_error naming the file or the setting
// for every other failure; the file is then unchanged.
std::string GeraEad(const std::filesystem::path& file, std::string_view mode);
std::string GeraEad(const std::filesystem::path& file, std::string_view mode, const PrivateKey& key, EadForm form);

}  // namespace sign
