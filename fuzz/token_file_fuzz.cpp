// The token file: whatever bytes it holds, loading never harms the process, saving what was
// loaded succeeds and writes the file's canonical form, and loading that gives the same state.
// Works in a temporary directory of its own, removed when the fuzzer exits; in memory (/dev/shm)
// where there is one, as every save waits for the disk.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "connection/app.h"
#include "connection/token_state.h"
#include "fuzz_input.h"

namespace {

const std::string& tokenFile() {
  static const std::string path = [] {
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    pattern += "/quillmere-fuzz-token.XXXXXX";
    char* dir = ::mkdtemp(pattern.data());
    if (dir == nullptr) fuzzFailure("a temporary directory");
    static std::string removed = dir;
    std::atexit([] { std::filesystem::remove_all(removed); });
    return std::string(dir) + "/data/token.json";
  }();
  return path;
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = tokenFile();
  writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

  App first;
  first.cfg.TokenFile = path;
  (void)loadToken(first);
  std::string expected = encodeTokenFile(first.tok);
  Status saved = saveToken(first);
  fuzzCheck(saved.ok(), "what was loaded can be saved", saved.ok() ? "" : saved.error().text);
  fuzzCheck(readFile(path) == expected, "the file holds the saved state", expected);

  App second;
  second.cfg.TokenFile = path;
  Status loaded = loadToken(second);
  fuzzCheck(loaded.ok(), "a saved file loads", loaded.ok() ? "" : loaded.error().text);
  fuzzCheck(encodeTokenFile(second.tok) == expected, "a saved state loads as it was", expected);
  return 0;
}
