#pragma once

#include <QString>

#include <optional>

// A player's IPv4 address as the operator or the network gives it, checked
// and written in its plain form.
//
// Accepted: exactly four groups of 1 to 3 ASCII decimal digits, each from 0 to
// 255, joined by single dots, with nothing before or after. Leading zeros are
// decimal: "010.001.001.001" gives "10.1.1.1". Anything else ("127.1",
// "0x7f.0.0.1", "1.2.3.4/x", " 1.2.3.4", "256.1.1.1") gives none.
//
// Requests to players are built from the normalised text only: QUrl and
// QHostAddress read leading zeros as octal and accept shortened forms.
std::optional<QString> normalizePlayerAddress(const QString& text);

// True for a TCP port a player can listen on: 1 to 65535.
bool isValidPlayerPort(int port);
