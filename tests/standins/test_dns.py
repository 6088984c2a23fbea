"""The DNS server of the sign-up's MX look-up: the test domains only."""

from dnslib import QTYPE, RCODE, DNSRecord

from standin_env import ENV, StandinTest, recorded, run, set_mode, setUpModule  # noqa: F401


def ask(name, qtype="MX", timeout=3):
    host, port = ENV["TOVI_MX_RESOLVER"].rsplit(":", 1)
    return DNSRecord.parse(DNSRecord.question(name, qtype).send(host, int(port), timeout=timeout))


class MailExchanges(StandinTest):
    def test_test_domains_have_mail_exchanges_and_others_do_not_exist(self):
        cases = [("mail.tovi.test", RCODE.NOERROR, ["mx.mail.tovi.test."]),
                 ("Example.COM", RCODE.NOERROR, ["mx.example.com."]),
                 ("sub.example.org", RCODE.NOERROR, ["mx.sub.example.org."]),
                 ("nomx.example", RCODE.NOERROR, []),
                 ("vendor-unknown.kr", RCODE.NXDOMAIN, []),
                 ("example.com.evil", RCODE.NXDOMAIN, [])]
        for name, rcode, hosts in cases:
            with self.subTest(name=name):
                reply = ask(name)
                self.assertEqual(reply.header.rcode, rcode)
                self.assertEqual([str(rr.rdata.label) for rr in reply.rr if rr.rtype == QTYPE.MX], hosts)
        self.assertEqual([r["name"] for r in recorded("dns")], [c[0] for c in cases])
        self.assertEqual(str(ask("mx.mail.tovi.test", "A").rr[0].rdata), "127.0.0.1")

    def test_modes(self):
        set_mode(service="dns", mode="servfail", times=1)
        self.assertEqual(ask("mail.tovi.test").header.rcode, RCODE.SERVFAIL)
        set_mode(service="dns", mode="stall", times=1)
        with self.assertRaises(OSError):
            ask("mail.tovi.test", timeout=1)
        self.assertEqual(ask("mail.tovi.test").header.rcode, RCODE.NOERROR)


if __name__ == "__main__":
    run()
