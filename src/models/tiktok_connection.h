#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The link with the operator's TikTok account. The secret is confidential: it
// is sent to the web service only and stored only in the secure store.
struct TikTokConnection {
    QString id;
    QString secret;
    QString name;           // the account's display name; may be empty
    bool canList = true;    // the players may show the account's videos
    bool canUpload = true;  // the application may send videos as drafts

    // {"id", "secret", "name", "canList", "canUpload"}
    nlohmann::ordered_json toJson() const;
    // None unless `value` is an object with a text "id" and "secret". A right
    // is refused only when its member is false.
    static std::optional<TikTokConnection> fromJson(const nlohmann::ordered_json& value);

    // The link refreshed from the data of a status reply: a non-blank name
    // (trimmed) and the rights given as booleans replace the old ones.
    TikTokConnection withStatus(const nlohmann::ordered_json& reply) const;

    bool operator==(const TikTokConnection&) const = default;
};
