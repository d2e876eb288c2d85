#include "platform/curl_http_client.h"

#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/curl_transfer.h"
#include "platform/mutex.h"

using curl_internal::HeaderList;
using curl_internal::Transfer;

namespace {

// How long one wait for the network may last before the context is asked again; bounds how late
// a cancelled request stops. curl's own blocking perform waits up to a second.
constexpr int kPollMs = 50;
// Idle transfer handles kept for reuse; more than this were only needed by a burst.
constexpr size_t kMaxIdleHandles = 16;
// Pages of Basecamp records run to hundreds of KiB; reading them in larger pieces than curl's
// 16 KiB default halves the receive calls and callbacks per page.
constexpr long kReceiveBufferSize = 128 * 1024;
// Kept-alive connections per transfer handle (the API origin and the authorization origin).
constexpr long kMaxConnectsPerHandle = 4;

// DNS answers and TLS sessions shared by all handles of one client. Connections are not shared
// here: libcurl documents a connection cache shared by concurrent threads as unsafe, so every
// handle keeps its own and the handle pool below gives the reuse across threads. libcurl takes
// and releases these locks through callbacks, out of sight of the thread-safety analysis.
class Share {
 public:
  Share() : share_(curl_share_init()) {
    if (share_ == nullptr) return;
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Share::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~Share() { curl_share_cleanup(share_); }
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

  CURLSH* get() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Share*>(self)->mutexes_[index(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Share*>(self)->mutexes_[index(data)].unlock();
  }
  static size_t index(curl_lock_data data) {
    return data < CURL_LOCK_DATA_LAST ? static_cast<size_t>(data) : 0;
  }

  CURLSH* share_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

// An easy handle driven by a multi handle of its own: the multi keeps the handle's connections
// alive between requests, and driving it ourselves lets the context be asked every kPollMs.
struct TransferHandle {
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();

  TransferHandle() {
    if (multi != nullptr) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxConnectsPerHandle);
  }
  ~TransferHandle() {
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
  }
  TransferHandle(const TransferHandle&) = delete;
  TransferHandle& operator=(const TransferHandle&) = delete;
};

// Idle handles, most recently used on top, so that consecutive requests meet the connection the
// previous one left open, whichever thread sends them.
class HandlePool {
 public:
  std::unique_ptr<TransferHandle> take() EXCLUDES(mu_) {
    {
      MutexLock hold(mu_);
      if (!idle_.empty()) {
        auto handle = std::move(idle_.back());
        idle_.pop_back();
        return handle;
      }
    }
    auto handle = std::make_unique<TransferHandle>();
    if (handle->easy == nullptr || handle->multi == nullptr) return nullptr;
    return handle;
  }

  // A handle beyond the idle limit is closed, outside the lock.
  void give(std::unique_ptr<TransferHandle> handle) EXCLUDES(mu_) {
    {
      MutexLock hold(mu_);
      if (idle_.size() < kMaxIdleHandles) idle_.push_back(std::move(handle));
    }
    handle.reset();
  }

 private:
  Mutex mu_;
  std::vector<std::unique_ptr<TransferHandle>> idle_ GUARDED_BY(mu_);
};

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  Result<HttpResponse> send(const Context& context, const HttpRequest& request,
                            const BodySink& sink) override;

 private:
  CURLcode configure(CURL* easy, const HttpRequest& request, const HeaderList& headers,
                     Transfer& transfer) const;
  std::string timeoutText() const;
  std::optional<std::string> cause(const Transfer& transfer, CURLcode code) const;

  std::chrono::milliseconds timeout_;
  Share share_;  // outlives the handles, which use it
  HandlePool pool_;
};

Error requestError(const HttpRequest& request, std::string_view cause) {
  return makeError(request.method + " " + request.url + ": " + std::string(cause));
}

// Option by option, stopping at the first that fails.
class Options {
 public:
  explicit Options(CURL* easy) : easy_(easy) {}
  template <class T>
  Options& set(CURLoption option, T value) {
    if (code_ == CURLE_OK) code_ = curl_easy_setopt(easy_, option, value);
    return *this;
  }
  // An option the transfer works without: one that cannot be set is left at curl's default.
  template <class T>
  Options& prefer(CURLoption option, T value) {
    if (code_ == CURLE_OK) (void)curl_easy_setopt(easy_, option, value);
    return *this;
  }
  CURLcode code() const { return code_; }

 private:
  CURL* easy_;
  CURLcode code_ = CURLE_OK;
};

void setMethod(Options& options, const HttpRequest& request) {
  if (request.method == "GET") {
    options.set(CURLOPT_HTTPGET, 1L);
    return;
  }
  if (request.method == "HEAD") {
    options.set(CURLOPT_NOBODY, 1L);
    return;
  }
  if (request.method != "POST") options.set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "POST" || !request.body.empty()) {
    options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()))
        .set(CURLOPT_POSTFIELDS, request.body.data());
  }
}

