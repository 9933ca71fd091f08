#pragma once

#include <QSslCertificate>
#include <QSslKey>

// A test-only certificate authority and a server certificate it signed for
// 127.0.0.1 and localhost (valid 2000–2126), for loopback fakes that speak
// HTTPS, plus a self-signed certificate that nothing trusts. The keys are
// public test fixtures and protect nothing.
namespace test_tls {

QSslCertificate authority();
QSslCertificate serverCertificate();
QSslKey serverKey();
QSslCertificate untrustedCertificate();
QSslKey untrustedKey();

// Adds authority() to the CA certificates of the process's default TLS
// configuration, which every request made from now on starts from. Only test
// executables call this.
void trustAuthority();

}  // namespace test_tls
