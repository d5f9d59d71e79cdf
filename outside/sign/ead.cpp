/*
 * Signs contents through their MD5 digest with an RSA key and checks such signatures, whether the
 * record ends the file itself or sits in a file of its own. Signing goes from digest to 128-byte
 * block to hexadecimal text; GeraEad chooses by mode whether the record is also written into the
 * file. Checking runs the other way: VerifyFile and VerifyDetached separate body and record, and
 * VerifyRecord decodes the record, applies the public key and tries the rules' form before PKCS#1.
 * A failed check returns a reason, while an unreadable file throws.
 */
#include "sign/ead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "kal/files.h"
#include "kal/md5.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace fs = std::filesystem;

namespace sign {

namespace {

constexpr std::string_view kRecordType = "EAD";
// Two digits per byte: 2 * 128 = 256.
constexpr std::size_t kHexDigits = 2 * kBlockSize;

Md5Digest md5Of(std::string_view bytes) {
  const kal::TMD5Digest d = kal::MD5String(bytes);
  Md5Digest r{};
  std::memcpy(r.data(), d.data(), r.size());
  return r;
}

// Returns -1 for anything else, so callers test for a negative value. Lower case is accepted here
// although ToHex writes upper case only.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The length must match exactly, so an ordinary line that merely begins with "EAD" is not taken
// for a record.
bool isSignatureText(std::string_view hex) {
  if (hex.size() != kHexDigits) return false;
  for (char c : hex)
    if (hexValue(c) < 0) return false;
  return true;
}

// A CR LF (or LF) after the record is not part of it.
std::string_view withoutTrailingBreak(std::string_view text) {
  // CR LF is tested first, since removing the LF alone would leave the CR in the record. One break
  // at most is removed: of "X\r\n\r\n", "X\r\n" remains.
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") return text.substr(0, text.size() - 2);
  if (!text.empty() && text.back() == '\n') return text.substr(0, text.size() - 1);
  return text;
}

// valid stays false by default, and form then carries no meaning.
Verification invalid(std::string reason) {
  Verification v;
  v.reason = std::move(reason);
  return v;
}

}  // namespace

const char* FormName(EadForm form) { return form == EadForm::Rules ? "rules" : "pkcs1"; }

std::string FormDescription(EadForm form) {
  return form == EadForm::Rules ? "the rules' form (raw RSA on the MD5 block)" : "the PKCS#1 v1.5 MD5 form";
}

EadForm ParseForm(std::string_view text) {
  const std::string u = kal::UpperCase(kal::Trim(text));
  if (u == "RULES") return EadForm::Rules;
  if (u == "PKCS1") return EadForm::Pkcs1;
  throw std::runtime_error(std::string("setting ") + kSettingForm + " must be rules or pkcs1, got \"" +
                           std::string(text) + "\"");
}

// Blank counts as unset. A misspelt value throws in ParseForm instead of falling back to the
// default form.
EadForm FormFromSettings() {
  const std::string v = kal::Trim(kal::settings().value(kSettingForm));
  return v.empty() ? EadForm::Rules : ParseForm(v);
}

// The digest size, 16, is the leading 0x10, and 1 + 16 + 111 zero bytes make 128. That leading
// byte also keeps the block below any 1024-bit modulus, whose top byte is at least 0x80, as the
// bare RSA operation requires.
Block RulesBlock(const Md5Digest& digest) {
  Block b{};
  b[0] = static_cast<std::uint8_t>(digest.size());
  std::memcpy(b.data() + 1, digest.data(), digest.size());
  return b;
}

std::string ToHex(const Block& block) {
  static const char* digits = "0123456789ABCDEF";
  std::string r;
  r.reserve(kHexDigits);
  for (std::uint8_t b : block) {
    r += digits[b >> 4];
    r += digits[b & 15];
  }
  return r;
}

namespace {
// Starts from a finished digest, so AppendEadRecord can sign contents it never holds in memory as
// a whole.
std::string signDigest(const Md5Digest& digest, const PrivateKey& key, EadForm form) {
  return ToHex(form == EadForm::Rules ? key.rawSign(RulesBlock(digest)) : key.pkcs1SignMd5(digest));
}
}  // namespace

std::string SignatureText(std::string_view bytes, const PrivateKey& key, EadForm form) {
  return signDigest(md5Of(bytes), key, form);
}

std::string AppendEadRecord(const fs::path& file, const PrivateKey& key, EadForm form) {
  // The temporary file of a signed write of this process, whole as its
  // writer made it and ending with a line break: signed from the writer's
  // digest, the record added in place (the writer checks the result against
  // the same digest, and the file takes its name only then).
  if (const auto known = kal::ContentsOfTemporary(file); known && (known->size == 0 || known->last == '\n')) {
    // An empty temporary file also comes here: it has no unfinished line, so the record becomes
    // its first line.
    Md5Digest digest{};
    std::memcpy(digest.data(), known->md5.data(), digest.size());
    std::string text = signDigest(digest, key, form);
    kal::AppendToTemporary(file, std::string(kRecordType) + text);
    return text;
  }
  // The file goes through a piece at a time (a legal file may be larger than
  // the memory it would be sensible to hold it in): its digest is taken and
  // its bytes copied to the signed file as they are read, and of its end only
  // the last line is kept, to see whether it is already an EAD record.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));
  kal::AtomicFileWriter out(file);
  kal::MD5Stream md5;
  // A record has 3 + 256 = 259 characters. The one extra lets a longer line show by its length:
  // 260 kept characters fail isSignatureText.
  constexpr std::size_t kKept = kRecordType.size() + kHexDigits + 1;
  std::string lastLine;  // after the last LF, at most kKept bytes
  bool lastLineLong = false, anyBreak = false, crLf = false;
  char previous = 0, last = 0;
  std::uint64_t size = 0;
  std::vector<char> chunk(1 << 20);
  // The last read usually comes up short and sets the stream's end and fail flags, but gcount
  // still reports its bytes, so they are handled before the loop ends.
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    const std::string_view piece(chunk.data(), got);
    md5.Update(piece);
    out.Append(piece);
    // The first test catches a CR LF split between two pieces, with the CR ending one and the LF
    // opening the next.
    if (!crLf) crLf = (previous == '\r' && piece.front() == '\n') || piece.find("\r\n") != std::string_view::npos;
    // Only the last LF of a piece matters: what follows it is the new last line. A piece without
    // LF continues the line kept so far.
    const std::size_t brk = piece.rfind('\n');
    std::string_view after = piece;
    if (brk != std::string_view::npos) {
      anyBreak = true;
      lastLine.clear();
      lastLineLong = false;
      after = piece.substr(brk + 1);
    }
    if (!lastLineLong) {
      // With 200 characters kept, 60 more fit. The min keeps the unsigned subtraction from
      // wrapping.
      const std::size_t room = kKept - std::min(kKept, lastLine.size());
      lastLine.append(after.substr(0, room));
      if (after.size() > room) lastLineLong = true;
    }
    previous = piece.back();
    last = previous;
    size += got;
  }
  // Reaching the end is normal, but a real read error must stop here, or a shortened copy would be
  // signed and committed.
  if (in.bad()) throw std::runtime_error("cannot read " + file.string());
  std::string end;
  if (size > 0 && last != '\n') {
    if (!lastLineLong && std::string_view(lastLine).substr(0, kRecordType.size()) == kRecordType &&
        isSignatureText(std::string_view(lastLine).substr(kRecordType.size())))
      throw std::runtime_error(file.string() + " already ends with an EAD record");
    // "A\nB" gets LF; "A\r\nB", a file with mixed breaks, and "AB" with no break get CR LF.
    const bool lfOnly = anyBreak && !crLf;
    end = lfOnly ? "\n" : "\r\n";
    // The added break belongs to the signed bytes, because VerifyFile takes the body up to and
    // including the break before the record.
    md5.Update(end);
  }
  const kal::TMD5Digest d = md5.Final();
  Md5Digest digest{};
  std::memcpy(digest.data(), d.data(), digest.size());
  std::string text = signDigest(digest, key, form);
  end += kRecordType;
  end += text;
  out.Append(end);
  // Comes last, so a failure in reading or signing throws while the new contents are still
  // uncommitted.
  out.Commit();
  return text;
}