CURLcode CurlHttpClient::configure(CURL* easy, const HttpRequest& request,
                                   const HeaderList& headers, Transfer& transfer) const {
  curl_easy_reset(easy);  // keeps the handle's connections, forgets the last request
  Options options(easy);
  options.set(CURLOPT_SHARE, share_.get())
      .set(CURLOPT_ERRORBUFFER, transfer.errorBuffer)
      .set(CURLOPT_URL, request.url.c_str())
      .set(CURLOPT_PROTOCOLS_STR, "http,https")
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()))
      .prefer(CURLOPT_BUFFERSIZE, kReceiveBufferSize)
      .set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L)
      .set(CURLOPT_HEADERFUNCTION, &Transfer::onHeader)
      .set(CURLOPT_HEADERDATA, &transfer)
      .set(CURLOPT_WRITEFUNCTION, &Transfer::onBody)
      .set(CURLOPT_WRITEDATA, &transfer)
      .set(CURLOPT_HTTPHEADER, headers.get());
  bool ownAgent = false;
  for (const HttpHeader& h : request.headers) ownAgent |= equalsIgnoringCase(h.name, "User-Agent");
  if (!ownAgent) options.set(CURLOPT_USERAGENT, kDefaultUserAgent);
  setMethod(options, request);
  return options.code();
}

CURLcode finishedCode(CURLM* multi) {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) return message->data.result;
  }
  return CURLE_OK;
}

// Keeps a multi handle's failure as the transfer's error text.
CURLcode multiFailure(CURLMcode code, Transfer& transfer) {
  std::snprintf(transfer.errorBuffer, sizeof transfer.errorBuffer, "%s",
                curl_multi_strerror(code));
  return CURLE_FAILED_INIT;
}

// Runs the transfer to its end, asking the context between waits for the network. A cancelled
// transfer is removed unfinished, which closes its connection.
CURLcode run(TransferHandle& handle, const Context& context, Transfer& transfer) {
  if (CURLMcode added = curl_multi_add_handle(handle.multi, handle.easy); added != CURLM_OK) {
    return multiFailure(added, transfer);
  }
  CURLcode code = CURLE_OK;
  for (;;) {
    int running = 0;
    if (CURLMcode m = curl_multi_perform(handle.multi, &running); m != CURLM_OK) {
      code = multiFailure(m, transfer);
      break;
    }
    if (running == 0) {
      code = finishedCode(handle.multi);
      break;
    }
    if (context.cancelled()) {
      transfer.cancelled = true;
      break;
    }
    if (CURLMcode m = curl_multi_poll(handle.multi, nullptr, 0, kPollMs, nullptr); m != CURLM_OK) {
      code = multiFailure(m, transfer);
      break;
    }
  }
  curl_multi_remove_handle(handle.multi, handle.easy);
  return code;
}

std::string CurlHttpClient::timeoutText() const {
  auto ms = timeout_.count();
  if (ms % 1000 == 0) return "timed out after " + std::to_string(ms / 1000) + " s";
  return "timed out after " + std::to_string(ms) + " ms";
}

// Why the transfer failed; nothing when it ended well or the sink stopped it.
std::optional<std::string> CurlHttpClient::cause(const Transfer& transfer, CURLcode code) const {
  if (transfer.cancelled) return "request cancelled";
  if (!transfer.sinkFailure.empty()) return transfer.sinkFailure;
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.sinkStopped)) return {};
  if (code == CURLE_OPERATION_TIMEDOUT && timeout_.count() > 0) return timeoutText();
  if (transfer.errorBuffer[0] != '\0') return std::string(transfer.errorBuffer);
  return std::string(curl_easy_strerror(code));
}

Result<HttpResponse> CurlHttpClient::send(const Context& context, const HttpRequest& request,
                                          const BodySink& sink) {
  if (share_.get() == nullptr) return requestError(request, "libcurl could not be set up");
  if (std::string problem = curl_internal::requestProblem(request); !problem.empty()) {
    return requestError(request, problem);
  }
  if (context.cancelled()) return requestError(request, "request cancelled");
  HeaderList headers;
  if (!curl_internal::buildHeaders(request, headers)) return requestError(request, "out of memory");
  std::unique_ptr<TransferHandle> handle = pool_.take();
  if (handle == nullptr) return requestError(request, "cannot create a transfer handle");

  Transfer transfer(sink);
  CURLcode code = configure(handle->easy, request, headers, transfer);
  if (code == CURLE_OK) code = run(*handle, context, transfer);
  // A handle whose set-up or transfer failed may refuse options later (curl keeps some state of a
  // transfer that ended early), so only a handle that finished cleanly serves another request.
  if (code == CURLE_OK && !transfer.cancelled) pool_.give(std::move(handle));

  std::optional<std::string> why = cause(transfer, code);
  if (why && !transfer.headComplete) return requestError(request, *why);
  HttpResponse response{std::move(transfer.head), std::nullopt};
  if (why) response.bodyError = requestError(request, *why);
  return response;
}

}  // namespace

std::unique_ptr<HttpClient> makeCurlHttpClient(std::chrono::milliseconds timeout) {
  // libcurl's global set-up, once for the process; it must run before other threads use libcurl,
  // which the first client's creation at start-up ensures.
  static const CURLcode ready = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)ready;
  return std::make_unique<CurlHttpClient>(timeout);
}
