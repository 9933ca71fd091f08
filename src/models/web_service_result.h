#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// What one call to the maker's web service gave: the reply's HTTP status (0
// when no reply came) and its body when that is a JSON object (an empty object
// otherwise: no body, a list, plain text, an HTML page). Never changed once made.
class WebServiceResult {
public:
    using Json = nlohmann::ordered_json;

    // The no-answer result: status 0, empty data.
    WebServiceResult() = default;
    // `body` is kept only when it is a JSON object.
    WebServiceResult(qint64 status, Json body);

    qint64 status() const { return status_; }
    const Json& data() const { return data_; }

    // The reply member `key` when it is a text.
    std::optional<QString> text(const char* key) const;

protected:
    // The reply member "error" when it is a text, else empty.
    QString errorMember() const;

private:
    qint64 status_ = 0;
    Json data_ = Json::object();
};
