# Sourced by the scripts that run Windows programs. A private Wine prefix in the
# build tree, served by one persistent wineserver for the whole run: without it
# every program start waits for Wine's service processes, which also hold on
# to the pipes of whoever started them.
#   wine_session_start PREFIX [SECONDS]
# With SECONDS the server stays that long after its last program ends, so that
# the next run finds it (it ends by itself); without, until wine_session_stop.
wine_session_start() {
  export WINEPREFIX="$1" WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  # The tests' game folders (each with a copy of the DLL) stay in the prefix's
  # temporary folder: a process cannot delete the DLL it has loaded. Those of
  # earlier runs go here, or runs fill the disk; an hour old, so that a run
  # under way in this prefix keeps its own.
  find "$WINEPREFIX"/drive_c/users/*/Temp -maxdepth 1 -name 'orlendi*' -mmin +60 \
    -exec rm -rf {} + 2>/dev/null || true
  # Fails when a server for this prefix runs already, which serves as well:
  # its Wine services run too, started by the session that started it.
  local started=false
  wineserver "-p${2:-}" </dev/null >/dev/null 2>&1 && started=true
  # A prefix set up by this Wine needs no set-up again (its settings below are
  # kept in it), only its services started, with no pipe of ours to hold.
  local ready="$WINEPREFIX/.orlendi-ready" version
  version=$(wine --version 2>/dev/null || true)
  if [ -f "$ready" ] && [ "$(cat "$ready")" = "$version" ]; then
    if $started; then wine wineboot </dev/null >/dev/null 2>&1 || true; fi
    return 0
  fi
  wine wineboot -i </dev/null >/dev/null 2>&1 || true
  # No debugger on a crash. "Auto" 1: the system's crash handler asks nobody
  # (with 0 it shows a "Do you wish to debug it?" box, which on a desktop waits
  # for an answer until the test's timeout); an empty "Debugger" cannot start,
  # so the crashing process ends with the exception's code. Both views, for
  # 64- and 32-bit programs. The test executables also end on a crash by
  # themselves (tests/crash_exit.cpp); this covers the tools they run.
  local key
  for key in 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
             'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug'; do
    wine reg add "$key" /v Debugger /d '' /f </dev/null >/dev/null 2>&1
    wine reg add "$key" /v Auto /d 1 /f </dev/null >/dev/null 2>&1
  done
  printf '%s' "$version" > "$ready"
}

wine_session_stop() {
  wineserver -k >/dev/null 2>&1 || true
}
