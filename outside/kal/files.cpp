/*
 * Writes files so that a target name shows either its old content or the complete new one, and
 * converts text between UTF-8 and single-byte code pages. Bytes go to a temporary file in the
 * target's directory, are synced, optionally signed and checked, and only then renamed over the
 * target; a failure before the rename leaves the target untouched. WriteFileAtomic takes all the
 * bytes at once, while AtomicFileWriter takes them in pieces and remembers their length and digest
 * for the check. Signed writes take a lock on the directory, and a process-wide map tells a
 * running signature step what its temporary file holds.
 */
#include "kal/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "kal/faults.h"
#include "kal/md5.h"
#include "kal/settings.h"
#include "kal/text.h"

namespace kal {
namespace fs = std::filesystem;

namespace {

// Unicode code points of Windows-1252 bytes 0x80..0x9F (0 = unassigned).
constexpr char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string errnoText() { return std::strerror(errno); }

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // Surrogates and values above U+10FFFF have no UTF-8 form, so U+FFFD is written in their place.
  // A valid example is U+20AC, which takes the three-byte branch and gives E2 82 AC.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads one code point at `i`, which must be inside `s`, and moves `i` past it. For C3 A9, n is 1,
// the lead byte leaves 3, and 3 << 6 | 0x29 gives U+00E9. Malformed input yields U+FFFD and moves
// `i` by one byte only, so reading resumes at the very next byte and a loop over the text always
// advances.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  const int n = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
  // A byte that can't start a sequence and a sequence cut off by the end of the text are handled
  // alike; the length test also keeps the loop below from reading past the end.
  if (n < 0 || i + n >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = c & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // kMin holds the smallest value that needs each length, so overlong forms are refused: C0 80
  // decodes to 0, which is below 0x80.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += n + 1;
  return cp;
}

CodePage ParseCodePage(std::string_view name) {
  const std::string u = UpperCase(Trim(name));
  // An empty name counts as Windows-1252, the same page StationCodePage falls back to.
  if (u.empty() || u == "1252" || u == "CP1252" || u == "WINDOWS-1252") return CodePage::Windows1252;
  if (u == "28591" || u == "ISO-8859-1" || u == "LATIN1" || u == "LATIN-1") return CodePage::Latin1;
  throw std::runtime_error("setting CodePage: unknown code page \"" + std::string(name) + "\" (use 1252 or 28591)");
}

CodePage StationCodePage() { return ParseCodePage(settings().value("CodePage", "1252")); }

namespace {

// The letter a single-byte code page holds nearest to a Latin letter it
// does not: the letter without its mark ("Ł" gives "L", "ő" gives "o"); 0
// when there is none. A "?" in the legal files means an altered record, so
// it is written only for characters without such a letter.
char LetraProxima(char32_t c) {
  // U+0100 to U+017F, Latin Extended-A, in order.
  static constexpr std::string_view kExtendidoA =
      "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTt"
      "UuUuUuUuUuUuWwYyYZzZzZzs";
  if (c >= 0x100 && c < 0x100 + kExtendidoA.size()) {
    const char l = kExtendidoA[c - 0x100];
    return l == '?' ? '\0' : l;
  }
  switch (c) {
    case 0x0218: return 'S';  // Ș
    case 0x0219: return 's';
    case 0x021A: return 'T';  // Ț
    case 0x021B: return 't';
    case 0x01CD: return 'A';  // Ǎ
    case 0x01CE: return 'a';
    case 0x01E6: return 'G';  // Ǧ
    case 0x01E7: return 'g';
    default: return 0;
  }
}

}  // namespace

// Turns UTF-8 into one byte per code point. What the page lacks becomes its nearest plain letter
// and, failing that, "?"; a malformed sequence decodes to U+FFFD and so ends as "?" as well. The
// result can be shorter than the input, so lengths measured on the UTF-8 text do not hold for it.
std::string EncodeCodePage(std::string_view utf8, CodePage cp) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // A run of ASCII (nearly all of a legal file) is the same in every code
    // page: copied as it stands.
    std::size_t ascii = i;
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      out.append(utf8, i, ascii - i);
      i = ascii;
      continue;
    }
    const char32_t c = NextCodePoint(utf8, i);
    // From U+00A0 to U+00FF both pages use the code point itself as the byte. U+0080 to U+009F
    // does so only in Latin-1, because Windows-1252 assigns those bytes to other characters.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || (cp == CodePage::Latin1 && c >= 0x80 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    char mapped = 0;
    if (cp == CodePage::Windows1252)
      for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == c && c != 0) mapped = static_cast<char>(0x80 + k);
    // The page's own characters are tried first: U+0160 is byte 0x8A in Windows-1252, but in
    // Latin-1 it falls through to here and becomes "S".
    if (!mapped) mapped = LetraProxima(c);
    out += mapped ? mapped : '?';
  }
  return out;
}