Verification VerifyRecord(std::string_view body, std::string_view record, const PublicKey& key) {
  if (record.substr(0, kRecordType.size()) != kRecordType)
    return invalid("the last line is not an EAD record (it does not start with \"EAD\")");
  const std::string_view hex = record.substr(kRecordType.size());
  if (hex.size() != kHexDigits)
    return invalid("the EAD record has " + std::to_string(hex.size()) +
                   " characters after \"EAD\", a signature has 256 hexadecimal digits");
  Block signature{};
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    // Positions in the message count from 1 over the whole record: a bad first digit is 3 + 0 + 1
    // = 4, a bad second one 5.
    const int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0)
      return invalid("the EAD record holds a character that is not a hexadecimal digit at position " +
                     std::to_string(kRecordType.size() + 2 * i + (hi < 0 ? 1 : 2)));
    signature[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  const Md5Digest digest = md5Of(body);
  const auto recovered = key.rawRecover(signature);
  if (!recovered) return invalid("the signature is not a signature of this key (it is not below the modulus)");
  Verification v;
  if ((*recovered)[0] == digest.size() && std::memcmp(recovered->data() + 1, digest.data(), digest.size()) == 0) {
    // The rules leave the filler free; the length byte and the digest decide.
    v.valid = true;
    v.form = EadForm::Rules;
    return v;
  }
  // A PKCS#1 block starts with 00 and not 0x10, so such a signature fails the comparison above and
  // is decided here.
  if (key.pkcs1VerifyMd5(signature, digest)) {
    v.valid = true;
    v.form = EadForm::Pkcs1;
    return v;
  }
  return invalid(
      "the signature does not match the contents: the file was changed after signing, "
      "or it was signed with another key");
}

