#!/usr/bin/env python3
"""A time-stamp authority on the loopback address, for the release test.

    timestamp-server.py PKI_DIR PORT_FILE REQUESTS_FILE

Serves both kinds that code signing asks for, signed with the throwaway TSA
certificate in PKI_DIR (tsa.pem, tsa.key, ca.pem, tsa.cnf):
- RFC 3161 (Content-Type application/timestamp-query): answered by `openssl ts -reply`;
- Authenticode's own (a base64 TimeStampRequest, Content-Type
  application/octet-stream): the request's signature digest, signed by the TSA as
  PKCS#7 SignedData by `openssl cms -sign`, sent back in base64.
Writes the port it listens on to PORT_FILE and appends one line per request to
REQUESTS_FILE: the kind, the Content-Type and what it answered. Handles at most
20 requests and stops after 10 minutes, whichever comes first.
"""
import base64
import http.server
import os
import subprocess
import sys
import tempfile
import threading

PKI, PORT_FILE, REQUESTS = sys.argv[1:4]
MAX_REQUESTS = 20


def der_items(data, offset=0, end=None):
    """The DER items between offset and end: (tag, content start, content end)."""
    end = len(data) if end is None else end
    while offset < end:
        tag = data[offset]
        length = data[offset + 1]
        header = 2
        if length & 0x80:
            count = length & 0x7F
            length = int.from_bytes(data[offset + 2:offset + 2 + count], "big")
            header += count
        yield tag, offset + header, offset + header + length
        offset += header + length


def authenticode_digest(request):
    """The signature digest an Authenticode TimeStampRequest asks to be stamped:
    SEQUENCE { OID, SEQUENCE { OID data, [0] { OCTET STRING digest } } }."""
    (_, start, end), = der_items(request)
    _, (_, start, end) = list(der_items(request, start, end))
    _, (_, start, end) = list(der_items(request, start, end))
    (tag, start, end), = der_items(request, start, end)
    assert tag == 0x04, "no OCTET STRING in the request"
    return request[start:end]


def run(args, stdin=None):
    return subprocess.run(args, input=stdin, capture_output=True, check=True).stdout


class Handler(http.server.BaseHTTPRequestHandler):
    count = 0

    def log_message(self, *args):
        pass

    def do_POST(self):
        Handler.count += 1
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        kind = self.headers.get("Content-Type", "")
        with tempfile.TemporaryDirectory() as work:
            try:
                if kind == "application/timestamp-query":
                    query = os.path.join(work, "query.tsq")
                    with open(query, "wb") as f:
                        f.write(body)
                    reply = run(["openssl", "ts", "-reply", "-config", os.path.join(PKI, "tsa.cnf"),
                                 "-queryfile", query, "-inkey", os.path.join(PKI, "tsa.key"),
                                 "-signer", os.path.join(PKI, "tsa.pem"), "-chain", os.path.join(PKI, "ca.pem")])
                    answer, answer_type, label = reply, "application/timestamp-reply", "RFC3161"
                else:
                    digest = authenticode_digest(base64.b64decode(body))
                    signed = run(["openssl", "cms", "-sign", "-binary", "-nodetach", "-outform", "DER",
                                  "-md", "sha1", "-nosmimecap", "-signer", os.path.join(PKI, "tsa.pem"),
                                  "-inkey", os.path.join(PKI, "tsa.key"), "-certfile", os.path.join(PKI, "ca.pem")],
                                 stdin=digest)
                    answer, answer_type, label = base64.b64encode(signed), "application/octet-stream", "Authenticode"
                status = 200
            except Exception as failure:  # noqa: BLE001 - said in the requests file
                answer, answer_type, label, status = b"", "text/plain", f"unanswered ({failure})", 500
        with open(REQUESTS, "a") as f:
            f.write(f"{label} {kind} {status}\n")
        self.send_response(status)
        self.send_header("Content-Type", answer_type)
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
        if Handler.count >= MAX_REQUESTS:
            threading.Thread(target=self.server.shutdown).start()


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(PORT_FILE, "w") as f:
    f.write(str(server.server_address[1]))
stopper = threading.Timer(600, server.shutdown)
stopper.daemon = True
stopper.start()
server.serve_forever()
