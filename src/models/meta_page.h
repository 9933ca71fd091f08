#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// A Facebook Page that the operator manages, with the Instagram professional
// account tied to it.
struct MetaPage {
    QString id;
    QString name;
    QString instagram;  // the Instagram user name without "@"; may be empty
    bool hasInstagram = false;

    // {"id", "name", "instagram", "hasInstagram"}
    nlohmann::ordered_json toJson() const;
    // None unless `value` is an object with a text "id". A missing or blank
    // name reads as "Page Facebook"; a Page has Instagram when "hasInstagram"
    // is true or an Instagram name is given.
    static std::optional<MetaPage> fromJson(const nlohmann::ordered_json& value);

    bool operator==(const MetaPage&) const = default;
};
