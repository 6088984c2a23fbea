/*
 * Answers whether a mail domain can receive mail and which hardware address the PC has, and passes
 * the account mails on to the window. mx_resolver reads its setting while the seams are being
 * built, so a later change of the setting does not reach a resolver already made. Both resolvers
 * turn a failed look-up into false, so a caller cannot tell a dead network from a domain without
 * mail. The default seams carry a null mailer; window_mailer makes one that only refers to the
 * window, which must outlive it.
 */
#include "app/mainwin/account_platform.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <QDnsLookup>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QTimer>
#include <QUrl>
#include <cstdlib>

#include "app/mainwin/window.h"
#include "platform/env/environment.h"

namespace tovi::app {
namespace {

class DnsMx final : public MxResolver {
public:
    bool has_mx(const QString& domain) override {
        QDnsLookup lookup(QDnsLookup::MX, domain);
        // QDnsLookup reports by signal, so a local event loop turns it into a blocking call that
        // ends on the answer or the timer, whichever comes first. Other events of the thread are
        // still handled meanwhile, so slots can run before this method returns.
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&lookup, &QDnsLookup::finished, &loop, &QEventLoop::quit);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        lookup.lookup();
        limit.start(kMxTimeoutMs);
        if (!lookup.isFinished()) loop.exec();
        // Still unfinished here means that the timer ended the loop.
        if (!lookup.isFinished()) {
            lookup.abort();
            return false;
        }
        return lookup.error() == QDnsLookup::NoError && !lookup.mailExchangeRecords().isEmpty();
    }
};

// The one DNS server at `address`:`port` answers, in place of the system's
// resolvers (Qt's look-up cannot be pointed at another port).
class ServerMx final : public MxResolver {
public:
    ServerMx(const in_addr& address, std::uint16_t port) : address_(address), port_(port) {}

    bool has_mx(const QString& domain) override {
        // DNS carries the ASCII form of an international name. A name that cannot be converted
        // comes back empty and counts as having no MX record.
        const QByteArray name = QUrl::toAce(domain);
        if (name.isEmpty()) return false;
        struct __res_state state {};
        if (res_ninit(&state) != 0) return false;
        // res_ninit has filled in the system's servers; one entry replaces them so that no other
        // server is asked.
        state.nscount = 1;
        state.nsaddr_list[0] = sockaddr_in{};
        state.nsaddr_list[0].sin_family = AF_INET;
        state.nsaddr_list[0].sin_port = htons(port_);
        state.nsaddr_list[0].sin_addr = address_;
        // This field counts whole seconds: 5000 / 1000 gives 5, with a single try.
        state.retrans = kMxTimeoutMs / 1000;
        state.retry = 1;
        unsigned char answer[NS_PACKETSZ * 4];
        const int size = res_nquery(&state, name.constData(), ns_c_in, ns_t_mx, answer, sizeof answer);
        res_nclose(&state);
        ns_msg message;
        if (size < 0 || ns_initparse(answer, size, &message) != 0) return false;
        // The answer section may hold other record types too, such as a CNAME ahead of the MX
        // record, so each record is looked at.
        for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
            ns_rr record;
            if (ns_parserr(&message, ns_s_an, i, &record) == 0 && ns_rr_type(record) == ns_t_mx) return true;
        }
        return false;
    }

private:
    in_addr address_;
    std::uint16_t port_;
};

// TOVI_MX_RESOLVER ("127.0.0.1:port") names the DNS server of the look-up;
// unset, the system's resolvers answer. A value that is no IPv4 address and
// port counts as unset.
std::shared_ptr<MxResolver> mx_resolver() {
    const QString text = QString::fromStdString(env::mx_resolver().value_or(std::string())).trimmed();
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    bool port_ok = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&port_ok) : 0;
    in_addr address{};
    if (port_ok && port > 0 && port < 65536 &&
        ::inet_pton(AF_INET, text.left(colon).toLatin1().constData(), &address) == 1)
        return std::make_shared<ServerMx>(address, static_cast<std::uint16_t>(port));
    return std::make_shared<DnsMx>();
}

class InterfaceMac final : public MacSource {
public:
    std::optional<QString> mac() override { return first_mac_address(); }
};

class WorkerMailer final : public AccountMailer {
public:
    explicit WorkerMailer(WindowClass& window) : window_(window) {}
    void send(const QString& to, const QString& subject, const QString& body) override {
        window_.send_email(to, subject, body, {});
    }
    void send_temporary_password(const QString& to, const QString& temp_pw) override {
        window_.mail(to, QStringLiteral("    "), 7, QStringLiteral("패스워드찾기"), temp_pw);
    }

private:
    WindowClass& window_;
};

}  // namespace

std::optional<QString> first_mac_address() {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        // Only the loopback flag is tested, so an interface that is down still counts.
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
        const QString hw = i.hardwareAddress();
        // Only Ethernet-like addresses of six groups count.
        if (hw.size() != 17 || hw == QLatin1String("00:00:00:00:00:00")) continue;
        return hw.toLower();
    }
    return std::nullopt;
}

AccountSeams default_account_seams() { return AccountSeams{mx_resolver(), std::make_shared<InterfaceMac>(), nullptr}; }

std::shared_ptr<AccountMailer> window_mailer(WindowClass& window) { return std::make_shared<WorkerMailer>(window); }

}  // namespace tovi::app
