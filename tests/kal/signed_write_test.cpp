// The signed write of a legal file: the signature goes on the temporary file
// before its one rename, only bytes the writer built are ever signed, every
// failing step (write, flush, signature, rename) leaves the earlier file as
// it was, two writers of one file take turns, and temporary files left by a
// killed run are removed by the next one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "kal/faults.h"
#include "kal/files.h"

namespace fs = std::filesystem;
using kal::faults::Step;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("kal_signed_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::set<std::string> names(const fs::path& dir) {
  std::set<std::string> r;
  for (const auto& e : fs::directory_iterator(dir)) r.insert(e.path().filename().string());
  return r;
}

std::string hexOf(char c) { return std::string(256, c); }

// A signer as the routes' mode "1": appends "EAD" and the text to the file.
kal::SignStep appender(char digit, int* calls = nullptr) {
  return [digit, calls](const fs::path& f) {
    if (calls) ++*calls;
    kal::WriteFileAtomic(f, kal::ReadFileBytes(f) + "EAD" + hexOf(digit));
    return hexOf(digit);
  };
}

}  // namespace

TEST(SignedWrite, SignsTheTemporaryFileBeforeItsName) {
  TempDir d;
  const fs::path target = d.path / "REG.txt";
  fs::path signedPath;
  kal::WriteFileAtomic(target, "A\r\n", [&](const fs::path& f) {
    signedPath = f;
    EXPECT_FALSE(fs::exists(target));  // the target's name is taken only once signed
    EXPECT_TRUE(kal::IsWriterTemporary(f.filename().string())) << f;
    return appender('1')(f);
  });
  EXPECT_EQ(signedPath.parent_path(), d.path);
  EXPECT_EQ(kal::ReadFileBytes(target), "A\r\nEAD" + hexOf('1'));
  EXPECT_EQ(names(d.path), std::set<std::string>{"REG.txt"});
  // The legal lines, signed the same way.
  kal::WriteLegalFile(target, {"B"}, kal::CodePage::Windows1252, appender('2'));
  EXPECT_EQ(kal::ReadFileBytes(target), "B\r\nEAD" + hexOf('2'));
}

// What the signature step may do wrong: each case leaves the earlier signed
// file byte for byte and no temporary file.
TEST(SignedWrite, NothingButTheBytesWrittenAndOneRecordIsRenamed) {
  const std::string earlier = "OLD\r\nEAD" + hexOf('0');
  struct Case {
    const char* what;
    kal::SignStep step;
  } cases[] = {
      {"refuses (a key the module refuses)",
       [](const fs::path&) -> std::string { throw std::runtime_error("the key file is readable by others"); }},
      {"signs nothing", [](const fs::path&) { return hexOf('1'); }},
      {"another process's content in its place",
       [](const fs::path& f) {
         kal::WriteFileAtomic(f, "FOREIGN\r\n");
         return appender('1')(f);
       }},
      {"two records", [](const fs::path& f) { return appender('1')(f), appender('1')(f); }},
      {"a record that is not the signature returned",
       [](const fs::path& f) {
         appender('1')(f);
         return hexOf('2');
       }},
      {"a line after the record",
       [](const fs::path& f) {
         appender('1')(f);
         kal::WriteFileAtomic(f, kal::ReadFileBytes(f) + "\r\nX");
         return hexOf('1');
       }},
  };
  for (const Case& c : cases) {
    TempDir d;
    const fs::path target = d.path / "REG.txt";
    kal::WriteFileAtomic(target, earlier);
    EXPECT_THROW(kal::WriteFileAtomic(target, "NEW\r\n", c.step), std::runtime_error) << c.what;
    EXPECT_EQ(kal::ReadFileBytes(target), earlier) << c.what;
    EXPECT_EQ(names(d.path), std::set<std::string>{"REG.txt"}) << c.what;
  }
  // The reason names the target and the signature.
  TempDir d;
  try {
    kal::WriteFileAtomic(d.path / "R.txt", "X\r\n", cases[0].step);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("R.txt"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("signature failed: the key file is readable by others"), std::string::npos)
        << e.what();
  }
}

