// How long the demo store takes to write: the whole month for a number of
// sales (the store alone, then the whole station). Each run writes a new
// file in the temporary directory and removes it.
//
//   build/bin/demo_bench                      every size
//   build/bin/demo_bench --benchmark_filter=/100000
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "tools/demo/demo.h"

namespace {

std::filesystem::path scratch(const char* tag) {
  return std::filesystem::temp_directory_path() /
         (std::string("menufiscal-bench-") + tag + "-" + std::to_string(getpid()));
}

demo::Options month(std::int64_t sales) {
  demo::Options o;
  o.seed = 1;
  o.month = 3;
  o.year = 2024;
  o.sales = sales;
  return o;
}

void BM_DemoStore(benchmark::State& state) {
  const auto dir = scratch("store");
  std::filesystem::create_directories(dir);
  std::int64_t rows = 0;
  for (auto _ : state) {
    std::filesystem::remove(dir / "loja.db");
    const demo::Summary s = demo::WriteDemoStore(dir / "loja.db", month(state.range(0)));
    rows = 0;
    for (const auto& [t, n] : s.rows) rows += n;
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(dir / "loja.db")) / 1e6;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DemoStore)->Arg(1500)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DemoStation(benchmark::State& state) {
  const auto dir = scratch("station");
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    demo::CreateDemoStation(dir, month(state.range(0)));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DemoStation)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
