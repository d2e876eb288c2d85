#include "connection/token_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "connection/app.h"
#include "platform/json_write.h"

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

// Writes the temporary file and flushes it to disk, so that the rename never exposes a torn file.
Status writeTemporary(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return systemError("open", path);
  Status written = writeAll(fd, bytes, path);
  if (written.ok() && ::fsync(fd) != 0) written = systemError("fsync", path);
  if (::close(fd) != 0 && written.ok()) written = systemError("close", path);
  return written;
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

std::int64_t accountID(const App& app) { return app.tokens.accountID(); }

void setToken(App& app, std::string accessToken, std::string refreshToken, std::int64_t expiresAt,
              std::int64_t accountID, std::string accountName) {
  app.tokens.set(TokenState{std::move(accessToken), std::move(refreshToken), expiresAt, accountID,
                            std::move(accountName)});
  (void)saveToken(app);
}

Status saveToken(App& app) {
  MutexLock oneSaveAtATime(app.saveMu);
  std::string bytes = app.tokens.encode();
  std::filesystem::path path(app.cfg.TokenFile);
  std::filesystem::path dir = path.parent_path();
  if (Status made = makeDirectories(dir); !made) return made;
  std::string temporary = app.cfg.TokenFile + ".tmp";
  if (Status written = writeTemporary(temporary, bytes); !written) return written;
  if (::rename(temporary.c_str(), app.cfg.TokenFile.c_str()) != 0) return systemError("rename", temporary);
  syncDirectory(dir);
  return {};
}

Status loadToken(App& app) {
  std::ifstream file(app.cfg.TokenFile, std::ios::binary);
  if (!file) return makeError(fmt::format("open {}: {}", app.cfg.TokenFile, std::strerror(errno)));
  std::stringstream contents;
  contents << file.rdbuf();
  if (file.bad()) return makeError(fmt::format("read {}: failed", app.cfg.TokenFile));
  return app.tokens.decode(contents.str());
}
