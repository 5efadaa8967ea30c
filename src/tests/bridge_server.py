"""Serves the remote pages of the bridge test and records the reports the pages post.

    bridge_server.py <port> <pages folder> <reports folder>

GET serves files of the pages folder; POST /report/<name> stores the body as <name>.json.
"""

import functools
import http.server
import pathlib
import re
import sys

port, pages, reports = int(sys.argv[1]), sys.argv[2], pathlib.Path(sys.argv[3])


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_POST(self):
        match = re.fullmatch(r"/report/([a-z]+)", self.path)
        if not match:
            self.send_error(404)
            return
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        partial = reports / f"{match[1]}.part"
        partial.write_bytes(body)
        partial.rename(reports / f"{match[1]}.json")
        self.send_response(204)
        self.end_headers()


http.server.ThreadingHTTPServer(
    ("127.0.0.1", port), functools.partial(Handler, directory=pages)
).serve_forever()
