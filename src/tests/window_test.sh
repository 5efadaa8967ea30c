#!/usr/bin/env bash
# Opens the shell in a virtual X display on a page served locally, checks that the window shows
# it, closes the window and checks the exit code. With "https" the page is served over TLS with
# a fresh self-signed certificate, which the shell trusts as the machine's own certificate
# authorities (a private mount of the system's bundle with it added), as a hosted address is
# opened. Skips (77) only when xvfb-run is missing, or for https when no private mount can be made.
#   window_test.sh <shell> <probe> <port> <screenshot.ppm> [https]
set -euo pipefail
shell=$1 probe=$2 port=$3 screenshot=$4 scheme=${5:-http}
source "$(dirname "$0")/own_home.sh"
bundle=/etc/ssl/certs/ca-certificates.crt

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
if [[ $scheme == https ]]; then
  # A private mount namespace: unprivileged where the system allows it, else as root.
  private=()
  for candidate in "unshare -rm" "unshare -m"; do
    if $candidate true 2>/dev/null; then
      read -ra private <<<"$candidate"
      break
    fi
  done
  if ((${#private[@]} == 0)) || [[ ! -f $bundle ]]; then
    echo "no private mount namespace (or no $bundle); skipping the https window test"
    exit 77
  fi
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:localhost \
    -keyout "$page/key.pem" -out "$page/cert.pem" 2>"$page/openssl.log"
  cat "$bundle" "$page/cert.pem" >"$page/bundle.crt"
  python3 - "$port" "$page" >"$page/server.log" 2>&1 <<'PY' &
import functools, http.server, ssl, sys
port, folder = int(sys.argv[1]), sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
tls.load_cert_chain(f"{folder}/cert.pem", f"{folder}/key.pem")
server.socket = tls.wrap_socket(server.socket, server_side=True)
server.serve_forever()
PY
else
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$page" >"$page/server.log" 2>&1 &
fi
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

run_probe() {
  with_own_home xvfb-run -a -s "-screen 0 1600x1000x24" "$probe" "$shell" Veltrano 1280 800 c81e3c "$screenshot"
}
if [[ $scheme == https ]]; then
  export -f run_probe with_own_home
  export probe shell screenshot
  "${private[@]}" bash -c 'mount --bind "$1" "$2" && run_probe' _ "$page/bundle.crt" "$bundle"
else
  run_probe
fi