std::string DecodeCodePage(std::string_view bytes, CodePage cp) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else if (b < 0xA0 && cp == CodePage::Windows1252) {
      const char32_t c = kCp1252High[b - 0x80];
      if (c == 0) out += '?';
      else AppendUtf8(out, c);
    } else {
      AppendUtf8(out, b);
    }
  }
  return out;
}

// Tries the path as given, then walks it one component at a time from the root or the current
// directory. At each level an exact name wins over one that differs in case, and the choice is not
// revisited if a later component is missing. A component without a match gives nullopt.
std::optional<fs::path> FindPathNoCase(const fs::path& path) {
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  fs::path current = path.root_path();
  for (const auto& part : path.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    const fs::path candidate = current / name;
    // ".." is taken as it stands, since a directory listing doesn't contain it.
    if (name == ".." || fs::exists(candidate, ec)) {
      current = candidate;
      continue;
    }
    bool found = false;
    const fs::path scanDir = current.empty() ? fs::path(".") : current;
    for (fs::directory_iterator it(scanDir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string entry = it->path().filename().string();
      if (SameText(entry, name)) {
        current /= entry;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return current.empty() ? fs::path(".") : current;
}

fs::path ResolveNoCase(const fs::path& dir, std::string_view name) {
  if (auto found = FindPathNoCase(dir / std::string(name))) return *found;
  // With no match the name is returned as spelled, so the caller gets a usable path for a file
  // that doesn't exist yet.
  return dir / std::string(name);
}

namespace {

constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kChunk = 1 << 20;  // what a streamed write holds before it writes

// The process id in a writer's temporary file name, or -1.
long temporaryOwner(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return -1;
  // The last mark is the one searched for, so a target whose own name contains ".tmp-" is still
  // read correctly. ".a.txt.tmp-4321-AbC123" gives 4321.
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark == 0) return -1;
  std::string_view rest = name.substr(mark + kTempMark.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6) return -1;
  long pid = 0;
  for (char c : rest.substr(0, dash)) {
    // The bound stops the number before another digit could overflow a long.
    if (c < '0' || c > '9' || pid > 100000000) return -1;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 ? pid : -1;
}

// A name as it can be shown: control bytes as \xHH.
std::string escapeControls(std::string_view name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// What a signature step may make of the bytes written: the same bytes, the
// line break that puts the record on a line of its own when the last line
// lacked one, "EAD" and 256 hexadecimal digits (the returned text, when it
// has that form), and nothing after them.
bool signedFormOf(std::string_view built, std::string_view onDisk, std::string_view signature) {
  if (onDisk.substr(0, built.size()) != built) return false;
  std::string_view rest = onDisk.substr(built.size());
  // A line break is accepted only when the written bytes don't already end in one. After "...\r\n"
  // the record must follow at once, and an empty file must begin with it.
  if (!built.empty() && built.back() != '\n') {
    if (rest.substr(0, 2) == "\r\n") rest.remove_prefix(2);
    else if (rest.substr(0, 1) == "\n") rest.remove_prefix(1);
  }
  if (rest.size() != 3 + 256 || rest.substr(0, 3) != "EAD") return false;
  const std::string_view hex = rest.substr(3);
  for (std::size_t i = 0; i < hex.size(); ++i) {
    if (!isHexDigit(hex[i])) return false;
    if (signature.size() == hex.size() &&
        std::toupper(static_cast<unsigned char>(signature[i])) != std::toupper(static_cast<unsigned char>(hex[i])))
      return false;
  }
  return true;
}

// Signed writes into one directory take turns: an exclusive lock on the
// directory itself, so no lock file is left beside the legal files.
class DirectoryLock {
 public:
  DirectoryLock(const fs::path& dir, const fs::path& target) {
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot write " + target.string() + ": " + errnoText());
    // flock belongs to this open of the directory, so two threads of one process exclude each
    // other just as two processes do. A signal during the wait only restarts it.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      // The reason is read before close, which may change errno. The descriptor is closed by hand
      // because the destructor doesn't run when the constructor throws.
      const std::string reason = errnoText();
      ::close(fd_);
      throw std::runtime_error("cannot write " + target.string() + ": lock of " + dir.string() + ": " + reason);
    }
  }
  ~DirectoryLock() { ::close(fd_); }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_ = -1;
};

// The temporary file until it takes the target's name: removed on every
// other way out.
// The fault seam's answer for one step of a write: true (errno EIO, as the
// platform would set it) when the installed hook fails it.
bool faultFires(faults::Step step, const std::string& where) {
  if (!faults::Fires(step, where)) return false;
  // Callers build their message from errno, so an injected failure has to set it just as a failed
  // system call does.
  errno = EIO;
  return true;
}

// Writes all of `bytes` to `fd`, asking the fault seam before each write;
// false, with errno set, when a write fails.
bool writeAll(int fd, std::string_view bytes, const std::string& where) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (faultFires(faults::Step::Write, where)) return false;
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Owns the temporary file and its descriptor. Leaving by an exception closes the descriptor and
// deletes the file; `renamed` must be set once the name no longer belongs to this object, or when
// no file was ever created.
struct Temporary {
  std::string path;
  int fd = -1;
  bool renamed = false;
  ~Temporary() {
    if (fd >= 0) ::close(fd);
    if (!renamed) ::unlink(path.c_str());
  }
};

// Writes, syncs, signs, verifies and renames, in that order. With a signature step the directory
// lock is taken before the temporary file exists, and since `lock` is declared before `tmp` it is
// released only after a failed temporary has been removed.
void writeAtomic(const fs::path& target, std::string_view bytes, const SignStep* sign) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    throw std::runtime_error("cannot write " + target.string() + ": directory " + dir.string() + " does not exist");
  std::optional<DirectoryLock> lock;
  if (sign) lock.emplace(dir, target);
  RemoveStaleTemporaries(dir);

  const std::string where = target.string();
  Temporary tmp;
  // The temporary lies beside the target because rename can't cross file systems. The process id
  // in its name is what RemoveStaleTemporaries later uses to tell whether its writer still runs.
  tmp.path =
      (dir / ("." + target.filename().string() + std::string(kTempMark) + std::to_string(::getpid()) + "-XXXXXX"))
          .string();
  // mkstemp replaces the six X characters in the string itself, so tmp.path holds the real name
  // from here on.
  tmp.fd = ::mkstemp(tmp.path.data());
  if (tmp.fd < 0) {
    tmp.renamed = true;  // nothing was created
    throw std::runtime_error("cannot write " + where + ": " + errnoText());
  }
  auto fail = [&](const std::string& what) {
    throw std::runtime_error("cannot write " + where + ": " + what + ": " + errnoText());
  };
  auto injected = [&](faults::Step step) { return faultFires(step, where); };
  if (!writeAll(tmp.fd, bytes, where)) fail("write");
  // mkstemp makes the file private; a legal file gets the usual mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // Under a umask of 022 this gives mode 0644.
  if (::fchmod(tmp.fd, 0666 & ~mask) != 0) fail("chmod");
  if (injected(faults::Step::Flush) || ::fsync(tmp.fd) != 0) fail("sync");
  const int fd = tmp.fd;
  // The descriptor is given up before close, so a failing close isn't followed by a second one in
  // the destructor, which might hit a descriptor reused elsewhere.
  tmp.fd = -1;
  if (::close(fd) != 0) fail("close");

  if (sign) {
    std::string signature;
    try {
      if (injected(faults::Step::Sign)) fail("sign");
      signature = (*sign)(tmp.path);
    } catch (const std::exception& e) {
      const std::string reason = e.what();
      // A message that already starts with this prefix, such as the injected failure above, passes
      // unchanged and so isn't wrapped twice.
      if (reason.rfind("cannot write " + where + ":", 0) == 0) throw;
      throw std::runtime_error("cannot write " + where + ": the signature failed: " + reason);
    }
    std::string onDisk;
    try {
      // The signature step works on the file by its path, so what it left is read from disk and
      // compared with the bytes in memory before the target's name is given away.
      onDisk = ReadFileBytes(tmp.path);
    } catch (const std::exception& e) {
      throw std::runtime_error("cannot write " + where + ": the signed file could not be read back: " + e.what());
    }
    if (!signedFormOf(bytes, onDisk, signature))
      throw std::runtime_error("cannot write " + where +
                               ": the signed file is not the one written followed by one EAD record; it was "
                               "not renamed");
  }
  if (injected(faults::Step::Rename) || ::rename(tmp.path.c_str(), target.c_str()) != 0) fail("rename");
  tmp.renamed = true;
}

// The part of a signed file after the bytes written: what signedFormOf
// accepts there. `lastBuilt` is the last byte written (0 when none was).
bool signedTailOf(char lastBuilt, std::string_view rest, std::string_view signature) {
  std::string built;
  // signedFormOf looks at the written bytes only for a matching start and a final line break, so
  // the last byte alone stands for all of them here.
  if (lastBuilt != 0) built.push_back(lastBuilt);
  std::string onDisk = built;
  onDisk += rest;
  return signedFormOf(built, onDisk, signature);
}

// The temporary files whose signature step is running, by path.
std::mutex& signingGuard() {
  static std::mutex m;
  return m;
}
std::map<std::string, TemporaryContents>& signing() {
  static std::map<std::string, TemporaryContents> files;
  return files;
}
// Normalising lets "dir/./f" and "dir/f" find the same entry.
std::string signingKey(const fs::path& p) { return p.lexically_normal().string(); }

// Registered for the time of one signature step.
class SigningTemporary {
 public:
  SigningTemporary(const fs::path& path, const TemporaryContents& contents) : key_(signingKey(path)) {
    std::lock_guard<std::mutex> lock(signingGuard());
    signing()[key_] = contents;
  }
  ~SigningTemporary() {
    std::lock_guard<std::mutex> lock(signingGuard());
    signing().erase(key_);
  }
  SigningTemporary(const SigningTemporary&) = delete;
  SigningTemporary& operator=(const SigningTemporary&) = delete;

 private:
  std::string key_;
};

}  // namespace

// Gives the size, digest and last byte of a temporary file while its signature step runs, which
// spares that step a second read of the file. Only AtomicFileWriter registers its files, so a step
// called by WriteFileAtomic gets nullopt.
std::optional<TemporaryContents> ContentsOfTemporary(const fs::path& temporario) {
  std::optional<TemporaryContents> known;
  {
    std::lock_guard<std::mutex> lock(signingGuard());
    const auto it = signing().find(signingKey(temporario));
    if (it == signing().end()) return std::nullopt;
    known = it->second;
  }
  struct stat info {};
  // A length other than the recorded one means the file has been changed since it was written, so
  // the recorded digest no longer describes it.
  if (::stat(temporario.c_str(), &info) != 0 || static_cast<std::uint64_t>(info.st_size) != known->size)
    return std::nullopt;
  return known;
}

// Adds a signature step's bytes to the end of the registered file and syncs them. A second call
// for the same file throws std::logic_error once bytes have been added, because the length no
// longer matches the record.
void AppendToTemporary(const fs::path& temporario, std::string_view bytes) {
  const std::optional<TemporaryContents> known = ContentsOfTemporary(temporario);
  if (!known) throw std::logic_error(temporario.string() + " is not a temporary file being signed as it was written");
  const std::string where = temporario.string();
  const int fd = ::open(where.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot write " + where + ": " + errnoText());
  auto fail = [&](const char* what) {
    const std::string reason = errnoText();
    // A failed write or sync cuts the file back to its recorded length, so a partial record
    // doesn't stay behind. The reason was saved first because these calls may overwrite errno.
    if (::ftruncate(fd, static_cast<off_t>(known->size)) == 0) ::fsync(fd);
    ::close(fd);
    throw std::runtime_error("cannot write " + where + ": " + what + ": " + reason);
  };
  if (!writeAll(fd, bytes, where)) fail("write");
  if (faultFires(faults::Step::Flush, where) || ::fsync(fd) != 0) fail("sync");
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + where + ": close: " + errnoText());
}

// What a streamed write carries between calls. `size`, `last` and `digest` cover every byte
// accepted by Append, including those still in `buffer`, and `done` is set only after the rename.
struct AtomicFileWriter::State {
  fs::path target;
  std::string where;
  Temporary tmp;
  std::string buffer;
  std::uint64_t size = 0;
  char last = 0;
  MD5Stream digest;
  bool done = false;
};

AtomicFileWriter::AtomicFileWriter(const fs::path& target) : s_(std::make_unique<State>()) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    throw std::runtime_error("cannot write " + target.string() + ": directory " + dir.string() + " does not exist");
  RemoveStaleTemporaries(dir);
  s_->target = target;
  s_->where = target.string();
  s_->tmp.path =
      (dir / ("." + target.filename().string() + std::string(kTempMark) + std::to_string(::getpid()) + "-XXXXXX"))
          .string();
  s_->tmp.fd = ::mkstemp(s_->tmp.path.data());
  if (s_->tmp.fd < 0) {
    s_->tmp.renamed = true;  // nothing was created
    throw std::runtime_error("cannot write " + s_->where + ": " + errnoText());
  }
  s_->buffer.reserve(kChunk);
}

// Defaulted here because State must be a complete type to be destroyed. A writer dropped without
// Commit deletes its temporary file through State's Temporary and leaves the target as it was.
AtomicFileWriter::~AtomicFileWriter() = default;

std::uint64_t AtomicFileWriter::Size() const { return s_->size; }

void AtomicFileWriter::Append(std::string_view bytes) {
  if (s_->done) throw std::logic_error("the file " + s_->where + " was already written");
  if (bytes.empty()) return;
  s_->digest.Update(bytes);
  s_->size += bytes.size();
  s_->last = bytes.back();
  // What is already buffered goes out first, which keeps the bytes in order. With 700000 bytes
  // held and 400000 arriving, the sum exceeds 1048576, so the 700000 are written and the 400000
  // wait.
  if (s_->buffer.size() + bytes.size() > kChunk) flush();
  // The buffer is empty at this point: a block of at least kChunk bytes has just forced out
  // whatever was there.
  if (bytes.size() >= kChunk) {
    s_->buffer.assign(bytes);
    flush();
    s_->buffer.reserve(kChunk);
  } else {
    s_->buffer += bytes;
  }
}

void AtomicFileWriter::flush() {
  if (!writeAll(s_->tmp.fd, s_->buffer, s_->where))
    throw std::runtime_error("cannot write " + s_->where + ": write: " + errnoText());
  s_->buffer.clear();
}

void AtomicFileWriter::Commit() { finish(nullptr); }

void AtomicFileWriter::Commit(const SignStep& sign) {
  // Refused before anything is flushed or synced, so a missing step can't turn into an unsigned
  // file.
  if (!sign) throw std::logic_error("a signed write of " + s_->where + " without its signature step");
  finish(&sign);
}

// Does for streamed bytes what writeAtomic does for a block held in memory: flush, sync, sign,
// verify, rename. The content is no longer at hand, so verification relies on the length, digest
// and last byte collected by Append.
void AtomicFileWriter::finish(const SignStep* sign) {
  if (s_->done) throw std::logic_error("the file " + s_->where + " was already written");
  State& st = *s_;
  const std::string& where = st.where;
  auto fail = [&](const std::string& what) {
    throw std::runtime_error("cannot write " + where + ": " + what + ": " + errnoText());
  };
  auto injected = [&](faults::Step step) { return faultFires(step, where); };
  flush();
  // Swapping with an empty string releases the buffer's memory before the signature step; clear
  // would keep it allocated.
  std::string().swap(st.buffer);
  // Taken before the signature step, so it covers the written bytes alone and not the record added
  // later.
  const TMD5Digest written = st.digest.Final();
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(st.tmp.fd, 0666 & ~mask) != 0) fail("chmod");
  if (injected(faults::Step::Flush) || ::fsync(st.tmp.fd) != 0) fail("sync");
  const int fd = st.tmp.fd;
  st.tmp.fd = -1;
  if (::close(fd) != 0) fail("close");

  const fs::path dir = st.target.has_parent_path() ? st.target.parent_path() : fs::path(".");
  std::optional<DirectoryLock> lock;
  if (sign) {
    // The lock is taken only now, so a long streamed write doesn't hold up other signed writes in
    // the directory while its bytes are still arriving.
    lock.emplace(dir, st.target);
    std::string signature;
    try {
      if (injected(faults::Step::Sign)) fail("sign");
      // `known` lives until the end of this block, so ContentsOfTemporary answers during the
      // signature step and no longer once the file is read back.
      const SigningTemporary known(st.tmp.path, TemporaryContents{st.size, written, st.last});
      signature = (*sign)(st.tmp.path);
    } catch (const std::exception& e) {
      const std::string reason = e.what();
      if (reason.rfind("cannot write " + where + ":", 0) == 0) throw;
      throw std::runtime_error("cannot write " + where + ": the signature failed: " + reason);
    }
    // The signed file read back a piece at a time: the bytes written (by
    // their length and digest), then one EAD record.
    bool same = false;
    try {
      std::ifstream in(st.tmp.path, std::ios::binary);
      if (!in) throw std::runtime_error(errnoText());
      MD5Stream back;
      std::vector<char> chunk(kChunk);
      std::uint64_t left = st.size;
      // Exactly st.size bytes enter the digest and the remainder is left for `rest`. If the file
      // has become shorter, `left` stays above 0 and the comparison fails.
      while (left > 0 && in) {
        const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, chunk.size()));
        in.read(chunk.data(), want);
        const auto got = in.gcount();
        if (got <= 0) break;
        back.Update(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        left -= static_cast<std::uint64_t>(got);
      }
      std::string rest;
      if (left == 0) {
        std::ostringstream tail;
        tail << in.rdbuf();
        rest = tail.str();
      }
      if (in.bad()) throw std::runtime_error("read error");
      // An accepted tail is at most 261 bytes, a two-byte line break, "EAD" and 256 digits, so the
      // limit of 512 rejects nothing valid.
      same = left == 0 && rest.size() <= 512 && back.Final() == written && signedTailOf(st.last, rest, signature);
    } catch (const std::exception& e) {
      throw std::runtime_error("cannot write " + where + ": the signed file could not be read back: " + e.what());
    }
    if (!same)
      throw std::runtime_error("cannot write " + where +
                               ": the signed file is not the one written followed by one EAD record; it was "
                               "not renamed");
  }
  if (injected(faults::Step::Rename) || ::rename(st.tmp.path.c_str(), st.target.c_str()) != 0) fail("rename");
  st.tmp.renamed = true;
  st.done = true;
}