Verification VerifyFile(const fs::path& file, const PublicKey& key) {
  const std::string bytes = kal::ReadFileBytes(file);
  const std::string_view text = withoutTrailingBreak(bytes);
  const std::size_t lastBreak = text.rfind('\n');
  // A file of one line has start 0 and an empty body.
  const std::size_t start = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
  if (text.substr(start, kRecordType.size()) != kRecordType)
    return invalid(file.string() + " does not end with an EAD record");
  // One record only: a line before the last one that is an EAD record too
  // would leave a reader unsure which one signs what.
  for (std::size_t b = 0; b < start;) {
    // Each line before start ends in an LF, so b moves from line to line and reaches start
    // exactly. The CR is dropped below so that a CR LF line can match the record's exact length.
    std::size_t e = text.find('\n', b);
    if (e == std::string_view::npos || e > start) e = start;
    std::string_view line = text.substr(b, e - b);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, kRecordType.size()) == kRecordType && isSignatureText(line.substr(kRecordType.size())))
      return invalid(file.string() + " holds more than one EAD record");
    b = e + 1;
  }
  Verification v = VerifyRecord(text.substr(0, start), text.substr(start), key);
  if (!v.valid) v.reason = file.string() + ": " + v.reason;
  return v;
}

Verification VerifyDetached(const fs::path& dataFile, const fs::path& signatureFile, const PublicKey& key) {
  const std::string data = kal::ReadFileBytes(dataFile);
  const std::string signature = kal::ReadFileBytes(signatureFile);
  // Only the signature file loses its trailing break; in the data file a final break is part of
  // what was signed.
  Verification v = VerifyRecord(data, withoutTrailingBreak(signature), key);
  if (!v.valid) v.reason = signatureFile.string() + " for " + dataFile.string() + ": " + v.reason;
  return v;
}

namespace {
void checkMode(std::string_view mode) {
  if (mode != "0" && mode != "1")
    throw std::invalid_argument("geraEad: the mode must be \"0\" or \"1\", got \"" + std::string(mode) + "\"");
}
}  // namespace

std::string GeraEad(const fs::path& file, std::string_view mode, const PrivateKey& key, EadForm form) {
  checkMode(mode);
  if (mode == "1") return AppendEadRecord(file, key, form);
  // Mode "0" reads the whole file into memory, while mode "1" normally works piece by piece.
  return SignatureText(kal::ReadFileBytes(file), key, form);
}

std::string GeraEad(const fs::path& file, std::string_view mode) {
  // Checked before the settings are read, so a wrong mode is reported as such even when no key is
  // configured.
  checkMode(mode);
  return GeraEad(file, mode, PrivateKeyFromSettings(), FormFromSettings());
}

}  // namespace sign
