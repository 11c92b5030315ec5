// Serving the embedded web files: the table's sizes and the time to answer
// index.html and the main script, decompression included.
#include <benchmark/benchmark.h>

#include <iostream>
#include <string>

#include "shell/asset_table.hpp"

extern const varnoket::shell::AssetTable web_assets;

namespace {

std::string main_script() {
  for (const auto& f : web_assets.files()) {
    // rfind from position 0 can only match at the start, which makes it a prefix test. The size
    // check keeps the subtraction for the suffix from wrapping below zero.
    if (f.path.rfind("/assets/index-", 0) == 0 && f.path.size() > 3 && f.path.substr(f.path.size() - 3) == ".js")
      return std::string(f.path);
  }
  return "/index.html";
}

void serve(benchmark::State& state, const std::string& path) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto served = varnoket::shell::serve_asset(web_assets, path);
    // Overwritten on each pass, so the throughput below multiplies the last answer's size by the
    // iterations; no answer counts as zero bytes.
    bytes = served ? served->bytes.size() : 0;
    benchmark::DoNotOptimize(served);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ServeIndexHtml(benchmark::State& state) { serve(state, "/"); }
// The script's path is looked up before serve() starts its loop, so the table scan is not timed.
void BM_ServeMainScript(benchmark::State& state) { serve(state, main_script()); }
BENCHMARK(BM_ServeIndexHtml);
BENCHMARK(BM_ServeMainScript);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the size totals are printed before the benchmarks
// run.
int main(int argc, char** argv) {
  std::size_t compressed = 0, raw = 0;
  for (const auto& f : web_assets.files()) {
    compressed += f.compressed.size();
    raw += f.raw_size;
  }
  std::cout << "embedded files: " << web_assets.files().size() << " entries, " << compressed << " bytes stored for "
            << raw << " bytes of files\n";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
