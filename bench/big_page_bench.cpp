// Peak resident memory of decoding one page of just under 20 MiB into records through
// getAllAbsolute: a plain program (no Google Benchmark loop), since a peak is measured once, in a
// fresh process. Run it through bench/pages_bench.sh, which starts bench/fake_pages.py and passes
// QUILLMERE_BENCH_ORIGIN and BIG_PAGE_BYTES.
//
// After a warm-up fetch (libcurl, TLS library and allocator initialised), it resets the kernel's
// high-water mark (writing 5 to /proc/self/clear_refs), fetches /1/big.json into a
// std::vector<Todo>, and prints VmRSS and VmHWM before and after. The peak growth is
// VmHWM(after) - VmRSS(before). Target: under 3 times the page size.
//
// To show where the peak comes from, the page's bytes are first fetched into memory once and three
// forked children (forked while the heap is still small, so that none reuses resident free memory)
// each measure their own peak growth over the same bytes: our parser's document, that document
// plus the decoded records (what getAllAbsolute holds at its peak, without libcurl), and, for
// contrast, Boost's parser into a monotonic arena.

#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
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

long statusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

bool resetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out.flush());
}

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

// Runs `work` in a forked child and returns the child's peak growth in bytes (-1 on failure).
template <class Work>
double childPeakGrowth(Work work) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    resetPeak();
    long before = statusKiB("VmRSS");
    bool ok = work();
    double growth = ok ? static_cast<double>(statusKiB("VmHWM") - before) * 1024.0 : -1;
    (void)!::write(fds[1], &growth, sizeof growth);
    ::_exit(0);
  }
  ::close(fds[1]);
  double growth = -1;
  if (::read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return growth;
}

bool parseOurs(const std::string& body, bool decode) {
  JsonStreamParser parser;
  for (std::size_t at = 0; at < body.size(); at += 16384) {
    if (!parser.write(std::string_view(body).substr(at, 16384))) return false;
  }
  auto page = parser.finish();
  if (!page || !page.value().is_array()) return false;
  if (decode) {
    std::vector<Todo> todos;
    for (const auto& element : page.value().get_array()) {
      if (!decodeJson(element, todos.emplace_back())) return false;
    }
  }
  return true;
}

bool parseArena(const std::string& body) {
  boost::json::monotonic_resource arena;
  boost::json::error_code ec;
  boost::json::value page = boost::json::parse(body, ec, &arena);
  return !ec && page.is_array();
}

}  // namespace

int main() {
  const char* origin = std::getenv("QUILLMERE_BENCH_ORIGIN");
  const char* pageBytesText = std::getenv("BIG_PAGE_BYTES");
  if (origin == nullptr || pageBytesText == nullptr) {
    std::fprintf(stderr, "QUILLMERE_BENCH_ORIGIN and BIG_PAGE_BYTES must be set: run bench/pages_bench.sh\n");
    return 2;
  }
  double pageBytes = std::strtod(pageBytesText, nullptr);

  BenchBasecamp bench(origin);
  {
    std::vector<Project> warm;
    std::string first = std::string(origin) + "/1/projects.json";
    if (Status s = getAllAbsolute(*bench.client, Context::background(), first, warm, 1); !s) {
      std::fprintf(stderr, "warm-up fetch failed: %s\n", s.error().text.c_str());
      return 1;
    }
  }

  std::string body;
  body.reserve(static_cast<std::size_t>(pageBytes) + 1);  // one allocation, kept to the end
  auto sent = bench.http->send(Context::background(), HttpRequest{"GET", std::string(origin) + "/1/big.json", {}, ""},
                             [&body](const HttpResponseHead&, std::string_view chunk) {
                               body.append(chunk);
                               return true;
                             });
  if (!sent || body.empty()) {
    std::fprintf(stderr, "could not read the page's bytes\n");
    return 1;
  }
  struct Case {
    const char* name;
    double growth;
  } cases[] = {
      {"our parser: the document", childPeakGrowth([&] { return parseOurs(body, false); })},
      {"our parser: document + decoded records", childPeakGrowth([&] { return parseOurs(body, true); })},
      {"Boost's parser into a monotonic arena", childPeakGrowth([&] { return parseArena(body); })},
  };

  long rssBefore = statusKiB("VmRSS");
  long hwmBefore = statusKiB("VmHWM");
  bool reset = resetPeak();
  long hwmReset = statusKiB("VmHWM");
  double cpu = cpuSeconds();

  std::vector<Todo> todos;
  Status fetched = getAllAbsolute(*bench.client, Context::background(), std::string(origin) + "/1/big.json", todos, 1);
  cpu = cpuSeconds() - cpu;
  if (!fetched) {
    std::fprintf(stderr, "fetch failed: %s\n", fetched.error().text.c_str());
    return 1;
  }
  long rssHeld = statusKiB("VmRSS");
  long hwmAfter = statusKiB("VmHWM");
  std::size_t count = todos.size();
  std::vector<Todo>().swap(todos);
  long rssReleased = statusKiB("VmRSS");

  double growth = static_cast<double>(hwmAfter - rssBefore) * 1024.0;
  double held = static_cast<double>(rssHeld - rssBefore) * 1024.0;
  std::printf("page: %.0f bytes (%.2f MiB), %zu to-dos decoded\n", pageBytes, mib(pageBytes), count);
  std::printf("VmRSS before            %8ld KiB   (VmHWM %ld KiB; reset of the peak %s -> %ld KiB)\n",
              rssBefore, hwmBefore, reset ? "done" : "FAILED", hwmReset);
  std::printf("VmHWM after the fetch   %8ld KiB\n", hwmAfter);
  std::printf("VmRSS with records held %8ld KiB\n", rssHeld);
  std::printf("VmRSS records released  %8ld KiB\n", rssReleased);
  std::printf("peak growth %.1f MiB = %.2fx the page (target < 3x): %s\n", mib(growth), growth / pageBytes,
              growth / pageBytes < 3.0 ? "PASS" : "FAIL");
  std::printf("records held %.1f MiB = %.2fx the page\n", mib(held), held / pageBytes);
  std::printf("CPU time of the fetch %.1f ms (%.2f ms per MiB)\n", cpu * 1e3, cpu * 1e3 / mib(pageBytes));
  std::printf("where the peak comes from (peak growth of a forked child over the same bytes in memory):\n");
  for (const auto& c : cases) {
    std::printf("  %-40s %6.1f MiB = %.2fx the page\n", c.name, mib(c.growth), c.growth / pageBytes);
  }
  return 0;
}
