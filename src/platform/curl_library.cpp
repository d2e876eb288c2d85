/*
 * Loads libcurl.so.4 at run time with dlopen, fills the file's single CurlLibrary table by looking
 * up each function with dlsym, then runs curl_global_init. loadCurl runs load once through a
 * function-local static, so every caller on any thread gets the same success or the same error.
 * curl() goes through loadCurl too, then hands back the table.
 */
#include "platform/curl_library.h"

#include <dlfcn.h>

#include <string>

namespace {

CurlLibrary library;

template <class Function>
bool bind(void* handle, const char* name, Function& target) {
  // dlsym returns a void*, which is cast to the exact pointer type of the CurlLibrary field,
  // deduced from `target`.
  target = reinterpret_cast<Function>(::dlsym(handle, name));
  return target != nullptr;
}

Result<const CurlLibrary*> load() {
  void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return makeError(std::string("cannot load libcurl: ") + ::dlerror());
  CurlLibrary& l = library;
  // The && chain stops at the first name that dlsym cannot find, so later fields are not looked
  // up, and the error text does not say which name was missing.
  bool bound = bind(handle, "curl_global_init", l.global_init) && bind(handle, "curl_easy_init", l.easy_init) &&
               bind(handle, "curl_easy_cleanup", l.easy_cleanup) && bind(handle, "curl_easy_reset", l.easy_reset) &&
               bind(handle, "curl_easy_setopt", l.easy_setopt) &&
               bind(handle, "curl_easy_strerror", l.easy_strerror) && bind(handle, "curl_multi_init", l.multi_init) &&
               bind(handle, "curl_multi_cleanup", l.multi_cleanup) &&
               bind(handle, "curl_multi_setopt", l.multi_setopt) &&
               bind(handle, "curl_multi_add_handle", l.multi_add_handle) &&
               bind(handle, "curl_multi_remove_handle", l.multi_remove_handle) &&
               bind(handle, "curl_multi_perform", l.multi_perform) && bind(handle, "curl_multi_poll", l.multi_poll) &&
               bind(handle, "curl_multi_info_read", l.multi_info_read) &&
               bind(handle, "curl_multi_strerror", l.multi_strerror) && bind(handle, "curl_share_init", l.share_init) &&
               bind(handle, "curl_share_cleanup", l.share_cleanup) &&
               bind(handle, "curl_share_setopt", l.share_setopt) &&
               bind(handle, "curl_slist_append", l.slist_append) &&
               bind(handle, "curl_slist_free_all", l.slist_free_all);
  if (!bound) return makeError("cannot load libcurl: a function is missing");
  // Global set-up runs only after every pointer is bound, because its error message needs
  // easy_strerror.
  if (CURLcode code = l.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return makeError(std::string("cannot set up libcurl: ") + l.easy_strerror(code));
  }
  return &library;
}

}  // namespace

Result<const CurlLibrary*> loadCurl() {
  // A function-local static is initialised once even with concurrent callers, and a failure is
  // cached as well, so a later call does not retry dlopen.
  static const Result<const CurlLibrary*> loaded = load();
  return loaded;
}

const CurlLibrary& curl() {
  (void)loadCurl();
  return library;
}
