#!/usr/bin/env bash
# Turns an address in Orlendi.dll from a player's crash report into the
# function and source line, with the symbols the package build keeps beside
# the packages (build/mingw/package/Orlendi.dll.debug; the shipped DLL is
# stripped and names that file).
#   bash scripts/crash-address.sh Orlendi.dll+0x1389        # a module and offset, as crash logs write it
#   bash scripts/crash-address.sh 0x1389                    # a fault offset (Windows' event log)
#   bash scripts/crash-address.sh 0x7ff6a1b51389 0x7ff6a1b50000   # an address and where the DLL was loaded
# ORLENDI_SYMBOLS names another Orlendi.dll.debug: it must be the one built with
# the DLL the player runs (orlendi-check names that DLL's version).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
symbols=${ORLENDI_SYMBOLS:-$root/build/mingw/package/Orlendi.dll.debug}
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  sed -n '2,10s/^# \{0,1\}//p' "${BASH_SOURCE[0]}" >&2
  exit 2
fi
if [ ! -f "$symbols" ]; then
  echo "crash-address: no symbols at $symbols (cmake --build --preset mingw --target orlendi_package makes them)" >&2
  exit 1
fi
given=${1#*[Oo]rlendi.dll+}
given=${given#0x}
base=$(x86_64-w64-mingw32-objdump -p "$symbols" | sed -n 's/^ImageBase[[:space:]]*\([0-9a-fA-F]*\)$/\1/p')
if [ $# -eq 2 ]; then
  loaded=${2#0x}
  offset=$(( 0x$given - 0x$loaded ))
else
  offset=$(( 0x$given ))
fi
address=$(printf '0x%x' $(( 0x$base + offset )))
printf 'Orlendi.dll+0x%x (address %s in the image as linked)\n' "$offset" "$address"
x86_64-w64-mingw32-addr2line -f -C -i -p -e "$symbols" "$address"
