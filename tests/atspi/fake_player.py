#!/usr/bin/env python3
"""fake_player.py PORT [LOG] [PORT_FILE]: a minimal player on 127.0.0.1:PORT (0: a free port, written to
PORT_FILE once listening), just enough for Vorlane Tamblorin to
add it by typed address and open its pages (detail, schedule, door plate, queue, zones).

Answers, from what the application reads (src/services/device_api.cpp, src/models/device_info.cpp,
the door plate and queue pages):
  GET  /info      the player's information (id, name, resolution, versions, orientation, faces...)
  POST /command   200 {"status": "ok"}   (screen type, orientation, play/pause... the reply is not read)
  GET/POST /door  200 {"door": {...}}    (a POST with "state" changes the state)
  GET/POST /queue 200 {"config": {...}, "waiting": {...}, "last": {...}, "tickets": [], "history": []}
  POST /playlist  200 {"status": "ok"}   (the body is read and dropped)
anything else     404 {"message": "Route inconnue"}
Each request is logged as one line (time, method, path, status) on stderr, or in LOG when given.
No checks of what the application sends."""
import json, os, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PORT = int(sys.argv[1]) if len(sys.argv) > 1 else 18090
LOG = open(sys.argv[2], "a", buffering=1) if len(sys.argv) > 2 else sys.stderr
LOCK = threading.Lock()

INFO = {"id": "test-player-0001", "name": "Écran de test", "width": 1920, "height": 1080,
        "appVersion": "1.0.0", "orientationMode": "auto", "faceCount": 1,
        "shortId": "TST-01", "board": "PC de test", "vorlaneBoard": False}
DOOR = {"state": "available", "name": "Bureau 12"}
QUEUE = {"config": {"queues": [{"letter": "A", "name": "Accueil"}],
                    "desks": [{"name": "Guichet 1"}, {"name": "Guichet 2"}]},
         "waiting": {"A": 0}, "last": {"A": 0}, "tickets": [], "history": []}


class Player(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):  # one line per request instead (see reply)
        pass

    def body(self):
        n = int(self.headers.get("Content-Length") or 0)
        data = b""
        while len(data) < n:
            chunk = self.rfile.read(min(65536, n - len(data)))
            if not chunk:
                break
            data += chunk
        if not n and self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                data += self.rfile.read(size) if size else b""
                self.rfile.readline()
                if not size:
                    break
        return data

    def json_body(self):
        try:
            value = json.loads(self.body() or b"null")
            return value if isinstance(value, dict) else {}
        except ValueError:
            return {}

    def reply(self, status, obj):
        data = json.dumps(obj, ensure_ascii=False).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        LOG.write(f"{time.strftime('%H:%M:%S')}.{int(time.time() * 1000) % 1000:03d} "
                  f"{self.command} {self.path} {status}\n")

    def do_GET(self):
        path = self.path.split("?")[0]
        with LOCK:
            if path == "/info":
                return self.reply(200, INFO)
            if path == "/door":
                return self.reply(200, {"door": DOOR})
            if path == "/queue":
                return self.reply(200, QUEUE)
        self.reply(404, {"message": "Route inconnue : GET " + path})

    def do_POST(self):
        path = self.path.split("?")[0]
        if path == "/playlist":
            self.body()
            return self.reply(200, {"status": "ok"})
        body = self.json_body()
        with LOCK:
            if path == "/command":
                if body.get("action") == "set_screen_type" and isinstance(body.get("screenType"), str):
                    INFO["screenType"] = body["screenType"]
                if body.get("action") == "set_orientation" and isinstance(body.get("orientation"), str):
                    INFO["orientationMode"] = body["orientation"]
                return self.reply(200, {"status": "ok"})
            if path == "/door":
                if isinstance(body.get("state"), str):
                    DOOR["state"] = body["state"]
                return self.reply(200, {"door": DOOR})
            if path == "/queue":
                return self.reply(200, QUEUE)
        self.reply(404, {"message": "Route inconnue : POST " + path})


if __name__ == "__main__":
    server = ThreadingHTTPServer(("127.0.0.1", PORT), Player)
    server.daemon_threads = True
    if len(sys.argv) > 3:
        with open(sys.argv[3] + ".tmp", "w") as f:
            f.write(str(server.server_port))
        os.replace(sys.argv[3] + ".tmp", sys.argv[3])
    print(f"fake player on 127.0.0.1:{PORT}", file=sys.stderr, flush=True)
    server.serve_forever()
