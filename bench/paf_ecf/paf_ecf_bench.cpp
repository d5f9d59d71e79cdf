// How long the "Registros do PAF-ECF" file of a demo month takes, as the
// host asks for it (mode "A"), how much of that goes into the alteration
// checks, and the peak memory of the generation.
//
//   build/bin/paf_ecf_bench                       100000 sales, both checks
//   build/bin/paf_ecf_bench --sales 10000 --check prefetch
//   build/bin/paf_ecf_bench --station DIR         an existing demo station (03/2024)
//
// The demo station is made once (in the temporary directory unless
// --station names one); every generation runs in a fresh process of its own
// (this program again, with --run), so each peak memory is that process's
// alone. Each run writes the month's file again over the last one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Cli_kal00700/form/frm_rel_fiscais.h"
#include "Cli_kal00700/registers/gera_paf_ecf.h"
#include "Srv_kal00700/data_module.h"
#include "dor00001/fiscal_printer.h"
#include "dor00002/scripted_dialogs.h"
#include "kal/messages.h"
#include "kal/settings.h"
#include "tools/demo/demo.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// These dates must stay within the month and year that main gives the demo station, or the
// generation finds no sales of that period.
constexpr const char* kIni = "01/03/2024";
constexpr const char* kFin = "31/03/2024";

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Resident memory of this process now, in kB (VmRSS).
long rssKb() {
  // Linux only. The offset 6 skips "VmRSS:", and atol passes over the blanks and stops before the
  // unit. A file that cannot be opened, or has no such line, gives 0.
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

// One generation in this process; prints its figures on standard output.
int runOne(const fs::path& station, const std::string& variant) {
  kal::SetStationDir(station);
  kal::LoadStationSettings();
  kal::RecordingMessageSink sink;
  kal::SetMessageSink(&sink);
  auto printer = dor00001::CriaImpressoraFiscal();
  dor00002::ScriptedDialogs dialogs(station);
  // outside holds plain pointers to printer and dialogs, so both are declared before the form and
  // outlive it.
  cli::form::Outside outside;
  outside.printer = printer.get();
  outside.dialogs = &dialogs;
  outside.dataModule = [] { return &srv::CreateDataModule(); };
  cli::form::TfrmRelFiscais form(outside);
  form.InicializaForm();

  std::unique_ptr<cli::registers::AlteracaoCheck> inner;
  // Every variant other than "query" takes this branch.
  if (variant == "query") inner = std::make_unique<cli::registers::AlteracaoPorConsulta>();
  else inner = cli::registers::AlteracaoDaLoja();
  // The form gets the wrapper rather than inner, so that tempo() and chamadas() can be read here;
  // inner must live as long as check.
  cli::registers::AlteracaoCronometrada check(*inner);
  form.alteracaoPaf = &check;

  // A snapshot taken as a register begins. A phase is the difference between two neighbours: marks
  // at 120 ms and 300 ms, with 10 ms and 45 ms of checks so far, give a phase of 180 ms with 35 ms
  // of checks.
  struct Marca {
    std::string registro;
    Clock::time_point t;
    std::chrono::nanoseconds checks;
    long rss;  // resident memory as the register begins
  };
  std::vector<Marca> marcas;
  // Read before the clock starts, so that reading /proc is not timed.
  const long rssInicio = rssKb();
  const Clock::time_point inicio = Clock::now();
  form.progressoPaf = [&](int, int, std::string_view r) {
    // The braces evaluate left to right: the time is taken before rssKb(), whose own cost thus
    // falls into the phase that begins.
    marcas.push_back({std::string(r), Clock::now(), check.tempo(), rssKb()});
  };
  form.Gera_PAF_ECF(kIni, kFin, "A", "");
  const Clock::time_point fim = Clock::now();

  // The peak covers the whole life of the process, set-up included; Linux gives ru_maxrss in kB.
  // It is read before the line count below.
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  const bool ok = !form.arquivoPafEcf.empty() && fs::exists(form.arquivoPafEcf);
  std::size_t linhas = 0;
  if (ok) {
    FILE* f = std::fopen(form.arquivoPafEcf.c_str(), "rb");
    for (int c; f && (c = std::fgetc(f)) != EOF;)
      if (c == '\n') ++linhas;
    if (f) std::fclose(f);
  }
  // From here on standard output is what report() parses: the first word of each line is its key,
  // so a change of key or field order must be made in both places.
  std::printf("variant %s\n", variant.c_str());
  std::printf("ok %d\nlines %zu\ntotal_ms %.1f\nchecks %lld\nchecks_ms %.1f\nmaxrss_kb %ld\n", ok ? 1 : 0, linhas,
              ms(fim - inicio), check.chamadas(), ms(check.tempo()), ru.ru_maxrss);
  // The stretch before the first register has its checks column fixed at 0.0. Without any mark
  // there are no phase lines.
  if (!marcas.empty())
    std::printf("phase prepare %.1f 0.0 %.1f\n", ms(marcas.front().t - inicio),
                static_cast<double>(rssInicio) / 1024.0);
  for (std::size_t i = 0; i < marcas.size(); ++i) {
    // The last register has no successor, so its phase runs to the end of the generation and
    // includes whatever follows it there.
    const auto ate = i + 1 < marcas.size() ? marcas[i + 1].t : fim;
    const auto checksAte = i + 1 < marcas.size() ? marcas[i + 1].checks : check.tempo();
    std::printf("phase %s %.1f %.1f %.1f\n", marcas[i].registro.c_str(), ms(ate - marcas[i].t),
                ms(checksAte - marcas[i].checks), static_cast<double>(marcas[i].rss) / 1024.0);
  }
  // Messages go to standard error, which the parent does not capture, so they cannot mix with the
  // figures.
  for (const auto& m : sink.messages) std::fprintf(stderr, "message: %s\n", m.text.c_str());
  srv::FreeDataModule();
  return ok ? 0 : 1;
}

std::string runChild(const fs::path& self, const fs::path& station, const std::string& variant) {
  int pipefd[2];
  if (pipe(pipefd) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], STDOUT_FILENO);
    close(pipefd[0]);
    close(pipefd[1]);
    execl(self.c_str(), self.c_str(), "--run", variant.c_str(), "--station", station.c_str(), nullptr);
    // Reached only when execl fails. _exit leaves the copied stdio buffers unflushed, so the
    // parent's pending output does not land in the pipe; 127 makes the parent throw.
    _exit(127);
  }
  // While the parent held this end open, the read below would never see the end of the output.
  close(pipefd[1]);
  std::string out;
  char buf[4096];
  // The pipe is emptied before waitpid, since a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the " + variant + " run failed:\n" + out);
  return out;
}

