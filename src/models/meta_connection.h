#pragma once

#include "models/meta_page.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The link with the operator's Meta account (Facebook Page and Instagram).
// The secret is confidential: it is sent to the web service only and stored
// only in the secure store.
struct MetaConnection {
    QString id;
    QString secret;
    std::optional<MetaPage> page;  // the Page to publish on; none until chosen

    // {"id", "secret", "page"}; "page" only when a Page is chosen.
    nlohmann::ordered_json toJson() const;
    // None unless `value` is an object with a text "id" and "secret"; an
    // unreadable "page" reads as none.
    static std::optional<MetaConnection> fromJson(const nlohmann::ordered_json& value);

    MetaConnection withPage(std::optional<MetaPage> newPage) const;

    bool operator==(const MetaConnection&) const = default;
};
