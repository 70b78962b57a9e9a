# Sourced by the scripts that run Windows programs. A private Wine prefix in the
# build tree, served by one persistent wineserver for the whole run: without it
# every program start waits for Wine's service processes, which also hold on
# to the pipes of whoever started them.
wine_session_start() {
  export WINEPREFIX="$1" WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  # Fails when a server for this prefix runs already, which serves as well.
  wineserver -p </dev/null >/dev/null 2>&1 || true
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
}

wine_session_stop() {
  wineserver -k >/dev/null 2>&1 || true
}
