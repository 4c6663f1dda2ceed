#!/usr/bin/python3
"""The manufacturer's web service for the tests, on 127.0.0.1 and a free port.

Prints "READY <port>" once it listens. Each GET logs its raw request line to
--log and answers from the JSON file --reply, read afresh per request:
  {"inner": "<ProjectInfo>...</ProjectInfo>"}  wrapped in the ASMX string document
  {"raw": "..."}                               sent as is
and optionally "status" (200), "encoding" ("gzip", "deflate"), "chunked",
"cut" (announce more bytes than sent, then close), "delay" (seconds before the
reply), "content_type".
"""
import argparse
import gzip
import json
import os
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from xml.sax.saxutils import escape

ap = argparse.ArgumentParser()
ap.add_argument("--reply", required=True)
ap.add_argument("--log", required=True)
ap.add_argument("--lifetime", type=float, default=90)
args = ap.parse_args()
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def do_GET(self):
        with lock:
            with open(args.log, "a") as f:
                f.write(self.requestline + "\n")
        with open(args.reply) as f:
            cfg = json.load(f)
        if "raw" in cfg:
            body = cfg["raw"]
        else:
            body = ('<?xml version="1.0" encoding="utf-8"?>\r\n'
                    '<string xmlns="http://tempuri.org/">' + escape(cfg.get("inner", "")) + "</string>")
        data = body.encode("utf-8")
        enc = cfg.get("encoding")
        if enc == "gzip":
            data = gzip.compress(data)
        elif enc == "deflate":
            data = zlib.compress(data)
        time.sleep(cfg.get("delay", 0))
        try:
            self.send_response(cfg.get("status", 200))
            self.send_header("Content-Type", cfg.get("content_type", "text/xml; charset=utf-8"))
            if enc:
                self.send_header("Content-Encoding", enc)
            if cfg.get("chunked"):
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for i in range(0, len(data), 7):
                    part = data[i:i + 7]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                self.wfile.write(b"0\r\n\r\n")
            elif cfg.get("cut"):
                self.send_header("Content-Length", str(len(data) + 500))
                self.end_headers()
                self.wfile.write(data[: max(1, len(data) // 2)])
                self.wfile.flush()
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True


def end_later():
    # Ends after the lifetime, or as soon as whoever started the server is
    # gone (a test killed by its timeout leaves no server behind).
    parent = os.getppid()
    deadline = time.monotonic() + args.lifetime
    while time.monotonic() < deadline and os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


threading.Thread(target=end_later, daemon=True).start()
print("READY %d" % server.server_address[1], flush=True)
server.serve_forever()