void WriteFileAtomic(const fs::path& target, std::string_view bytes) { writeAtomic(target, bytes, nullptr); }

void WriteFileAtomic(const fs::path& target, std::string_view bytes, const SignStep& sign) {
  // Thrown before a temporary file is created, so a missing step leaves no trace in the directory.
  if (!sign) throw std::logic_error("a signed write of " + target.string() + " without its signature step");
  writeAtomic(target, bytes, &sign);
}

// Returns the name unchanged when it can be one entry of a directory, and throws otherwise.
// Backslashes are refused along with slashes, although this platform's paths separate on the slash
// alone.
std::string PlainFileName(std::string_view name, std::string_view what) {
  auto refuse = [&](const std::string& why) -> std::string {
    // The lambda never returns; its string return type only lets the checks below be written as
    // return statements. Control characters are escaped so that a line break in the name shows as
    // \x0A and can't split the message.
    throw std::runtime_error("the file name \"" + escapeControls(name) + "\" of " + std::string(what) + " " + why);
  };
  if (name.empty()) return refuse("is empty");
  if (name == "." || name == "..") return refuse("names a directory");
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '/' || c == '\\') return refuse("holds a directory separator; it must stay in its directory");
    if (c < 0x20 || c == 0x7F) return refuse("holds a control character");
  }
  return std::string(name);
}

