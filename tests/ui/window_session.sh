# Sourced by the tests that drive the program in a real X window: runs the
# caller again under Xvfb, starts a window manager and the program, and
# finds its window. Sets work (a folder removed at exit), app, window, and
# the helpers fail and click.
#   . window_session.sh HENSAI [ARGUMENT ...]   (the caller's own arguments)

if [ -z "${DISPLAY_READY:-}" ]; then
  exec env DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work=$(mktemp -d)
export LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$work
cleanup() {
  kill "${app:-}" "${wm:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  import -window root "$work/failure.png" 2>/dev/null && cp "$work/failure.png" "/tmp/$(basename "$0" .sh)-failure.png"
  exit 1
}

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

"$1" &
app=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name 'ローン計算' | head -1) || fail "window not found"
xdotool windowactivate --sync "$window" 2>/dev/null || true

# Clicks at a point of the window's client area.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.5; }
