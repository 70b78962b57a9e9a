// A host fixed string that lives exactly as long as the call it is made for.
#pragma once

#include "host/game_functions.h"

namespace Orlendi {

class HostFixedString {
 public:
  explicit HostFixedString(const char* text) { Game::FixedStringCreate(&handle_, text); }
  ~HostFixedString() {
    if (handle_ != 0) Game::FixedStringRelease(&handle_);
  }
  HostFixedString(const HostFixedString&) = delete;
  HostFixedString& operator=(const HostFixedString&) = delete;

  FixedStringHandle* get() { return &handle_; }

 private:
  FixedStringHandle handle_{0};
};

}  // namespace Orlendi
