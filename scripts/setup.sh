#!/usr/bin/env bash
# Installs what building, testing and fuzzing need, from Debian's packages. Idempotent
# and quiet when everything is there already.
set -euo pipefail

# The browser test of orlendi-play's preview page runs Debian's chromium through
# its driver with Debian's python3-selenium. The workbench's page is built with
# Debian's emscripten and its headless player runs under node. wine64-preloader
# (only suggested by wine64) reserves the address ranges Windows programs need
# before the system's loader maps anything: without it a Wine process now and
# then cannot place its shared user data page ("failed to map the shared user
# data") and dies as it starts.
packages=(cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 wine64-preloader googletest
          clang lld libclang-rt-dev chromium chromium-driver python3-selenium emscripten nodejs)
# One query for all of them: a run with everything there costs a few milliseconds.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
  grep -q "^$package install ok installed$" <<<"$installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
