// The "Registros do PAF-ECF" file of a demo month against its floor, on a
// small and a large store, on SQLite and on PostgreSQL; one command prints
// the five figures the file's speed is held to:
//
//   1. generation / floor on the large store (SQLite): the floor is the
//      generation's own SELECTs, recorded through SQLite's trace hook while
//      it ran, run bare (every row stepped, every column read as text) plus
//      writing the file's bytes the way the generation writes them;
//   2. an empty month on the large store / the same month on the small one;
//   3. PostgreSQL / SQLite, the same month on copies of the large store;
//   4. peak memory of the generation / the file's size (PostgreSQL's shown
//      beside it);
//   5. the file of PostgreSQL byte for byte the file of SQLite (and, with
//      --reference FILE, the file of SQLite byte for byte that one).
//
//   build-release/bin/registers_bench [--dir DIR] [--runs N] [--small N] [--large N]
//                                     [--pg CONNECTION] [--reference FILE]
//
// The stations are made once under DIR (kept, and reused by the next run;
// the temporary directory when no DIR). The PostgreSQL copy goes into a
// database of its own on the server of --pg (default: MENUFISCAL_TEST_PG,
// the throw-away server of scripts/throwaway-pg.sh); without a server the
// third and fifth figures are left out. Every generation and every floor runs
// in a fresh process of its own (this program again), so each peak memory is
// that process's alone. Each round runs every measurement once, the order
// reversed every other round, and each ratio is taken inside its round: the
// figures are the median of the rounds' ratios with their least and
// greatest, so a load that changes between rounds moves both sides alike.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Srv_kal00700/data_module.h"
#include "dor00001/fiscal_printer.h"
#include "dor00002/scripted_dialogs.h"
#include "kal/files.h"
#include "kal/messages.h"
#include "kal/settings.h"
#include "tools/demo/demo.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kMes = "03/2024";  // the demo month
constexpr const char* kIni = "01/03/2024";
constexpr const char* kFin = "31/03/2024";
constexpr const char* kVazioIni = "01/01/2023";  // a month the demo store has no movement in
constexpr const char* kVazioFin = "31/01/2023";

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The peak resident memory of this process since it was started (VmHWM):
// getrusage's ru_maxrss would carry over, through fork and exec, the size
// the bench itself had when it started the child.
long PeakRssKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// ---- the child: one generation ------------------------------------------------

FILE* g_trace = nullptr;

// Every statement the store runs, as SQLite expands it with its values, one
// per record: its length, a newline, the text.
int TraceStatement(unsigned, void*, void* p, void*) {
  auto* stmt = static_cast<sqlite3_stmt*>(p);
  char* text = sqlite3_expanded_sql(stmt);
  if (text && g_trace) {
    std::fprintf(g_trace, "%zu\n%s", std::strlen(text), text);
  }
  sqlite3_free(text);
  return 0;
}

int InstallTrace(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, TraceStatement, nullptr);
  return SQLITE_OK;
}

int RunGeneration(const fs::path& station, const std::string& ini, const std::string& fin, const fs::path& trace) {
  if (!trace.empty()) {
    g_trace = std::fopen(trace.c_str(), "wb");
    if (!g_trace) throw std::runtime_error("cannot write " + trace.string());
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(InstallTrace));
  }
  kal::SetStationDir(station);
  kal::LoadStationSettings();
  kal::RecordingMessageSink sink;
  kal::SetMessageSink(&sink);
  auto printer = dor00001::CriaImpressoraFiscal();
  dor00002::ScriptedDialogs dialogs(station);
  cli::form::Outside outside;
  outside.printer = printer.get();
  outside.dialogs = &dialogs;
  outside.dataModule = [] { return &srv::CreateDataModule(); };
  cli::form::TfrmRelFiscais form(outside);
  form.InicializaForm();

  const Clock::time_point inicio = Clock::now();
  form.Gera_PAF_ECF(ini, fin, "A", "");
  const Clock::time_point fim = Clock::now();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  if (g_trace) std::fclose(g_trace);
  g_trace = nullptr;
  srv::FreeDataModule();
  const bool ok = !form.arquivoPafEcf.empty() && fs::exists(form.arquivoPafEcf);
  if (!ok) {
    // What the generation showed the operator says why there is no file.
    for (const auto& m : sink.messages) std::fprintf(stderr, "message: %s\n", m.text.c_str());
    return 1;
  }
  std::printf("ms %.3f\nmaxrss_kb %ld\nfile %s\nbytes %ju\n", ms(fim - inicio), PeakRssKb(), form.arquivoPafEcf.c_str(),
              static_cast<std::uintmax_t>(fs::file_size(form.arquivoPafEcf)));
  return 0;
}

// ---- the child: the floor -----------------------------------------------------

