#include "app/mainwin/account_platform.h"

#include <QDnsLookup>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QTimer>

#include "app/mainwin/window.h"

namespace tovi::app {
namespace {

class DnsMx final : public MxResolver {
public:
    bool has_mx(const QString& domain) override {
        QDnsLookup lookup(QDnsLookup::MX, domain);
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&lookup, &QDnsLookup::finished, &loop, &QEventLoop::quit);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        lookup.lookup();
        limit.start(kMxTimeoutMs);
        if (!lookup.isFinished()) loop.exec();
        if (!lookup.isFinished()) {
            lookup.abort();
            return false;
        }
        return lookup.error() == QDnsLookup::NoError && !lookup.mailExchangeRecords().isEmpty();
    }
};

class InterfaceMac final : public MacSource {
public:
    std::optional<QString> mac() override { return first_mac_address(); }
};

class WorkerMailer final : public AccountMailer {
public:
    void send(WindowClass& window, const QString& to, const QString& subject, const QString& body) override {
        window.send_email(to, subject, body, {});
    }
    void send_temporary_password(WindowClass& window, const QString& to, const QString& temp_pw) override {
        window.mail(to, QStringLiteral("    "), 7, QStringLiteral("패스워드찾기"), temp_pw);
    }
};

}  // namespace

std::optional<QString> first_mac_address() {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
        const QString hw = i.hardwareAddress();
        // Only Ethernet-like addresses of six groups count.
        if (hw.size() != 17 || hw == QLatin1String("00:00:00:00:00:00")) continue;
        return hw.toLower();
    }
    return std::nullopt;
}

AccountSeams default_account_seams() {
    return AccountSeams{std::make_shared<DnsMx>(), std::make_shared<InterfaceMac>(), std::make_shared<WorkerMailer>()};
}

}  // namespace tovi::app