bool IsWriterTemporary(std::string_view fileName) { return temporaryOwner(fileName) > 0; }

// Deletes the temporary files in `dir` whose writing process has ended and returns how many went.
// Both kinds of writer call it before creating their own file, so what a crashed process left goes
// at the next write there. Listing or removal errors are not reported, and cleaning up can't make
// the write itself fail.
int RemoveStaleTemporaries(const fs::path& dir) {
  int removed = 0;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const long pid = temporaryOwner(name);
    // This process's own files are passed over, since another writer in it may still be using
    // them.
    if (pid <= 0 || pid == ::getpid()) continue;
    // EPERM: the process lives under another user; only an ended one's file goes.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code rm;
    if (fs::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string() + ": " + errnoText());
  // Read into a string of the file's size: a stream's buffer would hold a
  // large file two or three times over on the way.
  std::string out;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // The size only reserves memory; the loop reads to the end of the stream, so a file that grew or
  // shrank in between is still returned as it was read.
  if (!ec) out.reserve(static_cast<std::size_t>(size));
  std::vector<char> chunk(1 << 16);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last read usually fills less than a chunk and sets the stream's fail state, yet its
    // bytes count, so they are appended before the loop tests the stream again.
    if (in.gcount() > 0) out.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return out;
}

namespace {
std::string legalText(const std::vector<std::string>& lines) {
  std::string text;
  std::size_t total = 0;
  for (const auto& l : lines) total += l.size() + 2;
  text.reserve(total);
  for (const auto& l : lines) {
    text += l;
    // The last line gets its break too, so a signature record added afterwards already starts on a
    // line of its own. No lines at all give an empty file.
    text += "\r\n";
  }
  return text;
}
}  // namespace

void WriteLegalFile(const fs::path& target, const std::vector<std::string>& lines, CodePage cp) {
  WriteFileAtomic(target, EncodeCodePage(legalText(lines), cp));
}

void WriteLegalFile(const fs::path& target, const std::vector<std::string>& lines, CodePage cp, const SignStep& sign) {
  // Encoding comes before the write, so the signature covers the code page's bytes and not the
  // UTF-8 text.
  WriteFileAtomic(target, EncodeCodePage(legalText(lines), cp), sign);
}

void WriteLegalFile(const fs::path& target, const std::vector<std::string>& lines, const SignStep& sign) {
  // An unknown CodePage setting throws here, before any file is touched.
  WriteLegalFile(target, lines, StationCodePage(), sign);
}

void WriteLegalFile(const fs::path& target, const std::vector<std::string>& lines) {
  WriteLegalFile(target, lines, StationCodePage());
}

}  // namespace kal
