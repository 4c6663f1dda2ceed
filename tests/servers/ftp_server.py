#!/usr/bin/python3
"""FTP server for the upload tests, on 127.0.0.1 and a free port.

Prints "READY <port>" once it listens. Every fault fires once unless noted:
  --drop NAME:N          close the data connection of NAME's upload after N bytes
  --drop-delete NAME:N   the same, then delete the partial file
  --complete-fail NAME   store all of NAME, then answer the transfer with 451
  --refuse CMD           answer CMD (STOR, APPE, DELE, MKD) with 550, always
  --delay CMD:SECONDS    hold the reply to the first CMD for SECONDS
  --stall NAME:N:SECONDS stop reading NAME's data after N bytes for SECONDS,
                         then drop whatever comes
  --throttle BYTES       read uploads at most BYTES per second
  --hold PATH            while the file PATH exists, an upload reads no more
                         data once it has taken its first bytes ("HOLD <file>"
                         is logged then); removing PATH lets it go on, always
With --tls CERT (a PEM file holding the certificate and its key) the server
offers AUTH TLS and requires TLS on the control and the data connections
before USER and PASV; the faults above then do not apply.
Every command line is logged ("CMD ..."; the password as "PASS ****"), and
"TLS <command>" for each command that arrived over TLS.
The server ends by itself after --lifetime seconds.
"""
import argparse
import os
import socket
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import ThreadedFTPServer

ap = argparse.ArgumentParser()
ap.add_argument("--root", required=True)
ap.add_argument("--user", required=True)
ap.add_argument("--password", required=True)
ap.add_argument("--log", required=True)
ap.add_argument("--lifetime", type=float, default=90)
ap.add_argument("--drop", action="append", default=[])
ap.add_argument("--drop-delete", action="append", default=[])
ap.add_argument("--complete-fail", action="append", default=[])
ap.add_argument("--refuse", action="append", default=[])
ap.add_argument("--delay", action="append", default=[])
ap.add_argument("--stall", action="append", default=[])
ap.add_argument("--throttle", type=int, default=0)
ap.add_argument("--hold", default="")
ap.add_argument("--tls", default="")
args = ap.parse_args()

lock = threading.Lock()
log_file = open(args.log, "a", buffering=1)


def log(line):
    with lock:
        log_file.write(line + "\n")


drops = {}
for spec in args.drop:
    name, n = spec.rsplit(":", 1)
    drops[name] = (int(n), False)
for spec in args.drop_delete:
    name, n = spec.rsplit(":", 1)
    drops[name] = (int(n), True)
stalls = {}
for spec in args.stall:
    name, n, secs = spec.rsplit(":", 2)
    stalls[name] = (int(n), float(secs))
complete_fails = set(args.complete_fail)
delays = {}
for spec in args.delay:
    cmd, secs = spec.split(":")
    delays[cmd.upper()] = float(secs)
refused = set(c.upper() for c in args.refuse)


def take(table, name):
    with lock:
        return table.pop(name, None)


BaseDTP = ThrottledDTPHandler if args.throttle else DTPHandler


