// Files as the station's platform sees them: names found without regard to
// letter case, single-byte code pages, and whole-file replacement so that no
// reader ever sees half a legal file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kal/md5.h"

namespace kal {

enum class CodePage { Windows1252, Latin1 };

// The station's code page: setting "CodePage" = 1252 (default) or 28591 / ISO-8859-1.
CodePage StationCodePage();
CodePage ParseCodePage(std::string_view name);

// UTF-8 to the code page; a character the code page cannot hold (or a byte
// that is not valid UTF-8) becomes "?".
std::string EncodeCodePage(std::string_view utf8, CodePage cp);
// Code page bytes to UTF-8 (Windows-1252's five unassigned bytes become "?").
std::string DecodeCodePage(std::string_view bytes, CodePage cp);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a value
// past U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);
// The code point of the UTF-8 text s at i; advances i past it. A byte that
// does not start a complete, valid, shortest-form sequence gives U+FFFD and
// advances i by one.
char32_t NextCodePoint(std::string_view s, std::size_t& i);

// The existing file or directory that `path` names when every component is
// compared without regard to letter case (an exact match wins).
std::optional<std::filesystem::path> FindPathNoCase(const std::filesystem::path& path);
// dir/name, using the spelling of an existing entry of dir when there is one.
std::filesystem::path ResolveNoCase(const std::filesystem::path& dir, std::string_view name);

// The signature step of a legal file: appends the EAD record to the complete
// temporary file at `temporario` (as the signing routes' mode "1" does) and
// returns the signature text. It never sees the target's name.
using SignStep = std::function<std::string(const std::filesystem::path& temporario)>;

// While the signature step of an AtomicFileWriter runs, what the writer
// knows of its temporary file: its size, the MD5 of its bytes and its last
// byte (0 when empty). A signature step of this process may sign from that
// digest and add its record with AppendToTemporary instead of reading the
// file and writing it again; the writer checks the signed file against the
// same digest before the rename either way. Nothing for any other file, or
// when the file's size on disk is no longer the one written.
struct TemporaryContents {
  std::uint64_t size = 0;
  TMD5Digest md5{};
  char last = 0;
};
std::optional<TemporaryContents> ContentsOfTemporary(const std::filesystem::path& temporario);
// Appends bytes to such a temporary file in place and flushes them to disk.
// On a failure the file is cut back to what the writer wrote and
// std::runtime_error names the file; std::logic_error for a file that is not
// a temporary file being signed.
void AppendToTemporary(const std::filesystem::path& temporario, std::string_view bytes);

// Writes bytes to a temporary file beside `target` and renames it over the
// target. Throws std::runtime_error naming the path when the directory does
// not exist or the write fails; the target is then untouched and no
// temporary file is left.
//
// With a signature step the file is signed before the one rename: the
// temporary file gets its EAD record, the writer checks that it then holds
// exactly the bytes it wrote followed by one EAD record (so only bytes built
// here are ever signed and renamed), and only that complete signed file
// takes the target's name. A failed or refused signature leaves the target
// as it was. Signed writes into one directory take turns (a lock on the
// directory), so two runs of one file both succeed, one after the other; a
// signature step must therefore make no signed write into that directory.
void WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes);
void WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes, const SignStep& sign);

// The same write with the bytes given piece by piece as they are made: they
// go to the temporary file beside the target as they come (a small buffer
// aside, nothing of the file is held in memory), and only Commit gives it the
// target's name, signed first when a signature step is given, with the
// guarantees of WriteFileAtomic (the signed file is checked against a digest
// of the bytes written). An error of Append or Commit throws as
// WriteFileAtomic does; a writer destroyed without a Commit that succeeded
// removes its temporary file and leaves the target as it was.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::filesystem::path& target);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Append(std::string_view bytes);
  // Bytes given so far.
  std::uint64_t Size() const;
  void Commit();
  void Commit(const SignStep& sign);

 private:
  struct State;
  void flush();
  void finish(const SignStep* sign);
  std::unique_ptr<State> s_;
};

// The writers' temporary files are named ".<target name>.tmp-<pid>-XXXXXX"
// in the target's directory. A file of that form whose process has ended was
// left by a run that was killed; every write removes those of its directory.
bool IsWriterTemporary(std::string_view fileName);
// Removes the temporary files of ended processes in `dir`; returns how many.
int RemoveStaleTemporaries(const std::filesystem::path& dir);

// A file name built from station or store text, checked to name one plain
// file inside the directory it is joined to: not empty, not "." or "..", no
// "/" or "\\", no control character. Returns it; throws std::runtime_error
// saying what it is (`what`) and what is wrong with it.
std::string PlainFileName(std::string_view name, std::string_view what);

// The whole file; throws std::runtime_error naming the path.
std::string ReadFileBytes(const std::filesystem::path& path);

// A legal text file: every line followed by CR LF, encoded to the code page,
// written in one piece with WriteFileAtomic.
void WriteLegalFile(const std::filesystem::path& target, const std::vector<std::string>& lines, CodePage cp);
void WriteLegalFile(const std::filesystem::path& target, const std::vector<std::string>& lines);
// The same, signed before it takes its name (WriteFileAtomic with a signature step).
void WriteLegalFile(const std::filesystem::path& target, const std::vector<std::string>& lines, CodePage cp,
                    const SignStep& sign);
void WriteLegalFile(const std::filesystem::path& target, const std::vector<std::string>& lines, const SignStep& sign);

}  // namespace kal
