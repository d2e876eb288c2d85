// Paginated fetches through getAllAbsolute against the fake Basecamp of bench/fake_pages.py:
// 10 linked pages of 100 records per fetch, over loopback. Run it through bench/pages_bench.sh,
// which starts the fake and passes its origin in QUILLMERE_BENCH_ORIGIN.
//
// The fake is Python and far slower than we are, so wall time says little about our code: the
// figure that counts is cpu_us_per_page, the CPU time of this whole process (every thread, from
// CLOCK_PROCESS_CPUTIME_ID) per page fetched, which covers libcurl, JSON parsing and decoding into
// records. Target: under 300 µs of our own CPU per page. wall_us_per_page is shown for contrast.
//
//   KeepAlive       one client for every fetch: all pages ride one kept-alive connection
//   ConnectionClose the fake answers every page with "Connection: close", so every page opens a
//                   new TCP connection (same client, same pages: only the reuse differs)
//   FreshClient     a new client per fetch of 10 pages (new handle and connection per fetch)
//   DecodeOnly      no network: the bytes of one page, already in memory, parsed and decoded
//   ParseOnly       no network: the same bytes parsed into a document by our parser, not decoded
//   ParseBoostHeap  for contrast, Boost's own parser (boost::json::parse) on the default heap
//   ParseArena      the same into a reused monotonic arena: what the document costs without one
//                   heap allocation per node

#include <benchmark/benchmark.h>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "basecamp/api_client.h"
#include "basecamp/records.h"
#include "bench_basecamp.h"
#include "platform/context.h"
#include "platform/curl_http_client.h"
#include "platform/http_client.h"
#include "platform/json_parse.h"

namespace {

constexpr int kPages = 10;
constexpr std::size_t kPerPage = 100;

std::string origin() {
  const char* value = std::getenv("QUILLMERE_BENCH_ORIGIN");
  if (value == nullptr || *value == '\0') {
    std::fprintf(stderr, "QUILLMERE_BENCH_ORIGIN is not set: run bench/pages_bench.sh\n");
    std::exit(2);
  }
  return value;
}

std::unique_ptr<BenchBasecamp> makeBench() { return std::make_unique<BenchBasecamp>(origin()); }

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wallSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Per-page figures for a benchmark whose every iteration handled `pagesPerIteration` pages.
class PageClock {
 public:
  PageClock() : cpu_(processCpuSeconds()), wall_(wallSeconds()) {}
  void report(benchmark::State& state, double pagesPerIteration) const {
    double pages = static_cast<double>(state.iterations()) * pagesPerIteration;
    state.counters["cpu_us_per_page"] = (processCpuSeconds() - cpu_) * 1e6 / pages;
    state.counters["wall_us_per_page"] = (wallSeconds() - wall_) * 1e6 / pages;
    state.counters["pages"] = pages;
    state.SetItemsProcessed(static_cast<std::int64_t>(pages * kPerPage));
  }

