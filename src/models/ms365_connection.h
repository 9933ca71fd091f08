#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// One Microsoft 365 organisation linked on this device. The secret is
// confidential: it is sent to the web service only and stored only in the
// secure store.
struct Ms365Connection {
    QString id;
    QString secret;
    QString screenKey;    // the key players present to read the calendars; empty until reported
    QString name;         // the organisation's name; may be empty
    QStringList domains;  // its mail domains, lower case

    // {"id", "secret", "screenKey", "name", "domains"}
    nlohmann::ordered_json toJson() const;
    // None unless `value` is an object with a text "id" and "secret"; only the
    // text elements of "domains" are kept.
    static std::optional<Ms365Connection> fromJson(const nlohmann::ordered_json& value);

    // The organisation refreshed from the data of a status reply: a non-empty
    // screen key, a non-blank name (trimmed) and a non-empty list of domains
    // (lower-cased) replace the old ones.
    Ms365Connection withStatus(const nlohmann::ordered_json& reply) const;

    // Whether the domain of `mail` (after its last "@", trimmed, lower-cased)
    // is one of the organisation's.
    bool owns(const QString& mail) const;

    // "Name (first domain)", the name, the first domain, or a generic name.
    QString label() const;

    // What calendar items store as their credential address: "ms365site:" and the id.
    QString credentials() const;

    bool operator==(const Ms365Connection&) const = default;
};
