#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

// HTTP header fields in the order they are sent or were received; a name may
// appear more than once.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The value of the first field named `name` (compared without regard to case).
std::optional<QByteArray> findHeader(const HttpHeaders& headers, QByteArrayView name);
