#!/usr/bin/env bash
# Opens the shell in a virtual X display on a page served locally, checks that the window shows
# it, closes the window and checks the exit code. Skips (77) only when xvfb-run is missing.
#   window_test.sh <shell> <probe> <port> <screenshot.ppm>
set -euo pipefail
shell=$1 probe=$2 port=$3 screenshot=$4
source "$(dirname "$0")/own_home.sh"

if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed; skipping the window test"
  exit 77
fi

page=$(mktemp -d)
cat >"$page/index.html" <<'HTML'
<!doctype html>
<html><body style="margin:0;background:#c81e3c;height:100vh">
<h1 style="color:#fff;font:32px sans-serif;margin:0;padding:24px">Veltrano window test</h1>
</body></html>
HTML
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$page" >"$page/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$page"' EXIT

for _ in $(seq 100); do
  if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', int(sys.argv[1])), 1)" "$port" 2>/dev/null; then
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "the local page server did not start:"; cat "$page/server.log"; exit 1
  fi
  sleep 0.1
done

with_own_home xvfb-run -a -s "-screen 0 1600x1000x24" "$probe" "$shell" Veltrano 1280 800 c81e3c "$screenshot"
