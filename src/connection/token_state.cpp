#include "connection/token_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "platform/json_write.h"
#include "platform/log.h"

namespace {

Error systemError(std::string_view what, const std::string& path) {
  return makeError(fmt::format("{} {}: {}", what, path, std::strerror(errno)));
}

// Creates every missing directory of `dir` with mode 0700 (less the creation mask).
Status makeDirectories(const std::filesystem::path& dir) {
  if (dir.empty()) return {};
  std::filesystem::path partial;
  for (const auto& piece : dir) {
    partial /= piece;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return systemError("mkdir", partial);
  }
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) return systemError("stat", dir);
  if (!S_ISDIR(info.st_mode)) return makeError(fmt::format("mkdir {}: not a directory", dir.string()));
  return {};
}

Status writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("write", path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// The name of the temporary files of `path`'s saves: hidden, beside it, the last six characters
// made unique by mkostemp.
std::string temporaryPattern(const std::filesystem::path& path) {
  std::string hidden = ".";
  hidden += path.filename().string();
  hidden += ".XXXXXX";
  return (path.parent_path() / hidden).string();
}

// Removes the temporary files that saves cut short by a crash left beside `path`: regular files of
// this user only, never what a link points to.
void removeLeftoverTemporaries(const std::filesystem::path& path) {
  std::string prefix = std::filesystem::path(temporaryPattern(path)).filename().string();
  prefix.resize(prefix.size() - 6);
  std::error_code error;
  std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    struct stat info {};
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
      ::unlink(entry.path().c_str());
    }
  }
}

// Writes `bytes` to a new file of a unique name beside `path` and flushes it to disk, so that the
// rename never exposes a torn file. The file is created exclusively (never through a file or a
// link that is already there) and gets mode 0600 on its descriptor, whatever the creation mask.
// Returns the file's name; on failure nothing is left behind.
Result<std::string> writeTemporary(const std::filesystem::path& path, std::string_view bytes) {
  std::string name = temporaryPattern(path);
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return systemError("create a temporary file beside", path.string());
  Status written;
  if (::fchmod(fd, 0600) != 0) written = systemError("fchmod", name);
  if (written.ok()) written = writeAll(fd, bytes, name);
  if (written.ok() && ::fsync(fd) != 0) written = systemError("fsync", name);
  if (::close(fd) != 0 && written.ok()) written = systemError("close", name);
  if (written.ok()) return name;
  ::unlink(name.c_str());
  return written.error();
}

Result<std::string> readWhole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return systemError("open", path);
  std::string contents;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Result<std::string> outcome = n < 0 ? Result<std::string>(systemError("read", path)) : std::move(contents);
      ::close(fd);
      return outcome;
    }
    contents.append(buffer, static_cast<std::size_t>(n));
  }
}

void syncDirectory(const std::filesystem::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string encodeTokenFile(const TokenState& state) {
  std::string out = "{\n  \"access_token\": ";
  appendJsonString(out, state.AccessToken);
  out += ",\n  \"refresh_token\": ";
  appendJsonString(out, state.RefreshToken);
  out += fmt::format(",\n  \"expires_at\": {},\n  \"account_id\": {},\n  \"account_name\": ",
                     state.ExpiresAt, state.AccountID);
  appendJsonString(out, state.AccountName);
  out += "\n}";
  return out;
}

Status writeTokenFile(const std::string& path, std::string_view bytes) {
  std::filesystem::path file(path);
  std::filesystem::path dir = file.parent_path();
  if (Status made = makeDirectories(dir); !made) return made;
  auto temporary = writeTemporary(file, bytes);
  if (!temporary) return temporary.error();
  if (::rename(temporary.value().c_str(), path.c_str()) != 0) {
    Error renameError = systemError("rename", temporary.value());
    ::unlink(temporary.value().c_str());
    return renameError;
  }
  syncDirectory(dir);
  return {};
}

Result<std::string> readTokenFile(const std::string& path) {
  removeLeftoverTemporaries(path);
  return readWhole(path);
}

void reportTokenLoad(const std::string& path, const Status& loaded) {
  if (loaded.ok()) return;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return;  // not connected yet
  logf("The token file {} could not be read ({}); connect Basecamp again at /oauth/start if it stays so", path,
       loaded.error().text);
}
