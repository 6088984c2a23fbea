/*
 * Passes the file through a fixed series of gates: settings present, signature verified by the
 * external tool, signature copied out as PEM, its signer's name compared with the publisher. The
 * first gate that fails returns a Verdict whose reason says why; trusted is set only after the
 * last. The PEM travels from the tool to OpenSSL through a temporary folder.
 */
#include "platform/codesign/codesign.h"

#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

namespace tovi::platform::codesign {
namespace {

struct Run {
    bool ok = false;
    QString output;
};

// A failed start and a timeout put their own message in output, so verify() can build its reason
// from output either way. The start and the finish each get the full limit.
Run run_tool(const QStringList& args, std::chrono::milliseconds limit) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("osslsigncode"), args);
    Run r;
    if (!p.waitForStarted(static_cast<int>(limit.count()))) {
        r.output = QStringLiteral("osslsigncode를 실행할 수 없습니다");
        return r;
    }
    if (!p.waitForFinished(static_cast<int>(limit.count()))) {
        p.kill();
        p.waitForFinished(1000);
        r.output = QStringLiteral("서명 확인 시간 초과");
        return r;
    }
    r.output = QString::fromUtf8(p.readAll());
    // A crashed process has no meaningful exit code, so the exit status is tested first.
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

std::string last_line(const QString& text) {
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? std::string() : lines.back().trimmed().toStdString();
}

// The one CN of the one signer of the PEM signature at `path`; "" with
// `why` set otherwise.
std::string signer_cn(const std::string& path, std::string* why) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(path.c_str(), "r"), BIO_free);
    if (!bio) {
        *why = "서명을 읽을 수 없습니다";
        return {};
    }
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> p7(PEM_read_bio_PKCS7(bio.get(), nullptr, nullptr, nullptr),
                                                     PKCS7_free);
    if (!p7 || !PKCS7_type_is_signed(p7.get())) {
        *why = "서명 형식이 올바르지 않습니다";
        return {};
    }
    STACK_OF(X509)* signers = PKCS7_get0_signers(p7.get(), nullptr, 0);
    if (!signers || sk_X509_num(signers) != 1) {
        if (signers) sk_X509_free(signers);
        *why = "서명자가 하나가 아닙니다";
        return {};
    }
    X509_NAME* subject = X509_get_subject_name(sk_X509_value(signers, 0));
    // Frees only the stack: the certificates belong to p7, so subject stays valid until p7 goes at
    // the end of the function.
    sk_X509_free(signers);
    // The second search resumes after `at`: with CNs at entries 2 and 4 the first call gives 2,
    // the next gives 4, and the name is refused.
    const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (at < 0 || X509_NAME_get_index_by_NID(subject, NID_commonName, at) >= 0) {
        *why = "서명자 이름(CN)이 하나가 아닙니다";
        return {};
    }
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
    if (n < 0) {
        *why = "서명자 이름을 읽을 수 없습니다";
        return {};
    }
    // Built from the length, so a NUL byte inside the name is kept and takes part in the
    // comparison with publisher.
    std::string cn(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return cn;
}

}  // namespace

Verdict verify(const std::string& file, const std::string& publisher, const std::string& trust_store,
               std::chrono::milliseconds limit) {
    Verdict v;
    if (publisher.empty()) {
        v.reason = "설치 파일 게시자가 설정되지 않았습니다 (INSTALLER_PUBLISHER)";
        return v;
    }
    std::error_code ec;
    if (trust_store.empty() || !std::filesystem::is_regular_file(trust_store, ec)) {
        v.reason = "코드 서명 신뢰 저장소가 없습니다";
        return v;
    }
    const QString in = QString::fromStdString(file);
    const Run check = run_tool({"verify", "-CAfile", QString::fromStdString(trust_store), "-in", in}, limit);
    if (!check.ok || !check.output.contains(QStringLiteral("Signature verification: ok"))) {
        v.reason = "코드 서명 확인 실패: " + last_line(check.output);
        return v;
    }
    // The folder and the PEM in it are removed when verify() returns, after signer_cn() has read
    // it.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        v.reason = "임시 폴더를 만들 수 없습니다";
        return v;
    }
    const QString pem = dir.filePath(QStringLiteral("signature.pem"));
    const Run extract = run_tool({"extract-signature", "-pem", "-in", in, "-out", pem}, limit);
    if (!extract.ok) {
        v.reason = "서명을 꺼낼 수 없습니다: " + last_line(extract.output);
        return v;
    }
    std::string why;
    v.signer = signer_cn(pem.toStdString(), &why);
    if (!why.empty()) {
        v.reason = why;
        return v;
    }
    // The signer is already stored here, so a refused Verdict still names who signed.
    if (v.signer != publisher) {
        v.reason = "서명자가 다릅니다: " + v.signer;
        return v;
    }
    v.trusted = true;
    return v;
}

}  // namespace tovi::platform::codesign
