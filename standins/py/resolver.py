"""The DNS server the sign-up's MX look-up asks (UDP, dnslib).

Only the names set aside for testing exist: every domain ending in ".test", ".example" or
".localhost", and example.com, example.net, example.org with their subdomains, has one MX record
"10 mx.<domain>." (and mx.<domain> the address 127.0.0.1); a domain whose first label is "nomx"
exists without an MX record. Every other name is unknown (NXDOMAIN). Modes: stall (no answer) and
servfail. Each query is recorded under "dns": the name and the record type asked for.
"""

import logging
import threading

from dnslib import QTYPE, RCODE, RR, A, DNSError, MX
from dnslib.server import BaseResolver, DNSLogger, DNSServer

log = logging.getLogger("standins")

TEST_SUFFIXES = (".test", ".example", ".localhost")
TEST_DOMAINS = ("example.com", "example.net", "example.org")


def exists(name):
    name = name.rstrip(".").lower()
    return (name.endswith(TEST_SUFFIXES) or name in TEST_DOMAINS
            or any(name.endswith("." + d) for d in TEST_DOMAINS))


def mail_exchange(name):
    """The MX host of `name`, or None when the name has none."""
    name = name.rstrip(".").lower()
    if not exists(name) or name.split(".")[0] in ("nomx", "mx"):
        return None
    return "mx." + name


class _Resolver(BaseResolver):
    def __init__(self, ctx):
        self.ctx = ctx

    def resolve(self, request, handler):
        name = str(request.q.qname)
        qtype = QTYPE.get(request.q.qtype, str(request.q.qtype))
        self.ctx.recorder.add("dns", {"name": name.rstrip("."), "type": qtype})
        reply = request.reply()
        setting = self.ctx.modes.take("dns")
        mode = (setting or {}).get("mode")
        if mode == "stall":
            raise DNSError("stalled")  # the server sends nothing back
        if mode == "servfail":
            reply.header.rcode = RCODE.SERVFAIL
            return reply
        if not exists(name):
            reply.header.rcode = RCODE.NXDOMAIN
            return reply
        host = mail_exchange(name)
        if qtype == "MX" and host:
            reply.add_answer(RR(name, QTYPE.MX, rdata=MX(host + ".", 10), ttl=60))
        elif qtype == "A" and name.rstrip(".").lower().startswith("mx."):
            reply.add_answer(RR(name, QTYPE.A, rdata=A("127.0.0.1"), ttl=60))
        return reply


class _QuietLogger(DNSLogger):
    def __init__(self):
        super().__init__(log="-recv,-send,-request,-reply,-truncated,-error,-data", prefix=False)


class DnsServer:
    """Serves UDP on 127.0.0.1:port; serve_forever and shutdown as the other stand-ins have them."""

    def __init__(self, ctx, port):
        self.port = port
        self.server = DNSServer(_Resolver(ctx), address="127.0.0.1", port=port, logger=_QuietLogger())
        self._stopped = threading.Event()

    def serve_forever(self):
        self.server.start_thread()
        log.info("dns listening on %d", self.port)
        self._stopped.wait()

    def shutdown(self):
        try:
            self.server.stop()
        finally:
            self._stopped.set()
