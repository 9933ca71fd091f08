#include "services/google_places_api.h"

#include "config/api_keys.h"
#include "config/endpoints.h"
#include "services/search_support.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {
// Google's own explanation in an error reply: {"error": {"message": "..."}}.
QString googleMessage(const QByteArray& body)
{
    const ordered_json reply = ordered_json::parse(body.begin(), body.end(), nullptr, false);
    if (!reply.is_object())
        return {};
    const auto error = reply.find("error");
    if (error == reply.end() || !error->is_object())
        return {};
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string())
        return {};
    return QString::fromStdString(message->get<std::string>());
}
}  // namespace

GooglePlacesApiException::GooglePlacesApiException(const QString& message) : std::runtime_error(message.toStdString()) {}

QCoro::Task<QList<PlaceCandidate>> GooglePlacesApi::searchText(QString query)
{
    query = query.trimmed();
    if (query.isEmpty())
        co_return QList<PlaceCandidate>();
    HttpRequest request = HttpRequest::post(QUrl(Endpoints::googlePlacesBase() + QStringLiteral("/v1/places:searchText")));
    request.setJsonBody({{"textQuery", query.toStdString()}, {"languageCode", "fr"}});
    request.addHeader("X-Goog-Api-Key", ApiKeys::googleApiKey().toUtf8())
        .addHeader("X-Goog-FieldMask", "places.id,places.displayName,places.formattedAddress");
    SearchSupport::setTimeouts(request, 8s, 8s, timeoutOverride_);
    const SearchSupport::Outcome outcome = co_await SearchSupport::fetch(http_, std::move(request));
    if (!outcome.ok())
        throw GooglePlacesApiException(failureMessage(outcome.status(), outcome.transportPart(), outcome.reply.body));
    const std::optional<ordered_json> reply = co_await SearchSupport::readJson(outcome.reply);
    if (!reply)
        throw GooglePlacesApiException(failureMessage(std::nullopt, SearchSupport::unreadablePart(), {}));
    co_return parsePlaces(*reply);
}

QList<PlaceCandidate> GooglePlacesApi::parsePlaces(const ordered_json& reply)
{
    QList<PlaceCandidate> places;
    const ordered_json* list = SearchSupport::list(reply, "places");
    if (!list)
        return places;
    for (const ordered_json& entry : *list) {
        if (!entry.is_object())
            continue;
        QString displayName;
        const auto name = entry.find("displayName");
        if (name != entry.end() && name->is_object())
            displayName = SearchSupport::text(*name, "text");
        PlaceCandidate place(SearchSupport::text(entry, "id"), displayName, SearchSupport::text(entry, "formattedAddress"));
        if (!place.id().isEmpty())
            places.append(std::move(place));
    }
    return places;
}

QString GooglePlacesApi::failureMessage(std::optional<int> status, const QString& transport, const QByteArray& body)
{
    const QString google = googleMessage(body);
    QString message = QStringLiteral("Recherche impossible") + SearchSupport::statusPart(status) + QStringLiteral(". ");
    if (!google.isEmpty())
        message += QStringLiteral("Google indique : \"") + google + QStringLiteral("\".");
    else
        message += transport;
    message += QStringLiteral(
                   "\n\nCauses les plus courantes pour ce type d'erreur : \"Places API (New)\" pas activée sur le "
                   "projet Google Cloud (l'ancienne \"Places API\" ne suffit pas, ce sont deux API distinctes), "
                   "facturation non configurée sur le projet (obligatoire même pour rester dans le quota gratuit), "
                   "ou une restriction de la clé qui exclut \"Places API (New)\". Vérifiez ces trois points dans "
                   "Google Cloud Console, ou la clé elle-même dans ")
        + SearchSupport::keysLocation() + QLatin1Char('.');
    return message;
}
