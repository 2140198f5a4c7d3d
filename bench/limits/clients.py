#!/usr/bin/env python3
"""Clients for bench/limits.sh.

  clients.py trickle PORT COUNT INTERVAL SECONDS
      COUNT connections, each sending the start of a request head and then one byte every
      INTERVAL seconds; every 5 s (and at the end) prints "t=<s> open=<n> opened=<n>": how many
      the server has not closed yet.
  clients.py normal PORT SECONDS PATH [SOURCE]
      One request after another for SECONDS, from the address SOURCE (127.0.0.1 by default);
      prints "requests=<n> failed=<n> slowest=<s>".
  clients.py slowread PORT COUNT PATH INTERVAL SECONDS
      COUNT connections from 127.0.0.1, each asking for PATH and then reading 2 KB of it every
      INTERVAL seconds; every 5 s (and at the end) prints "t=<s> open=<n> opened=<n>".
  clients.py bodies PORT COUNT MIB
      COUNT clients at once, each POSTing a body of MIB MiB; prints the status codes seen.
  clients.py zipreaders PORT COUNT PATH FRACTION SECONDS
      COUNT clients at once from addresses 127.0.1.1 and up (16 each, within the server's cap
      per address), each asking for PATH (a folder's ZIP), reading FRACTION of the
      Content-Length of a 200 and then holding the connection for SECONDS without reading;
      prints the status codes and how many reached FRACTION.
  clients.py idle PORT COUNT SECONDS
      COUNT persistent connections, spread over source addresses 127.0.0.2 and up (25 each,
      within the server's cap per address), each asking for /1k.bin once and then left idle
      for SECONDS; prints "answered=<n> open=<n>": how many were answered, and how many the
      server still held open at the end.
  clients.py gzip PORT READERS STALLED SECONDS
      READERS clients from 127.0.0.3 and 127.0.0.4 fetching /8m.txt with "Accept-Encoding:
      gzip" again and again, and STALLED ones from 127.0.0.5 and up (32 each) that ask for it
      and read nothing, for SECONDS; prints "fetched=<n> failed=<n> stalled=<n>".
"""
import selectors
import socket
import sys
import threading
import time


def connect(port, source="127.0.0.1"):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(10)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def trickle(port, count, interval, seconds):
    selector = selectors.DefaultSelector()
    open_sockets = set()
    start = time.monotonic()
    opened = 0
    for i in range(count):
        try:
            s = connect(port)
            s.setblocking(False)
            s.send(b"GET /1k.bin HTTP/1.1\r\nX-Slow: ")
        except OSError:
            continue
        opened += 1
        open_sockets.add(s)
        selector.register(s, selectors.EVENT_READ)
    next_byte = time.monotonic() + interval
    next_report = start + 5
    while True:
        now = time.monotonic()
        if now >= start + seconds:
            break
        timeout = max(0.0, min(next_byte, next_report, start + seconds) - now)
        for key, _ in selector.select(timeout):
            s = key.fileobj
            try:
                data = s.recv(65536)
            except OSError:
                data = b""
            if not data:  # closed (or reset) by the server
                selector.unregister(s)
                open_sockets.discard(s)
                s.close()
        now = time.monotonic()
        if now >= next_byte:
            for s in list(open_sockets):
                try:
                    s.send(b"a")
                except OSError:
                    pass
            next_byte += interval
        if now >= next_report:
            print(f"t={now - start:.0f} open={len(open_sockets)} opened={opened}", flush=True)
            next_report += 5
    print(f"t={time.monotonic() - start:.0f} open={len(open_sockets)} opened={opened}", flush=True)


def receive_until(s, marker):
    """What s sends until marker has come, or until it closes."""
    answer = b""
    while marker not in answer:
        chunk = s.recv(65536)
        if not chunk:
            break
        answer += chunk
    return answer


def receive_all(s):
    """Everything the server sends until it closes."""
    answer = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            return answer
        answer += chunk


def fetch(port, path, source="127.0.0.1"):
    s = connect(port, source)
    try:
        s.sendall(f"GET {path} HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n".encode())
        return receive_all(s)
    finally:
        s.close()


def normal(port, seconds, path, source="127.0.0.1"):
    requests = failed = 0
    slowest = 0.0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        begin = time.monotonic()
        try:
            ok = fetch(port, path, source).startswith(b"HTTP/1.1 200 OK\r\n")
        except OSError:
            ok = False
        took = time.monotonic() - begin
        slowest = max(slowest, took)
        requests += 1
        failed += 0 if ok else 1
        time.sleep(0.05)
    print(f"requests={requests} failed={failed} slowest={slowest:.3f}", flush=True)