std::vector<std::string> ReadTrace(const fs::path& trace) {
  std::ifstream in(trace, std::ios::binary);
  std::vector<std::string> out;
  for (std::string len; std::getline(in, len);) {
    std::string text(std::stoul(len), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    out.push_back(std::move(text));
  }
  return out;
}

bool IsSelect(const std::string& s) {
  std::size_t i = s.find_first_not_of(" \t\r\n(");
  if (i == std::string::npos) return false;
  std::string head = s.substr(i, 6);
  for (auto& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return head == "SELECT" || head.starts_with("WITH");
}

int RunFloor(const fs::path& db, const fs::path& trace, const fs::path& file, const fs::path& out) {
  const std::vector<std::string> all = ReadTrace(trace);
  std::vector<std::string> selects;
  for (const auto& s : all)
    if (IsSelect(s)) selects.push_back(s);
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  const Clock::time_point inicio = Clock::now();
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + db.string());
  std::size_t rows = 0, chars = 0;
  for (const auto& s : selects) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, s.c_str(), static_cast<int>(s.size()), &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("floor statement: ") + sqlite3_errmsg(h) + "\n" + s);
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < n; ++c) {
        sqlite3_column_text(st, c);
        chars += static_cast<std::size_t>(sqlite3_column_bytes(st, c));
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  kal::WriteFileAtomic(out, bytes);
  const Clock::time_point fim = Clock::now();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("ms %.3f\nmaxrss_kb %ld\nstatements %zu\nselects %zu\nrows %zu\nchars %zu\n", ms(fim - inicio),
              PeakRssKb(), all.size(), selects.size(), rows, chars);
  fs::remove(out);
  return 0;
}

// ---- the parent ---------------------------------------------------------------

std::map<std::string, std::string> RunChild(const fs::path& self, const std::vector<std::string>& args) {
  int pipefd[2];
  if (pipe(pipefd) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], STDOUT_FILENO);
    close(pipefd[0]);
    close(pipefd[1]);
    std::vector<char*> argv{const_cast<char*>(self.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(pipefd[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string what;
    for (const auto& a : args) what += " " + a;
    throw std::runtime_error("the run" + what + " failed:\n" + out);
  }
  std::map<std::string, std::string> m;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const auto sp = line.find(' ');
    if (sp != std::string::npos) m[line.substr(0, sp)] = line.substr(sp + 1);
  }
  return m;
}

struct Spread {
  double median = 0, min = 0, max = 0;
};

Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.min = v.front();
  s.max = v.back();
  const std::size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return s;
}

std::string Fmt(const Spread& s, const char* unit = "x") {
  char b[128];
  std::snprintf(b, sizeof b, "%.2f%s (%.2f to %.2f)", s.median, unit, s.min, s.max);
  return b;
}

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The bytes before the file's EAD record: two stations sign with keys of
// their own, so the record differs where the registers are the same.
std::string SemAssinatura(const std::string& t) {
  const std::size_t ead = t.rfind("\r\nEAD");
  return ead == std::string::npos ? t : t.substr(0, ead + 2);
}

// "identical", or where the two first differ.
std::string Compare(const fs::path& a, const fs::path& b) {
  const std::string x = SemAssinatura(FileBytes(a)), y = SemAssinatura(FileBytes(b));
  if (x == y) return "identical (" + std::to_string(x.size()) + " bytes before the EAD record)";
  // The same lines in another order (the signature line aside, which signs
  // the order too): rows that tie in a statement's order came in another
  // order from the other engine.
  auto linhas = [](const std::string& t) {
    std::vector<std::string> v;
    std::istringstream in(t);
    for (std::string l; std::getline(in, l);)
      if (!l.starts_with("EAD")) v.push_back(l);
    std::sort(v.begin(), v.end());
    return v;
  };
  if (linhas(x) == linhas(y)) {
    const std::size_t fora =
        static_cast<std::size_t>(std::mismatch(x.begin(), x.end(), y.begin(), y.end()).first - x.begin());
    return "DIFFERENT ORDER: the same lines (the signature aside), first out of place at byte " + std::to_string(fora) +
           " (line " + std::to_string(std::count(x.begin(), x.begin() + static_cast<long>(fora), '\n') + 1) + ")";
  }
  std::size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  const std::size_t line = static_cast<std::size_t>(std::count(x.begin(), x.begin() + static_cast<long>(i), '\n')) + 1;
  return "DIFFERENT: " + std::to_string(x.size()) + " against " + std::to_string(y.size()) + " bytes, first at byte " +
         std::to_string(i) + " (line " + std::to_string(line) + ")";
}

// A libpq connection text with its database replaced.
std::string WithDatabase(const std::string& conn, const std::string& db) {
  std::istringstream in(conn);
  std::string out;
  for (std::string w; in >> w;)
    if (!w.starts_with("dbname=")) out += w + " ";
  return out + "dbname=" + db;
}