class FaultyDTP(BaseDTP):
    if args.throttle:
        read_limit = args.throttle

    def __init__(self, *a, **kw):
        super().__init__(*a, **kw)
        self.fault = None
        self.stall = None
        self.dead = False
        self.armed = False

    def _arm(self):
        if self.armed or self.file_obj is None:
            return
        self.armed = True
        name = os.path.basename(self.file_obj.name)
        self.fault = take(drops, name)
        self.stall = take(stalls, name)

    def hold(self):
        # A test holds the upload at a known point: after the first bytes of
        # a file, until it removes the hold file (or the server ends).
        if not args.hold or self.tot_bytes_received == 0 or not os.path.exists(args.hold):
            return
        log("HOLD %s" % self.file_obj.name)
        while os.path.exists(args.hold):
            time.sleep(0.02)
        log("RELEASED %s" % self.file_obj.name)

    def handle_read(self):
        self._arm()
        if self.receive and self.file_obj is not None:
            self.hold()
        if self.dead:
            try:
                self.recv(65536)
            except Exception:
                pass
            return
        if self.stall is not None and self.tot_bytes_received >= self.stall[0]:
            secs = self.stall[1]
            self.stall = None
            log("STALL %s" % self.file_obj.name)
            time.sleep(secs)
            self.dead = True
            self._resp = ("426 Stalled; transfer aborted.", lambda *_: None)
            self.close()
            return
        if self.fault is None:
            return super().handle_read()
        limit, delete = self.fault
        try:
            chunk = self.recv(min(65536, max(1, limit - self.tot_bytes_received)))
        except Exception:
            return super().handle_error()
        if not chunk:
            self.transfer_finished = True
            return
        self.tot_bytes_received += len(chunk)
        self.file_obj.write(chunk)
        if self.tot_bytes_received >= limit:
            path = self.file_obj.name
            self.file_obj.flush()
            log("DROP %s %d" % (path, self.tot_bytes_received))
            self._resp = ("426 Connection closed; transfer aborted.", lambda *_: None)
            self.close()
            if delete:
                os.remove(path)


    handle_read_event = handle_read


class LoggedCommands:
    def pre_process_command(self, line, cmd, arg):
        log("CMD %s" % (line if cmd not in ("PASS",) else "PASS ****"))
        if getattr(self, "_ssl_established", False):
            log("TLS %s" % cmd)
        secs = take(delays, cmd)
        if secs is not None:
            time.sleep(secs)
        if cmd in refused:
            self.respond("550 Not allowed.")
            return
        return super().pre_process_command(line, cmd, arg)


class FaultyHandler(LoggedCommands, FTPHandler):
    dtp_handler = FaultyDTP


class CompleteFailDTP(FaultyDTP):
    def close(self):
        if not self._closed and self.receive and self.file_obj is not None:
            name = os.path.basename(self.file_obj.name)
            if name in complete_fails and self.transfer_finished:
                complete_fails.discard(name)
                self._resp = ("451 Local error after storing.", lambda *_: None)
        super().close()


FaultyHandler.dtp_handler = CompleteFailDTP
Handler = FaultyHandler

if args.tls:
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class TlsDTP(TLS_DTPHandler):
        # The library leaves a data connection unread until its transfer
        # command arrives, so a client that finishes the data connection's
        # handshake first (libcurl does) waits for ever: read the handshake
        # at once.
        def readable(self):
            if self._ssl_accepting:
                return True
            return super().readable()

    class TlsHandler(LoggedCommands, TLS_FTPHandler):
        dtp_handler = TlsDTP
        certfile = args.tls
        tls_control_required = True
        tls_data_required = True

        @classmethod
        def get_ssl_context(cls):
            # Data connections resume the control connection's session.
            context = super().get_ssl_context()
            context.set_session_id(b"plindor-tests")
            return context

        def handle_failed_ssl_handshake(self):
            log("HANDSHAKE FAILED")
            super().handle_failed_ssl_handshake()

    Handler = TlsHandler

authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
Handler.authorizer = authorizer
Handler.passive_ports = None
Handler.permit_foreign_addresses = False
Handler.timeout = 60

server = ThreadedFTPServer(("127.0.0.1", 0), Handler)
port = server.socket.getsockname()[1]


def end_later():
    # Ends after the lifetime, or as soon as whoever started the server is
    # gone (a test killed by its timeout leaves no server behind).
    parent = os.getppid()
    deadline = time.monotonic() + args.lifetime
    while time.monotonic() < deadline and os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


threading.Thread(target=end_later, daemon=True).start()
import logging
logging.basicConfig(stream=open(os.devnull, "w"))
print("READY %d" % port, flush=True)
try:
    server.serve_forever(handle_exit=False)
except KeyboardInterrupt:
    pass
