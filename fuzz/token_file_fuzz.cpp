// The token file: whatever bytes it holds, loading never harms the process, saving what was
// loaded succeeds, and loading and saving that file again writes the very same bytes (from the
// second save on when the first replaced invalid UTF-8).
// Works in a temporary directory of its own, removed when the fuzzer exits; in memory (/dev/shm)
// where there is one, as every save waits for the disk.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "connection/token_keeper.h"
#include "fuzz_input.h"
#include "platform/json_parse.h"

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
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// The keeper never refreshes here: no request is ever sent.
class NoNetwork : public HttpClient {
 public:
  Result<HttpResponse> send(const Context&, const HttpRequest&, const BodySink&) override {
    return makeError("no network in this fuzzer");
  }
};

// Loads the token file at `path` into a fresh keeper and saves it there again; returns the bytes
// saved.
std::string loadAndSave(const std::string& path) {
  NoNetwork network;
  TokenKeeper keeper(network, Clock::system(), TokenKeeperSettings{path, {}, ""});
  (void)keeper.load();
  Status saved = keeper.replace(keeper.current());
  fuzzCheck(saved.ok(), "what was loaded can be saved", saved.ok() ? "" : saved.error().text);
  return readFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = tokenFile();
  writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::string saved = loadAndSave(path);
  auto document = parseJson(saved);
  fuzzCheck(document.ok() && document.value().is_object() && document.value().get_object().size() == 5,
            "a saved file is one object of five members", saved);
  // An invalid byte is saved as the escape \ufffd, which then loads as a real U+FFFD and is saved
  // as itself: such files are compared from the second save on.
  std::string resaved = loadAndSave(path);
  if (validUTF8(std::string_view(reinterpret_cast<const char*>(data), size))) {
    fuzzCheck(resaved == saved, "a saved file loads as it was saved", saved);
  }
  fuzzCheck(loadAndSave(path) == resaved, "a saved file loads as it was saved the second time", resaved);
  return 0;
}
