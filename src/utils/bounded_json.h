#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>

#include <optional>

// Reads JSON text that comes from outside with bounds on its shape, so that
// a hostile text can neither exhaust the stack of code that walks it (nesting)
// nor make the reader slow (an ordered object's cost grows with the square of
// its number of keys). Text beyond a bound is unreadable, like text that is
// not JSON.
struct JsonBounds {
    int maxDepth = 64;      // nested objects and lists
    int maxKeys = 2000;     // keys of one object
};

class BoundedJson {
public:
    // The value, or none when the text is not JSON or exceeds a bound.
    static std::optional<nlohmann::ordered_json> parse(const QByteArray& text, JsonBounds bounds = {});

    // The same, read off the window's thread when the text is not small.
    static QCoro::Task<std::optional<nlohmann::ordered_json>> parseInBackground(QByteArray text,
                                                                                JsonBounds bounds = {});

    // Text up to this size is read where it is asked for.
    static constexpr qsizetype kSmallText = 16 * 1024;
};
