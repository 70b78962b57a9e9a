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
  # No debugger on a crash: a crashing test ends at once with a failure code.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f \
    </dev/null >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 0 /f \
    </dev/null >/dev/null 2>&1
}

wine_session_stop() {
  wineserver -k >/dev/null 2>&1 || true
}