// The fault sweep: the Nth step of a signed write fails, for N = 1, 2, ...
// until a write runs without a fault. After each failure the earlier file is
// intact and nothing else is in the directory.
TEST(SignedWrite, FaultSweep) {
  TempDir d;
  const fs::path target = d.path / "REG.txt";
  const std::string earlier = "OLD\r\nEAD" + hexOf('0');
  const std::string big(1 << 20, 'x');  // more than one write call may take it
  std::set<Step> failedSteps;
  int n = 1;
  for (;; ++n) {
    ASSERT_LT(n, 100);
    kal::WriteFileAtomic(target, earlier);
    int count = 0;
    bool fired = false;
    kal::faults::ScopedHook hook([&](Step step, std::string_view) {
      if (step == Step::Statement || ++count != n) return false;
      fired = true;
      failedSteps.insert(step);
      return true;
    });
    try {
      kal::WriteFileAtomic(target, big + "\r\n", appender('1'));
    } catch (const std::runtime_error&) {
      EXPECT_TRUE(fired) << "a write failed without a fault at step " << n;
    }
    if (!fired) break;
    EXPECT_EQ(kal::ReadFileBytes(target), earlier) << "step " << n;
    EXPECT_EQ(names(d.path), std::set<std::string>{"REG.txt"}) << "step " << n;
  }
  EXPECT_EQ(kal::ReadFileBytes(target), big + "\r\nEAD" + hexOf('1'));
  EXPECT_EQ(failedSteps, (std::set<Step>{Step::Write, Step::Flush, Step::Sign, Step::Rename}));
  EXPECT_GT(n, 6);  // the signer's own write, flush and rename were failed too
}

// Two writers of one file: the second waits for the first's signature and
// rename; both succeed and the file is one of them, whole.
TEST(SignedWrite, TwoWritersOfOneFileTakeTurns) {
  TempDir d;
  const fs::path target = d.path / "REG.txt";
  std::atomic<bool> firstSigning{false}, firstDone{false};
  std::atomic<bool> secondSignedBeforeFirstDone{false};
  std::thread first([&] {
    kal::WriteFileAtomic(target, "FIRST\r\n", [&](const fs::path& f) {
      firstSigning = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return appender('1')(f);
    });
    firstDone = true;
  });
  while (!firstSigning) std::this_thread::yield();
  kal::WriteFileAtomic(target, "SECOND\r\n", [&](const fs::path& f) {
    if (!firstDone) secondSignedBeforeFirstDone = true;
    return appender('2')(f);
  });
  first.join();
  EXPECT_FALSE(secondSignedBeforeFirstDone);
  EXPECT_EQ(kal::ReadFileBytes(target), "SECOND\r\nEAD" + hexOf('2'));
  EXPECT_EQ(names(d.path), std::set<std::string>{"REG.txt"});
}

// A run killed during its write leaves its temporary file; the next write in
// that directory removes it, and leaves those of live processes alone.
TEST(SignedWrite, StaleTemporariesOfKilledRunsAreRemoved) {
  TempDir d;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kal::faults::SetHook([](Step step, std::string_view) {
      if (step == Step::Flush) pause();  // killed here, its file half written
      return false;
    });
    kal::WriteFileAtomic(d.path / "REG.txt", std::string(1 << 16, 'x'));
    _exit(0);
  }
  for (int i = 0; i < 200 && names(d.path).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(names(d.path).size(), 1u);
  const std::string left = *names(d.path).begin();
  EXPECT_TRUE(kal::IsWriterTemporary(left)) << left;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // One of a live process (this one's parent) is kept.
  const std::string live = ".OTHER.txt.tmp-" + std::to_string(getppid()) + "-abcdef";
  std::ofstream(d.path / live) << "x";
  kal::WriteFileAtomic(d.path / "OTHER.txt", "y");
  EXPECT_EQ(names(d.path), (std::set<std::string>{"OTHER.txt", live}));
  for (const char* notOurs : {"REG.txt", ".REG.txt", ".REG.txt.tmp-", ".REG.txt.tmp-12-ab", "x.tmp-12-abcdef"})
    EXPECT_FALSE(kal::IsWriterTemporary(notOurs)) << notOurs;
}

TEST(SignedWrite, FileNamesFromStationTextStayInTheirDirectory) {
  EXPECT_EQ(kal::PlainFileName("BE010203AB000001010320 24.txt", "x"), "BE010203AB000001010320 24.txt");
  struct Case {
    std::string name;
    const char* why;
  } cases[] = {
      {"", "is empty"},
      {"..", "names a directory"},
      {".", "names a directory"},
      {"010101../../etc01032024.txt", "directory separator"},
      {"010101/tmp/x.txt", "directory separator"},
      {"010101\\x.txt", "directory separator"},
      {std::string("01\x01"
                   "02.txt"),
       "control character"},
      {"01\n02.txt", "control character"},
  };
  for (const Case& c : cases) {
    try {
      kal::PlainFileName(c.name, "the registers file");
      ADD_FAILURE() << c.name << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("the registers file"), std::string::npos) << e.what();
    }
  }
}
