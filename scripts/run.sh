#!/usr/bin/env bash
# Starts the program; on a machine without a display it runs inside a
# virtual one so that `make run` works on a bare server too.
set -euo pipefail
bin=$1
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$bin"
fi
echo "no display: starting in a virtual X display (xvfb-run)"
# The display's number is xvfb-run's pick; it is said so that the window can
# be looked at (README: "Looking at a program in the virtual display").
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c 'echo "virtual display: $DISPLAY"; exec "$0"' "$bin"
