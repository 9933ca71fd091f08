#include "support/test_tls.h"

#include <QSslConfiguration>

namespace {

const char kAuthority[] = R"(-----BEGIN CERTIFICATE-----
MIIBfTCCASKgAwIBAgICEAAwCgYIKoZIzj0EAwIwJDEiMCAGA1UEAwwZVm9ybGFu
ZSBUYW1ibG9yaW4gdGVzdCBDQTAgFw0wMDAxMDEwMDAwMDBaGA8yMTI2MDEwMTAw
MDAwMFowJDEiMCAGA1UEAwwZVm9ybGFuZSBUYW1ibG9yaW4gdGVzdCBDQTBZMBMG
ByqGSM49AgEGCCqGSM49AwEHA0IABM8Lab3dH6eFs7SJ+ju5mGIffXHDKb6dt6cK
lJbtgrVTMZLJkWdM0PsxHgCRXFVnzgTp4r0Y5uEO8uvf8adKFmSjQjBAMA8GA1Ud
EwEB/wQFMAMBAf8wDgYDVR0PAQH/BAQDAgEGMB0GA1UdDgQWBBSvIlHptC7Fz5up
kS8jeBdJ+Vd7gzAKBggqhkjOPQQDAgNJADBGAiEAl2uu6GVwf7h+ZCPjY1G1UUAs
k+Fk1G6+6VSRkHVz/VoCIQCJ6vLnYzH9HvGbueylfrqdr2QwOL/1Y+mzFEnXtWkQ
Fg==
-----END CERTIFICATE-----
)";

const char kServerCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBujCCAWCgAwIBAgICEAEwCgYIKoZIzj0EAwIwJDEiMCAGA1UEAwwZVm9ybGFu
ZSBUYW1ibG9yaW4gdGVzdCBDQTAgFw0wMDAxMDEwMDAwMDBaGA8yMTI2MDEwMTAw
MDAwMFowFDESMBAGA1UEAwwJMTI3LjAuMC4xMFkwEwYHKoZIzj0CAQYIKoZIzj0D
AQcDQgAE1rN5E3WC+3/lNAYxcv1lne30yHnTylI0hiHmrdLOM936YQzuGxl/P9Ts
Z+7QT0792bzGFmUDwE8sip+qSJg7iKOBjzCBjDAJBgNVHRMEAjAAMA4GA1UdDwEB
/wQEAwIHgDATBgNVHSUEDDAKBggrBgEFBQcDATAaBgNVHREEEzARhwR/AAABggls
b2NhbGhvc3QwHQYDVR0OBBYEFD6zW0QhJ1fIeg3w34NMiTcZYBaEMB8GA1UdIwQY
MBaAFK8iUem0LsXPm6mRLyN4F0n5V3uDMAoGCCqGSM49BAMCA0gAMEUCIQDnuiie
XBvcKlBXqoTM4bpIasXuR0oM7s2qFgaIkz3SjAIgSpxdnd+HVAXZ5nAo4fSKqV01
B9kTUBgTgeA01FgDxIo=
-----END CERTIFICATE-----
)";

const char kServerKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgd4syYQByNtGGbYSB
1GLe2z2mAxxTXMcDfM1YsnWtIKuhRANCAATWs3kTdYL7f+U0BjFy/WWd7fTIedPK
UjSGIeat0s4z3fphDO4bGX8/1Oxn7tBPTv3ZvMYWZQPATyyKn6pImDuI
-----END PRIVATE KEY-----
)";

const char kUntrustedCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBiDCCAS2gAwIBAgICEAIwCgYIKoZIzj0EAwIwFDESMBAGA1UEAwwJMTI3LjAu
MC4xMCAXDTAwMDEwMTAwMDAwMFoYDzIxMjYwMTAxMDAwMDAwWjAUMRIwEAYDVQQD
DAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAAQXhUazFUa+UKT4
rJGZMgW+/H9MQfuJySj96nSucZydAQjo6U/4eJREvshQDE6N1QuHWmz+HaLbQANk
yqnwPFQ9o20wazAJBgNVHRMEAjAAMA4GA1UdDwEB/wQEAwIHgDATBgNVHSUEDDAK
BggrBgEFBQcDATAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwHQYDVR0OBBYE
FJU8Zk78qLq5w8xEyjChjTKh7HNEMAoGCCqGSM49BAMCA0kAMEYCIQDevMmZqRgz
B3lECxiBw3Py33ERfiIglImb6lxyfp1YxQIhAI/c4cJGL6/EwZt4rAG0MnpvG7Wp
LIGLVtSTnZR9mTTS
-----END CERTIFICATE-----
)";

const char kUntrustedKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgu9/nxGwiMd5xigSh
Y3XgAKVylOjgjDS6rjbn2VtQ/dmhRANCAAQXhUazFUa+UKT4rJGZMgW+/H9MQfuJ
ySj96nSucZydAQjo6U/4eJREvshQDE6N1QuHWmz+HaLbQANkyqnwPFQ9
-----END PRIVATE KEY-----
)";

QSslCertificate certificate(const char* pem)
{
    return QSslCertificate(QByteArray(pem), QSsl::Pem);
}

QSslKey key(const char* pem)
{
    return QSslKey(QByteArray(pem), QSsl::Ec, QSsl::Pem);
}

}  // namespace

namespace test_tls {

QSslCertificate authority() { return certificate(kAuthority); }
QSslCertificate serverCertificate() { return certificate(kServerCertificate); }
QSslKey serverKey() { return key(kServerKey); }
QSslCertificate untrustedCertificate() { return certificate(kUntrustedCertificate); }
QSslKey untrustedKey() { return key(kUntrustedKey); }

void trustAuthority()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (configuration.caCertificates().contains(authority()))
        return;
    configuration.addCaCertificate(authority());
    QSslConfiguration::setDefaultConfiguration(configuration);
}

}  // namespace test_tls
