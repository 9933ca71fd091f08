#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One design of the operator's Canva account, as listed by the web service.
struct CanvaDesign {
    QString id;
    QString title;      // "Sans titre" when the design has none
    QString thumbnail;  // address of a preview image; may be empty
    qint64 width = 0;
    qint64 height = 0;
    qint64 pages = 0;
    qint64 updatedAt = 0;  // seconds since 1970-01-01 UTC; 0 or less: unknown

    // None unless `value` is an object with a text "id". Numbers are truncated;
    // a missing or non-numeric one reads as 0.
    static std::optional<CanvaDesign> fromJson(const nlohmann::ordered_json& value);
    // The designs of an "items" list, in order, unreadable elements left out;
    // empty when `items` is not a list.
    static QList<CanvaDesign> listFromJson(const nlohmann::ordered_json& items);

    bool operator==(const CanvaDesign&) const = default;
};