void MakeStation(const fs::path& dir, long long sales, const std::string& storeUrl) {
  if (fs::exists(dir / ".made")) {
    std::printf("station %s: reused\n", dir.c_str());
    return;
  }
  demo::Options o;
  o.seed = 1;
  o.month = 3;
  o.year = 2024;
  o.sales = sales;
  o.force = true;
  o.storeUrl = storeUrl;
  const auto t0 = Clock::now();
  demo::CreateDemoStation(dir, o);
  std::ofstream(dir / ".made") << sales << "\n" << storeUrl << "\n";
  std::printf("station %s: %s, %lld sales%s, made in %.1f s\n", dir.c_str(), kMes, sales,
              storeUrl.empty() ? "" : " (PostgreSQL)", ms(Clock::now() - t0) / 1000);
  std::fflush(stdout);
}

int Main(int argc, char** argv) {
  fs::path dir, reference;
  int runs = 3;
  long long small = 10000, large = 100000;
  std::string pg = std::getenv("MENUFISCAL_TEST_PG") ? std::getenv("MENUFISCAL_TEST_PG") : "";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--generate") {
      const std::string st = next(), ini = next(), fin = next(), tr = next();
      return RunGeneration(st, ini, fin, tr == "-" ? fs::path() : fs::path(tr));
    }
    if (a == "--floor") {
      const std::string db = next(), tr = next(), file = next(), out = next();
      return RunFloor(db, tr, file, out);
    }
    if (a == "--dir") dir = next();
    else if (a == "--runs") runs = std::stoi(next());
    else if (a == "--small") small = std::stoll(next());
    else if (a == "--large") large = std::stoll(next());
    else if (a == "--pg") pg = next();
    else if (a == "--reference") reference = next();
    else {
      std::cerr << "usage: registers_bench [--dir DIR] [--runs N] [--small N] [--large N] [--pg CONNECTION] "
                   "[--reference FILE]\n";
      return 2;
    }
  }
  if (runs < 1) throw std::invalid_argument("--runs must be at least 1");
  const fs::path self = fs::canonical("/proc/self/exe");
  if (dir.empty()) dir = fs::temp_directory_path() / "menufiscal-registers-bench";
  fs::create_directories(dir);
  std::printf("machine: %ld cores, load average at start:", sysconf(_SC_NPROCESSORS_ONLN));
  {
    std::ifstream la("/proc/loadavg");
    std::string a, b, c;
    la >> a >> b >> c;
    std::printf(" %s %s %s\n", a.c_str(), b.c_str(), c.c_str());
  }

  const fs::path sSmall = dir / ("sqlite-" + std::to_string(small));
  const fs::path sLarge = dir / ("sqlite-" + std::to_string(large));
  const fs::path pLarge = dir / ("postgresql-" + std::to_string(large));
  MakeStation(sSmall, small, "");
  MakeStation(sLarge, large, "");
  const bool comPg = !pg.empty();
  if (comPg) {
    // The throw-away server is new on every test run: the copy is made again
    // whenever its database is missing.
    const std::string db = "menufiscal_bench_" + std::to_string(large);
    const std::string probe = "psql -X -q -t -A \"" + pg + "\" -c \"SELECT 1 FROM pg_database WHERE datname = '" + db +
                              "'\" 2>/dev/null | grep -q 1";
    if (std::system(probe.c_str()) != 0) {
      fs::remove_all(pLarge);
      const std::string create = "psql -X -q \"" + pg + "\" -c 'CREATE DATABASE " + db + "' >/dev/null";
      if (std::system(create.c_str()) != 0) throw std::runtime_error("cannot create the database " + db);
    }
    MakeStation(pLarge, large, "postgresql://" + WithDatabase(pg, db));
  } else {
    std::printf("no PostgreSQL server (--pg or MENUFISCAL_TEST_PG): figures 3 and 5 left out\n");
  }

  const fs::path trace = dir / "statements.trace";
  std::vector<double> pgMemRatio;
  std::vector<double> genFloor, emptyRatio, pgRatio, memRatio, genMs, floorMs, pgMs, emptyLargeMs, emptySmallMs;
  std::string fileSqlite, filePg, statements;
  double bytes = 0;
  for (int r = 0; r < runs; ++r) {
    std::map<std::string, std::map<std::string, std::string>> res;
    auto gen = [&] {
      res["gen"] = RunChild(self, {"--generate", sLarge.string(), kIni, kFin, trace.string()});
      fileSqlite = res["gen"]["file"];
    };
    auto floor = [&] {
      if (!fs::exists(trace)) gen();
      res["floor"] = RunChild(self, {"--floor", (sLarge / "Dados" / "loja.db").string(), trace.string(), fileSqlite,
                                     (dir / "floor.out").string()});
    };
    auto pgGen = [&] {
      if (!comPg) return;
      res["pg"] = RunChild(self, {"--generate", pLarge.string(), kIni, kFin, "-"});
      filePg = res["pg"]["file"];
    };
    auto e100 = [&] { res["eL"] = RunChild(self, {"--generate", sLarge.string(), kVazioIni, kVazioFin, "-"}); };
    auto e10 = [&] { res["eS"] = RunChild(self, {"--generate", sSmall.string(), kVazioIni, kVazioFin, "-"}); };
    if (r % 2 == 0) {
      // clang-format off
      gen(); floor(); pgGen(); e100(); e10();
      // clang-format on
    } else {
      // clang-format off
      e10(); e100(); pgGen(); floor(); gen();
      // clang-format on
    }
    auto num = [&](const char* k, const char* f) { return std::stod(res[k][f]); };
    genMs.push_back(num("gen", "ms"));
    floorMs.push_back(num("floor", "ms"));
    genFloor.push_back(num("gen", "ms") / num("floor", "ms"));
    emptyLargeMs.push_back(num("eL", "ms"));
    emptySmallMs.push_back(num("eS", "ms"));
    emptyRatio.push_back(num("eL", "ms") / num("eS", "ms"));
    bytes = num("gen", "bytes");
    memRatio.push_back(num("gen", "maxrss_kb") * 1024.0 / bytes);
    if (comPg) {
      pgMs.push_back(num("pg", "ms"));
      pgRatio.push_back(num("pg", "ms") / num("gen", "ms"));
      pgMemRatio.push_back(num("pg", "maxrss_kb") * 1024.0 / bytes);
    }
    statements = res["floor"]["selects"] + " SELECTs of " + res["floor"]["statements"] + " statements, " +
                 res["floor"]["rows"] + " rows";
    std::printf("round %d: generation %.0f ms, floor %.0f ms, empty month %.0f / %.0f ms%s\n", r + 1, genMs.back(),
                floorMs.back(), emptyLargeMs.back(), emptySmallMs.back(),
                comPg ? (", PostgreSQL " + std::to_string(static_cast<long>(pgMs.back())) + " ms").c_str() : "");
    std::fflush(stdout);
  }

  std::printf("\nthe registers file of %s, %d rounds, median (least to greatest) of the rounds' ratios\n", kMes, runs);
  std::printf("  file: %.1f MB; the job's statements: %s\n", bytes / 1e6, statements.c_str());
  std::printf("  generation %.0f ms, floor %.0f ms (medians)\n", SpreadOf(genMs).median, SpreadOf(floorMs).median);
  const Spread g = SpreadOf(genFloor), e = SpreadOf(emptyRatio), m = SpreadOf(memRatio);
  auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  std::printf("1. generation / floor            %-28s goal 1.5x   %s\n", Fmt(g).c_str(), verdict(g.median <= 1.5));
  std::printf("2. empty month %lldk / %lldk       %-28s goal 2x     %s   (%.0f ms / %.0f ms)\n", large / 1000,
              small / 1000, Fmt(e).c_str(), verdict(e.median <= 2.0), SpreadOf(emptyLargeMs).median,
              SpreadOf(emptySmallMs).median);
  if (comPg) {
    const Spread p = SpreadOf(pgRatio);
    std::printf("3. PostgreSQL / SQLite           %-28s goal 1.3x   %s   (%.0f ms)\n", Fmt(p).c_str(),
                verdict(p.median <= 1.3), SpreadOf(pgMs).median);
  } else {
    std::printf("3. PostgreSQL / SQLite           not measured (no server)\n");
  }
  std::printf("4. peak memory / file            %-28s goal 2x     %s\n", Fmt(m).c_str(), verdict(m.median <= 2.0));
  // The goal is SQLite's; PostgreSQL's client holds each reply whole while
  // its rows are read, so its peak is shown beside it.
  if (comPg) std::printf("   the same on PostgreSQL        %s\n", Fmt(SpreadOf(pgMemRatio)).c_str());
  bool same = true;
  if (comPg) {
    const std::string c = Compare(fileSqlite, filePg);
    same = c.starts_with("identical");
    std::printf("5. PostgreSQL's file against SQLite's: %s\n", c.c_str());
  } else {
    std::printf("5. PostgreSQL's file: not made (no server)\n");
  }
  if (!reference.empty()) {
    const std::string c = Compare(fileSqlite, reference);
    same = same && c.starts_with("identical");
    std::printf("   SQLite's file against %s: %s\n", reference.c_str(), c.c_str());
  }
  if (comPg || !reference.empty()) std::printf("   %s\n", same ? "met" : "NOT met");
  else std::printf("   not measured\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "registers_bench: " << e.what() << "\n";
    return 1;
  }
}
