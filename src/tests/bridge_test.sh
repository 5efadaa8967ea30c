#!/usr/bin/env bash
# Opens the shell in a virtual X display twice: on a page of its own embedded files that calls
# the host through the bridge, and on a page of a local server (a remote origin) that does the
# same. Each page posts what it saw to the server; every check must hold. Skips (77) only when
# xvfb-run is missing.
#   bridge_test.sh <bridge shell> <remote shell> <probe> <port> <pages folder> <work folder>
set -euo pipefail
bridge_shell=$1 remote_shell=$2 probe=$3 port=$4 pages=$5 work=$6
done_colour=1e8c50
source "$(dirname "$0")/own_home.sh"

if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed; skipping the bridge test"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/reports"
python3 "$(dirname "$0")/bridge_server.py" "$port" "$pages" "$work/reports" >"$work/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT

for _ in $(seq 100); do
  if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', int(sys.argv[1])), 1)" "$port" 2>/dev/null; then
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "the test server did not start:"; cat "$work/server.log"; exit 1
  fi
  sleep 0.1
done

# The probe waits for the page to paint the done colour, which it does after posting its report,
# and checks that the window is still there with its own title and size. Each shell starts in a
# home of its own, so neither finds the other's (or an earlier test's) cached pages.
failed=0
for run in local:"$bridge_shell" remote:"$remote_shell"; do
  name=${run%%:*} shell=${run#*:}
  echo "== $name page"
  if ! with_own_home xvfb-run -a -s "-screen 0 1600x1000x24" "$probe" "$shell" Veltrano 1280 800 "$done_colour" \
    "$work/$name.ppm"; then
    failed=1
  fi
  if ! python3 - "$work/reports/$name.json" <<'PY'; then
import json, sys
try:
    results = json.load(open(sys.argv[1]))
except OSError:
    print("the page sent no report")
    sys.exit(1)
for result in results:
    print(("ok    " if result["ok"] else "FAIL  ") + result["name"] + ": " + result["detail"])
sys.exit(0 if results and all(result["ok"] for result in results) else 1)
PY
    failed=1
  fi
done
exit "$failed"
