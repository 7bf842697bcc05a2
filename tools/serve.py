#!/usr/bin/env python3
"""Serves the browser build (build-web/, made by tools/build-web.sh).

Each file goes out as the precompressed .br or .gz beside it when the browser
accepts that encoding, with its content type, and revalidated on every visit
(ETag), so a new build is seen at once and an unchanged file costs a 304.

Usage: tools/serve.py [--bind ADDRESS] [--port PORT] [FOLDER]
  --bind  the address to listen on (default 127.0.0.1: this machine only; give
          this machine's address on the local network to play from a phone)
  --port  default 8080; 0 picks a free one
The first line printed is "serving FOLDER on http://ADDRESS:PORT/".
"""
import argparse
import email.utils
import http.server
import os
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.png': 'image/png',
}
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))


def accepted(header):
    """The codings an Accept-Encoding header allows (q > 0)."""
    out = set()
    for part in (header or '').split(','):
        fields = [f.strip() for f in part.split(';')]
        name = fields[0].lower()
        q = 1.0
        for f in fields[1:]:
            if f.startswith('q='):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            out.add(name)
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    root = '.'
    server_version = 'QuartetServe'

    def log_message(self, fmt, *args):
        if os.environ.get('QUARTET_SERVE_LOG'):
            super().log_message(fmt, *args)

    def do_HEAD(self):
        self.serve(body=False)

    def do_GET(self):
        self.serve(body=True)

    def resolve(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith('/'):
            path += 'index.html'
        full = os.path.realpath(os.path.join(self.root, path.lstrip('/')))
        if not full.startswith(self.root + os.sep) or not os.path.isfile(full):
            return None
        return full

    def serve(self, body):
        full = self.resolve()
        if full is None:
            self.send_error(404)
            return
        ctype = TYPES.get(os.path.splitext(full)[1], 'application/octet-stream')
        send, coding = full, None
        if not full.endswith(('.gz', '.br')):
            allowed = accepted(self.headers.get('Accept-Encoding'))
            for name, ext in ENCODINGS:
                if name in allowed and os.path.isfile(full + ext):
                    send, coding = full + ext, name
                    break
        st = os.stat(send)
        etag = '"%x-%x-%s"' % (int(st.st_mtime_ns), st.st_size, coding or 'identity')
        if etag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            self.send_header('ETag', etag)
            self.send_header('Cache-Control', 'no-cache')
            self.send_header('Vary', 'Accept-Encoding')
            self.end_headers()
            return
        self.send_response(200)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(st.st_size))
        if coding:
            self.send_header('Content-Encoding', coding)
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('ETag', etag)
        self.send_header('Last-Modified', email.utils.formatdate(st.st_mtime, usegmt=True))
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('X-Content-Type-Options', 'nosniff')
        self.end_headers()
        if body:
            with open(send, 'rb') as f:
                while chunk := f.read(1 << 16):
                    self.wfile.write(chunk)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description='Serves the browser build with precompressed files.')
    ap.add_argument('--bind', default='127.0.0.1')
    ap.add_argument('--port', type=int, default=8080)
    ap.add_argument('folder', nargs='?', default=os.path.join(here, '..', 'build-web'))
    a = ap.parse_args()
    root = os.path.realpath(a.folder)
    if not os.path.isfile(os.path.join(root, 'index.html')):
        sys.exit(f'serve: no index.html in {root}: run tools/build-web.sh first')
    Handler.root = root
    try:
        server = http.server.ThreadingHTTPServer((a.bind, a.port), Handler)
    except OSError as e:
        sys.exit(f'serve: cannot listen on {a.bind}:{a.port}: {e.strerror}')
    host, port = server.server_address[:2]
    print(f'serving {root} on http://{host}:{port}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
