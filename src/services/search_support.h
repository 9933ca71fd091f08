#pragma once

#include "platform/http_client.h"

#include <QString>
#include <QUrl>
#include <nlohmann/json_fwd.hpp>
#include <chrono>
#include <optional>

// Pieces shared by the clients of the public search services: reading their
// JSON replies and building their French error messages.
class SearchSupport {
public:
    // What came of one request: a reply with a status in 200–299, or a
    // failure, with the reply's status when there was one.
    struct Outcome {
        HttpResponse reply;  // status 0 when no reply came
        std::optional<HttpException::Kind> transportFailure;

        bool ok() const { return !transportFailure && reply.isSuccess(); }
        // The reply's status, when a reply came.
        std::optional<int> status() const;
        // The failure's kind in the words of the messages; "refus du
        // service" when the service answered with an error status.
        QString transportPart() const;
    };

    // The longest reply a search service may send, unless a request says
    // otherwise.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

    // Sends the request; transport failures and statuses outside 200–299
    // come back in the outcome, any other exception passes through. A reply
    // longer than the request's maximum (kMaxReplyBytes when it names none)
    // is a failure.
    static QCoro::Task<Outcome> fetch(HttpClient& http, HttpRequest request);

    // The reply's JSON, read with bounds on its nesting and keys (off the
    // window's thread when it is not small); none when it is not JSON or
    // exceeds a bound.
    static QCoro::Task<std::optional<nlohmann::ordered_json>> readJson(const HttpResponse& reply);
    // The words of the messages for such a reply.
    static QString unreadablePart() { return QStringLiteral("réponse illisible"); }

    // "délai dépassé" for every time-out, otherwise the kind's own French
    // text ("connexion refusée", "serveur introuvable", …); "refus du
    // service" without a kind (the service answered with an error status).
    // Made from the kind of failure alone: the transport's own texts may hold
    // the address and its key.
    static QString transportPart(std::optional<HttpException::Kind> kind);

    // Sets the request's send and receive time-outs; `override` (tests)
    // replaces both.
    static void setTimeouts(HttpRequest& request, std::optional<std::chrono::milliseconds> send,
                            std::chrono::milliseconds receive, std::optional<std::chrono::milliseconds> override);

    // Whether the address is an absolute http or https address.
    static bool isWebAddress(const QUrl& url);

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
