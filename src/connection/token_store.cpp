#include "connection/token_store.h"

#include "platform/json_decode.h"

TokenState TokenStore::get() const {
  ReaderLock hold(mu_);
  return tok_;
}

void TokenStore::set(TokenState state) {
  WriterLock hold(mu_);
  tok_ = std::move(state);
}

std::int64_t TokenStore::accountID() const {
  ReaderLock hold(mu_);
  return tok_.AccountID;
}

std::string TokenStore::encode() const {
  ReaderLock hold(mu_);
  return encodeTokenFile(tok_);
}

Status TokenStore::decode(std::string_view text) {
  WriterLock hold(mu_);
  return decodeJsonText(text, tok_);
}

std::string TokenStore::pendingOAuthState() const {
  ReaderLock hold(mu_);
  return oauthState_;
}

void TokenStore::setPendingOAuthState(std::string state) {
  WriterLock hold(mu_);
  oauthState_ = std::move(state);
}
