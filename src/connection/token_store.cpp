/*
 * Guards the shared token state and its refusal: reads take the lock shared and changes take it
 * exclusively, each for one copy or assignment only. A set clears any refusal, while markExpired
 * records one only if both tokens still match the refused copy.
 */
#include "connection/token_store.h"

#include "platform/json_decode.h"

TokenState TokenStore::get() const {
  ReaderLock hold(mu_);
  return tok_;
}

void TokenStore::set(TokenState state) {
  WriterLock hold(mu_);
  tok_ = std::move(state);
  refusal_.reset();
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
  // Unlike set, decoding leaves any recorded refusal in place.
  return decodeJsonText(text, tok_);
}

void TokenStore::markExpired(const TokenState& refused, std::string answer) {
  WriterLock hold(mu_);
  if (tok_.AccessToken != refused.AccessToken || tok_.RefreshToken != refused.RefreshToken) return;
  refusal_ = std::move(answer);
}

std::optional<std::string> TokenStore::expiry() const {
  ReaderLock hold(mu_);
  return refusal_;
}