void report(const std::string& out) {
  std::istringstream in(out);
  std::string key, variant;
  double total = 0, checksMs = 0;
  long long checks = 0;
  long rss = 0;
  std::size_t lines = 0;
  std::vector<std::string> phases;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    l >> key;
    if (key == "variant") l >> variant;
    if (key == "lines") l >> lines;
    if (key == "total_ms") l >> total;
    if (key == "checks") l >> checks;
    if (key == "checks_ms") l >> checksMs;
    if (key == "maxrss_kb") l >> rss;
    // Drops "phase " (six characters); the loop at the end splits the rest at blanks, so a
    // register name must not contain any.
    if (key == "phase") phases.push_back(line.substr(6));
  }
  std::printf("\nalteration checks: %s (%s)\n", variant.c_str(),
              variant == "query" ? "one query per check" : "one query per table and column");
  std::printf("  generation       %9.1f ms   (%zu lines, signed)\n", total, lines);
  std::printf("  alteration checks%9.1f ms   %5.1f %%  of the generation, %lld checks\n", checksMs,
              total > 0 ? 100.0 * checksMs / total : 0.0, checks);
  std::printf("  peak memory      %9.1f MB\n", static_cast<double>(rss) / 1024.0);
  std::printf("  %-8s %10s %12s %16s\n", "register", "ms", "checks ms", "MB at its start");
  for (const auto& p : phases) {
    std::istringstream l(p);
    std::string r;
    double t = 0, c = 0, m = 0;
    l >> r >> t >> c >> m;
    std::printf("  %-8s %10.1f %12.1f %16.1f\n", r.c_str(), t, c, m);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string variant = "both", run;
  fs::path station;
  long long sales = 100000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--run") run = next();
    else if (a == "--station") station = next();
    else if (a == "--sales") sales = std::stoll(next());
    else if (a == "--check") variant = next();
    else {
      std::cerr << "usage: paf_ecf_bench [--sales N] [--check query|prefetch|both] [--station DIR]\n";
      return 2;
    }
  }
  try {
    // A child stops here, before any station is made or removed.
    if (!run.empty()) return runOne(station, run);
    const fs::path self = fs::canonical("/proc/self/exe");
    bool made = false;
    if (station.empty()) {
      station = fs::temp_directory_path() / ("menufiscal-paf-bench-" + std::to_string(getpid()));
      made = true;
    }
    // The database file decides: a --station directory without it is filled with a new demo
    // station and kept, while an existing one is used as it is and --sales has no effect.
    if (!fs::exists(station / "Dados" / "loja.db")) {
      demo::Options o;
      // The fixed seed keeps the data comparable from run to run.
      o.seed = 1;
      o.month = 3;
      o.year = 2024;
      o.sales = sales;
      const auto t0 = Clock::now();
      demo::CreateDemoStation(station, o);
      std::printf("demo station %s: 03/2024, %lld sales, made in %.1f s\n", station.c_str(), sales,
                  ms(Clock::now() - t0) / 1000);
    } else {
      std::printf("demo station %s (existing)\n", station.c_str());
    }
    std::vector<std::string> variants;
    if (variant == "both") variants = {"query", "prefetch"};
    else variants = {variant};
    for (const auto& v : variants) report(runChild(self, station, v));
    if (made) fs::remove_all(station);
  } catch (const std::exception& e) {
    std::cerr << "paf_ecf_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
