#pragma once

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// Pieces shared by the clients of the public search services: reading their
// JSON replies and building their French error messages.
class SearchSupport {
public:
    // The text under key of an object: empty when the key is absent or null;
    // a value of another kind throws nlohmann's type error.
    static QString text(const nlohmann::ordered_json& object, const char* key);

    // The object under key of an object: an empty object when the key is
    // absent or null; a value of another kind throws a type error.
    static const nlohmann::ordered_json& object(const nlohmann::ordered_json& object, const char* key);

    // The list under key of an object reply: null when the reply is not an
    // object or the key is absent or null; a value that is not a list throws a
    // type error.
    static const nlohmann::ordered_json* list(const nlohmann::ordered_json& reply, const char* key);

    // " (code 404)", or empty without a status.
    static QString statusPart(std::optional<int> status);

    // Where the operator finds the built-in keys of this installation.
    static QString keysLocation();
};