 private:
  double cpu_, wall_;
};

template <class T>
bool fetchAll(BenchBasecamp& bench, const std::string& url, benchmark::State& state) {
  std::vector<T> records;
  Status fetched = getAllAbsolute(*bench.client, Context::background(), url, records, kPages);
  if (!fetched) {
    state.SkipWithError(fetched.error().text.c_str());
    return false;
  }
  if (records.size() != kPages * kPerPage) {
    state.SkipWithError("wrong number of records");
    return false;
  }
  benchmark::DoNotOptimize(records.data());
  return true;
}

template <class T>
void BM_KeepAlive(benchmark::State& state, const char* path) {
  auto bench = makeBench();
  std::string url = bench->origin + path;
  if (!fetchAll<T>(*bench, url, state)) return;  // warm: the connection is open before timing
  PageClock clock;
  for (auto _ : state) {
    if (!fetchAll<T>(*bench, url, state)) return;
  }
  clock.report(state, kPages);
}

void BM_ConnectionClose(benchmark::State& state) {
  auto bench = makeBench();
  std::string url = bench->origin + "/1/projects_close.json";
  if (!fetchAll<Project>(*bench, url, state)) return;
  PageClock clock;
  for (auto _ : state) {
    if (!fetchAll<Project>(*bench, url, state)) return;
  }
  clock.report(state, kPages);
}

void BM_FreshClient(benchmark::State& state) {
  auto bench = makeBench();
  std::string url = bench->origin + "/1/projects.json";
  PageClock clock;
  for (auto _ : state) {
    bench->freshClient();
    if (!fetchAll<Project>(*bench, url, state)) return;
  }
  clock.report(state, kPages);
}

// Page 1 of a collection as bytes.
std::string pageBytes(BenchBasecamp& bench, const std::string& url) {
  std::string body;
  auto sent = bench.http->send(Context::background(), HttpRequest{"GET", url, {}, ""},
                             [&body](const HttpResponseHead&, std::string_view chunk) {
                               body.append(chunk);
                               return true;
                             });
  return sent ? body : std::string();
}

template <class T>
void BM_DecodeOnly(benchmark::State& state, const char* path) {
  auto bench = makeBench();
  std::string body = pageBytes(*bench, bench->origin + path);
  if (body.empty()) {
    state.SkipWithError("no page");
    return;
  }
  PageClock clock;
  for (auto _ : state) {
    JsonStreamParser parser;
    if (!parser.write(body)) return state.SkipWithError("parse");
    auto page = parser.finish();
    if (!page || !page.value().is_array()) return state.SkipWithError("parse");
    std::vector<T> records;
    for (const auto& element : page.value().get_array()) {
      if (!decodeJson(element, records.emplace_back())) return state.SkipWithError("decode");
    }
    benchmark::DoNotOptimize(records.data());
  }
  clock.report(state, 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_ParseOnly(benchmark::State& state, const char* path) {
  auto bench = makeBench();
  std::string body = pageBytes(*bench, bench->origin + path);
  if (body.empty()) return state.SkipWithError("no page");
  PageClock clock;
  for (auto _ : state) {
    JsonStreamParser parser;
    if (!parser.write(body)) return state.SkipWithError("parse");
    auto page = parser.finish();
    if (!page) return state.SkipWithError("parse");
    benchmark::DoNotOptimize(page.value().get_array().size());
  }
  clock.report(state, 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_ParseBoost(benchmark::State& state, const char* path, bool arenaPerPage) {
  auto bench = makeBench();
  std::string body = pageBytes(*bench, bench->origin + path);
  if (body.empty()) return state.SkipWithError("no page");
  std::vector<unsigned char> buffer(4 * body.size());
  PageClock clock;
  for (auto _ : state) {
    boost::json::monotonic_resource arena(buffer.data(), buffer.size());
    boost::json::error_code ec;
    boost::json::value page =
        arenaPerPage ? boost::json::parse(body, ec, &arena) : boost::json::parse(body, ec);
    if (ec) return state.SkipWithError("parse");
    benchmark::DoNotOptimize(page.get_array().size());
  }
  clock.report(state, 1);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_KeepAliveProjects(benchmark::State& state) { BM_KeepAlive<Project>(state, "/1/projects.json"); }
void BM_KeepAliveTodos(benchmark::State& state) { BM_KeepAlive<Todo>(state, "/1/todos.json"); }
void BM_DecodeOnlyProjects(benchmark::State& state) { BM_DecodeOnly<Project>(state, "/1/projects.json"); }
void BM_DecodeOnlyTodos(benchmark::State& state) { BM_DecodeOnly<Todo>(state, "/1/todos.json"); }
void BM_ParseOnlyTodos(benchmark::State& state) { BM_ParseOnly(state, "/1/todos.json"); }
void BM_ParseBoostHeapTodos(benchmark::State& state) { BM_ParseBoost(state, "/1/todos.json", false); }
void BM_ParseArenaTodos(benchmark::State& state) { BM_ParseBoost(state, "/1/todos.json", true); }

BENCHMARK(BM_KeepAliveProjects)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_ConnectionClose)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_FreshClient)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_KeepAliveTodos)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_DecodeOnlyProjects)->MeasureProcessCPUTime();
BENCHMARK(BM_DecodeOnlyTodos)->MeasureProcessCPUTime();
BENCHMARK(BM_ParseOnlyTodos)->MeasureProcessCPUTime();
BENCHMARK(BM_ParseBoostHeapTodos)->MeasureProcessCPUTime();
BENCHMARK(BM_ParseArenaTodos)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
