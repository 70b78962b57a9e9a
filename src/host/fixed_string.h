// A host fixed string that lives exactly as long as the call it is made for.
#pragma once

#include "host/host_module.h"

namespace Orlendi {

class HostFixedString {
 public:
  explicit HostFixedString(const char* text) { hostFixedStringCreate(&handle_, text, 0); }
  ~HostFixedString() {
    if (handle_ != 0) hostFixedStringRelease(&handle_);
  }
  HostFixedString(const HostFixedString&) = delete;
  HostFixedString& operator=(const HostFixedString&) = delete;

  FixedStringHandle* get() { return &handle_; }

 private:
  FixedStringHandle handle_{0};
};

}  // namespace Orlendi