def bodies(port, count, mib):
    body = b"x" * (mib * 1024 * 1024)
    codes = []
    lock = threading.Lock()

    def post():
        code = "error"
        try:
            s = connect(port)
            s.settimeout(120)
            s.sendall(f"POST /1k.bin HTTP/1.1\r\nHost: bench\r\nContent-Length: {len(body)}\r\n\r\n".encode())
            s.sendall(body)
            answer = receive_until(s, b"\r\n")
            code = answer.split(b" ")[1].decode() if answer.startswith(b"HTTP/") else "closed"
            s.close()
        except OSError as error:
            code = type(error).__name__
        with lock:
            codes.append(code)

    threads = [threading.Thread(target=post) for _ in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    summary = {c: codes.count(c) for c in sorted(set(codes))}
    print(" ".join(f"{c}:{n}" for c, n in summary.items()), flush=True)


def slowread(port, count, path, interval, seconds):
    held = []
    start = time.monotonic()
    for _ in range(count):
        try:
            s = connect(port)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.sendall(f"GET {path} HTTP/1.1\r\nHost: bench\r\n\r\n".encode())
            held.append(s)
        except OSError:
            continue
    opened = len(held)
    next_report = start + 5
    while True:
        for s in list(held):
            s.setblocking(False)
            try:
                if not s.recv(2048):
                    raise OSError
            except BlockingIOError:
                pass
            except OSError:
                held.remove(s)
                s.close()
        now = time.monotonic()
        if now >= next_report or now >= start + seconds:
            print(f"t={now - start:.0f} open={len(held)} opened={opened}", flush=True)
            next_report += 5
        if now >= start + seconds:
            break
        time.sleep(min(interval, 5))
    for s in held:
        s.close()


def read_response(s):
    answer = b""
    while b"\r\n\r\n" not in answer:
        chunk = s.recv(65536)
        if not chunk:
            return False
        answer += chunk
    head, _, body = answer.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    while len(body) < length:
        chunk = s.recv(65536)
        if not chunk:
            return False
        body += chunk
    return True


def zipreaders(port, count, path, fraction, seconds):
    codes = []
    reached = []
    lock = threading.Lock()
    release = threading.Event()

    def read(i):
        code, got = "error", False
        try:
            s = connect(port, f"127.0.1.{1 + i // 16}")
            s.settimeout(120)
            s.sendall(f"GET {path} HTTP/1.1\r\nHost: bench\r\n\r\n".encode())
            head, _, body = receive_until(s, b"\r\n\r\n").partition(b"\r\n\r\n")
            code = head.split(b" ")[1].decode() if head.startswith(b"HTTP/") else "closed"
            length = 0
            for line in head.split(b"\r\n"):
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":")[1])
            want = int(length * fraction) if code == "200" else 0
            taken = len(body)
            while taken < want:
                chunk = s.recv(min(1 << 20, want - taken))
                if not chunk:
                    break
                taken += len(chunk)
            got = code == "200" and taken >= want
            release.wait(seconds)
            s.close()
        except OSError as error:
            code = type(error).__name__
        with lock:
            codes.append(code)
            reached.append(got)

    threads = [threading.Thread(target=read, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    summary = {c: codes.count(c) for c in sorted(set(codes))}
    print(" ".join(f"{c}:{n}" for c, n in summary.items()) + f" reached={sum(reached)}", flush=True)


def idle(port, count, seconds):
    held = []
    answered = 0
    for i in range(count):
        try:
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.settimeout(10)
            s.bind((f"127.0.0.{2 + i // 25}", 0))
            s.connect(("127.0.0.1", port))
            s.sendall(b"GET /1k.bin HTTP/1.1\r\nHost: bench\r\n\r\n")
            if read_response(s):
                answered += 1
            held.append(s)
        except OSError:
            continue
    time.sleep(seconds)
    still_open = 0
    for s in held:
        s.setblocking(False)
        try:
            still_open += 1 if s.recv(1) else 0
        except BlockingIOError:
            still_open += 1
        except OSError:
            pass
        s.close()
    print(f"answered={answered} open={still_open}", flush=True)


def gzip_flood(port, readers, stalled, seconds):
    end = time.monotonic() + seconds
    counts = {"fetched": 0, "failed": 0}
    lock = threading.Lock()

    def read_again(source):
        while time.monotonic() < end:
            ok = False
            try:
                s = connect(port, source)
                s.settimeout(60)
                s.sendall(b"GET /8m.txt HTTP/1.1\r\nHost: bench\r\nAccept-Encoding: gzip\r\n"
                          b"Connection: close\r\n\r\n")
                answer = receive_all(s)
                s.close()
                ok = answer.startswith(b"HTTP/1.1 200 OK\r\n")
            except OSError:
                pass
            with lock:
                counts["fetched" if ok else "failed"] += 1

    held = []
    for i in range(stalled):
        try:
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.settimeout(10)
            s.bind((f"127.0.0.{5 + i // 32}", 0))
            s.connect(("127.0.0.1", port))
            s.sendall(b"GET /8m.txt HTTP/1.1\r\nHost: bench\r\nAccept-Encoding: gzip\r\n\r\n")
            held.append(s)
        except OSError:
            continue
    threads = [threading.Thread(target=read_again, args=(f"127.0.0.{3 + i % 2}",)) for i in range(readers)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for s in held:
        s.close()
    print(f"fetched={counts['fetched']} failed={counts['failed']} stalled={len(held)}", flush=True)


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "trickle":
        trickle(int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]))
    elif kind == "normal":
        normal(int(sys.argv[2]), float(sys.argv[3]), sys.argv[4], *sys.argv[5:6])
    elif kind == "slowread":
        slowread(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], float(sys.argv[5]), float(sys.argv[6]))
    elif kind == "bodies":
        bodies(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
    elif kind == "gzip":
        gzip_flood(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]))
    elif kind == "zipreaders":
        zipreaders(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], float(sys.argv[5]), float(sys.argv[6]))
    elif kind == "idle":
        idle(int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]))
    else:
        sys.exit(__doc__)
