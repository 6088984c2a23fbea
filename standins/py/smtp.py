"""The mail server: SMTP that offers STARTTLS with the test CA's certificate and AUTH only after it.

Every connection is recorded under the service "smtp": when it came, the EHLO names (with whether
the channel was already encrypted), whether STARTTLS happened, the AUTH user (never the password),
the envelope and the message. Modes: no_starttls (STARTTLS never offered, so neither is AUTH),
reject_auth (every login refused), stall (no greeting for "seconds"), drop (closed at once).
Every delivered message is also written, as it came, to a file of its own in the mailbox folder.
"""

import asyncio
import hmac
import logging
import os
import time
import uuid

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult

log = logging.getLogger("standins")


class _Handler:
    def __init__(self, record, mailbox):
        self.record = record
        self.mailbox = mailbox

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self.record["ehlo"].append({"name": hostname, "tls": server._tls_protocol is not None})
        if server._tls_protocol is not None:
            self.record["starttls"] = True
        session.host_name = hostname
        return responses

    async def handle_DATA(self, server, session, envelope):
        self.record["mail_from"] = envelope.mail_from
        self.record["rcpt_to"] = list(envelope.rcpt_tos)
        self.record["message"] = envelope.original_content.decode("utf-8", errors="replace")
        if self.mailbox:
            # A person trying the program reads the mails here (the sign-up code, reports).
            os.makedirs(self.mailbox, exist_ok=True)
            name = time.strftime("%Y%m%d-%H%M%S-") + uuid.uuid4().hex[:8] + ".eml"
            with open(os.path.join(self.mailbox, name), "wb") as f:
                f.write(envelope.original_content)
        return "250 OK"


class _Session(SMTP):
    def __init__(self, owner, setting, record, **kwargs):
        super().__init__(_Handler(record, owner.ctx.config.get("mailbox")), **kwargs)
        self._owner = owner
        self._setting = setting
        self._record = record
        self._recorded = False

    def _finish(self):
        """Adds the connection's record once, when it ends."""
        if not self._recorded:
            self._recorded = True
            self._owner.ctx.recorder.add("smtp", self._record)

    def connection_made(self, transport):
        mode = (self._setting or {}).get("mode")
        if mode == "drop":
            self._finish()
            transport.close()
            return
        if mode == "stall":
            loop = asyncio.get_event_loop()
            loop.call_later(self._setting.get("seconds", 8), transport.close)
            self._finish()
            return
        super().connection_made(transport)

    def connection_lost(self, error):
        self._finish()
        super().connection_lost(error)


class SmtpServer:
    """Serves on 127.0.0.1:port; serve_forever and shutdown as the other stand-ins have them."""

    def __init__(self, ctx, port, tls_context, user, password):
        self.ctx = ctx
        self.port = port
        self.tls_context = tls_context
        self.user = user
        self.password = password
        self._stopped = None
        owner = self

        class _Controller(Controller):
            def factory(self):
                return owner.session()

        self.controller = _Controller(None, hostname="127.0.0.1", port=port)

    def _authenticate(self, record, setting):
        def check(server, session, envelope, mechanism, auth_data):
            login = getattr(auth_data, "login", b"") or b""
            password = getattr(auth_data, "password", b"") or b""
            record["auth_user"] = login.decode("utf-8", errors="replace")
            if (setting or {}).get("mode") == "reject_auth":
                record["auth_ok"] = False
                return AuthResult(success=False, handled=False)
            ok = (hmac.compare_digest(login, self.user.encode())
                  and hmac.compare_digest(password, self.password.encode()))
            record["auth_ok"] = ok
            return AuthResult(success=ok, handled=False)
        return check

    def session(self):
        setting = self.ctx.modes.take("smtp")
        record = {"time": time.time(), "ehlo": [], "starttls": False, "auth_user": None,
                  "auth_ok": None, "mail_from": None, "rcpt_to": [], "message": None,
                  "mode": (setting or {}).get("mode", "normal")}
        offer_tls = (setting or {}).get("mode") != "no_starttls"
        return _Session(self, setting, record,
                        tls_context=self.tls_context if offer_tls else None,
                        require_starttls=offer_tls, auth_require_tls=True,
                        authenticator=self._authenticate(record, setting),
                        hostname="localhost")

    def serve_forever(self):
        import threading
        self._stopped = threading.Event()
        self.controller.start()
        log.info("smtp listening on %d", self.port)
        self._stopped.wait()

    def shutdown(self):
        try:
            self.controller.stop()
        finally:
            if self._stopped is not None:
                self._stopped.set()
