#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The link with the operator's Canva account, as the maker's web service
// identifies it. The secret is confidential: it is sent to the web service
// only and stored only in the secure store.
struct CanvaConnection {
    QString id;
    QString secret;
    QString name;  // the Canva account's name; empty until the service reports it

    // {"id", "secret", "name"}
    nlohmann::ordered_json toJson() const;
    // None unless `value` is an object with a text "id" and "secret".
    static std::optional<CanvaConnection> fromJson(const nlohmann::ordered_json& value);

    CanvaConnection withName(const QString& newName) const;

    bool operator==(const CanvaConnection&) const = default;
};
