#!/usr/bin/env python3
"""A fast whois server for the benchmark: the query is a line count N; the reply
is N lines of 70 bytes (68 characters and CR LF), then the server closes. A
query uN gets N lines of 70 bytes that each hold UTF-8 text (names with umlauts,
Cyrillic and Japanese), the case of a reply shown decoded.

It logs, one JSON object a line, when each query arrived, when its reply was
handed to the kernel and when the client closed its side, in CLOCK_MONOTONIC_RAW
seconds, so the runner can time clients it cannot look inside. It stops by
itself after --max-connections or --lifetime seconds, whichever comes first.
"""
import argparse
import json
import socket
import sys
import threading
import time


def clock():
    # The clock Wine's QueryPerformanceCounter reads, so the runner can line
    # the server's events up with the helper's.
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW)


LINE_BYTES = 70
_replies = {}
_replies_lock = threading.Lock()


UTF8_TEXT = "Jürgen Straße, München; Москва; 東京都千代田区 ".encode() * 3


def utf8_body(i, size):
    """size bytes of UTF-8 text starting at character-aligned offset i % 40, padded with spaces."""
    start = i % 40
    while UTF8_TEXT[start] & 0xC0 == 0x80:
        start += 1
    piece = UTF8_TEXT[start:start + size]
    while piece and piece[-1] & 0x80 and not _whole(piece):
        piece = piece[:-1]
    return piece + b" " * (size - len(piece))


def _whole(data):
    try:
        data.decode()
        return True
    except UnicodeDecodeError:
        return False


def reply_for(count, utf8=False):
    # Built once per size: the clients, not the server, are what is measured.
    with _replies_lock:
        if utf8 and ("u", count) not in _replies:
            body = LINE_BYTES - 2 - 8
            _replies["u", count] = b"".join(
                b"%07d " % i + utf8_body(i, body) + b"\r\n" for i in range(count))
        if utf8:
            return _replies["u", count]
        if count not in _replies:
            filler = b"abcdefghijklmnopqrstuvwxyz0123456789" * 3
            body = LINE_BYTES - 2 - 8
            _replies[count] = b"".join(
                b"%07d " % i + filler[i % 36:i % 36 + body] + b"\r\n" for i in range(count)
            )
        return _replies[count]


def parse_count(query):
    """The line count asked for, and whether the UTF-8 reply was (a leading u)."""
    query = query.strip()
    utf8 = query.startswith(b"u")
    digits = query.lstrip(b"nu")
    return (int(digits) if digits.isdigit() else 0), utf8


class Server:
    def __init__(self, port, log_path, max_connections, lifetime):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(16)
        self.log_file = open(log_path, "a", buffering=1) if log_path else None
        self.log_lock = threading.Lock()
        self.max_connections = max_connections
        self.deadline = clock() + lifetime

    def log(self, **event):
        if self.log_file:
            with self.log_lock:
                self.log_file.write(json.dumps(event) + "\n")

    def serve_one(self, conn, serial):
        with conn:
            conn.settimeout(30)
            query = b""
            while b"\n" not in query and len(query) < 4096:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                query += chunk
            count, utf8 = parse_count(query.split(b"\n")[0])
            self.log(event="query", serial=serial, lines=count, t=clock())
            data = reply_for(count, utf8)
            conn.settimeout(max(1.0, self.deadline - clock()))
            try:
                conn.sendall(data)
                self.log(event="sent", serial=serial, t=clock())
                conn.shutdown(socket.SHUT_WR)
                while conn.recv(65536):
                    pass
                self.log(event="closed", serial=serial, t=clock())
            except OSError as e:
                self.log(event="error", serial=serial, error=str(e), t=clock())

    def run(self):
        served = 0
        workers = []
        while served < self.max_connections:
            left = self.deadline - clock()
            if left <= 0:
                break
            self.sock.settimeout(min(left, 1.0))
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            served += 1
            t = threading.Thread(target=self.serve_one, args=(conn, served), daemon=True)
            t.start()
            workers.append(t)
        self.sock.close()
        for t in workers:
            t.join(max(0.0, self.deadline - clock()))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--port", type=int, default=43)
    ap.add_argument("--log")
    ap.add_argument("--max-connections", type=int, default=200)
    ap.add_argument("--lifetime", type=float, default=900)
    ap.add_argument("--prepare", type=int, nargs="*", default=[],
                    help="line counts to build before listening")
    ap.add_argument("--prepare-utf8", type=int, nargs="*", default=[],
                    help="line counts of UTF-8 replies to build before listening")
    args = ap.parse_args()
    for n in args.prepare:
        reply_for(n)
    for n in args.prepare_utf8:
        reply_for(n, utf8=True)
    server = Server(args.port, args.log, args.max_connections, args.lifetime)
    print("ready", flush=True)
    server.run()


if __name__ == "__main__":
    sys.exit(main())
