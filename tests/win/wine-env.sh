#!/usr/bin/env bash
# Runs Windows programs under Wine on a private Xvfb display with a prefix of their own.
#   wine-env.sh DIR setup [EXE ARG..]  make the prefix (once), start Xvfb and a persistent
#                                  wineserver, and run EXE once (a program that opens a window)
#   wine-env.sh DIR run EXE ARG..  run one program there (its output goes to stdout)
#   wine-env.sh DIR cleanup        stop the wineserver and Xvfb
# DIR holds the prefix and the display number, so several build trees never share a desktop.
set -u
dir=$(mkdir -p "$1" && cd "$1" && pwd); shift
cmd=$1; shift

export WINEPREFIX="$dir/prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
# The locale Wine starts the program in (LC_ALL works without the Linux locale installed).
ov_locale=${OV_TEST_LC_ALL:-en_US.UTF-8}

display_file="$dir/display"

start_display() {
  if [ -f "$display_file" ] && kill -0 "$(cat "$dir/xvfb.pid" 2>/dev/null)" 2>/dev/null; then return; fi
  exec 3> "$dir/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
  echo $! > "$dir/xvfb.pid"
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$dir/displayfd" ] && break
    sleep 0.1
  done
  echo ":$(head -n1 "$dir/displayfd")" > "$display_file"
}

# Daemons must not keep the caller's pipes open (CTest waits for them to close).
close_inherited_fds() {
  local fd
  for fd in /proc/$$/fd/*; do
    fd=${fd##*/}
    [ "$fd" -gt 2 ] 2>/dev/null && [ "$fd" -ne 255 ] && eval "exec $fd>&-" 2>/dev/null
  done
}

case "$cmd" in
  setup)
    close_inherited_fds
    start_display
    export DISPLAY=$(cat "$display_file")
    if [ ! -f "$WINEPREFIX/.ov-ready" ]; then
      rm -rf "$WINEPREFIX"
      wineboot -i >"$dir/wineboot.log" 2>&1 </dev/null
      wineserver -w
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$dir/wineboot.log" 2>&1
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >>"$dir/wineboot.log" 2>&1
      wineserver -w
      touch "$WINEPREFIX/.ov-ready"
    fi
    wineserver -p >/dev/null 2>&1 </dev/null
    # Start Wine's own services (services.exe, rpcss.exe, the desktop's explorer.exe) now,
    # detached from the caller: a test program that started them would hand them its output
    # pipe, and CTest would wait for that pipe until its time-out. The desktop starts with the
    # first window, hence the optional program.
    DISPLAY=$(cat "$display_file") wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
    if [ $# -gt 0 ]; then
      DISPLAY=$(cat "$display_file") wine "$@" >/dev/null 2>&1 </dev/null || true
    fi
    ;;
  run)
    [ -f "$display_file" ] || "$0" "$dir" setup
    export DISPLAY=$(cat "$display_file")
    exec env LC_ALL="$ov_locale" wine "$@"
    ;;
  cleanup)
    wineserver -k 2>/dev/null || true
    [ -f "$dir/xvfb.pid" ] && kill "$(cat "$dir/xvfb.pid")" 2>/dev/null
    rm -f "$display_file" "$dir/xvfb.pid" "$dir/displayfd"
    ;;
  *) echo "usage: wine-env.sh DIR setup|run|cleanup" >&2; exit 2 ;;
esac
