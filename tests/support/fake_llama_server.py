#!/usr/bin/env python3
"""A stand-in for llama-server, for the failures the real one will not stage on cue.

FAKE_LLAMA_MODE chooses what it does:
  never-ready   prints nothing and waits
  hang-up       listens, reads one request, then exits (code 9) without answering
  killed        listens, reads one request, then is killed by SIGKILL
  ignore-term   listens and answers nothing, ignoring SIGTERM
  answer        answers every request with the JSON in FAKE_LLAMA_ANSWER
FAKE_LLAMA_RECORD names a JSON file where it writes its pid, arguments, whether
LLAMA_API_KEY was set, and the headers and the body of the request it read.
"""
import json
import os
import signal
import socket
import sys
import time

mode = os.environ.get("FAKE_LLAMA_MODE", "never-ready")
record_path = os.environ.get("FAKE_LLAMA_RECORD")
record = {"pid": os.getpid(), "arguments": sys.argv[1:],
          "apiKeySet": bool(os.environ.get("LLAMA_API_KEY")), "headers": {}}


def save():
    if record_path:
        with open(record_path + ".tmp", "w") as out:
            json.dump(record, out)
        os.replace(record_path + ".tmp", record_path)


save()
if mode == "never-ready":
    while True:
        time.sleep(60)

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
print(f"I srv  server_on_li: listening on http://127.0.0.1:{listener.getsockname()[1]}", flush=True)

if mode == "ignore-term":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    while True:
        time.sleep(60)



def read_request(connection):
    request = b""
    while b"\r\n\r\n" not in request:
        chunk = connection.recv(65536)
        if not chunk:
            return None
        request += chunk
    head, _, body = request.partition(b"\r\n\r\n")
    headers = {}
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.decode().partition(":")
        headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0"))
    while len(body) < length:
        body += connection.recv(65536)
    record["headers"] = headers
    record["body"] = json.loads(body[:length] or b"null")
    save()
    return headers


while True:
    connection, _ = listener.accept()
    if read_request(connection) is None:
        connection.close()
        continue
    if mode == "hang-up":
        os._exit(9)
    if mode == "killed":
        os.kill(os.getpid(), signal.SIGKILL)
    answer = os.environ.get("FAKE_LLAMA_ANSWER", "{}").encode()
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                       + f"Content-Length: {len(answer)}\r\n\r\n".encode() + answer)
    connection.close()
