# Sourced by the test scripts: without a display, starts a private Xvfb on the first
# free number from $1 to $2 and exports DISPLAY; XVFB_PID holds it for the caller's
# cleanup. Software OpenGL either way, as in CI.
XVFB_PID=""
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":$n"
      sleep 1
      break
    fi
  done
fi
export LIBGL_ALWAYS_SOFTWARE=1
