#include "models/legal_document.h"

#include "utils/iso_date_time.h"
#include "utils/json_fields.h"

#include <QTime>
#include <QUuid>

#include <limits>

namespace {

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString LegalDocument::stateAt(const QDateTime& now) const
{
    if (now < publishedAt)
        return QStringLiteral("scheduled");
    if (!lastDay)
        return QStringLiteral("shown");
    // Calendar arithmetic: the next day's local midnight, whatever the
    // daylight-saving changes between.
    const QDateTime end(lastDay->addDays(1), QTime(0, 0));
    return now < end ? QStringLiteral("shown") : QStringLiteral("removed");
}

QString LegalDocument::frDay(const QDate& date)
{
    return two(date.day()) + u'/' + two(date.month()) + u'/' + QString::number(date.year());
}

QString LegalDocument::isoDay(const QDate& date)
{
    return formatIsoDate(date);
}

QString LegalDocument::isoMinute(const QDateTime& dateTime)
{
    const QTime t = dateTime.time();
    return isoDay(dateTime.date()) + u'T' + two(t.hour()) + u':' + two(t.minute());
}

std::optional<LegalDocument> LegalDocument::fromJson(const nlohmann::ordered_json& j)
{
    const auto fileName = JsonFields::textAt(j, "fileName");
    const auto rubricId = JsonFields::textAt(j, "rubricId");
    if (!fileName || !rubricId)
        return std::nullopt;

    LegalDocument d;
    d.id = JsonFields::textAt(j, "id").value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
    d.rubricId = *rubricId;
    d.title = JsonFields::textAt(j, "title").value_or(QStringLiteral("Document"));

    // Times are held in local time; a time written with a zone is moved to
    // local time rather than having its fields reinterpreted.
    const std::optional<QString> published = JsonFields::textAt(j, "publishedAt");
    d.publishedAt = published ? parseIsoDateTime(*published).value_or(QDateTime::currentDateTime())
                              : QDateTime::currentDateTime();
    if (const std::optional<QString> last = JsonFields::textAt(j, "lastDay"))
        d.lastDay = parseIsoDateAsWritten(*last);

    d.fileName = *fileName;
    d.kind = JsonFields::textAt(j, "kind").value_or(
        fileName->endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? QStringLiteral("pdf")
                                                                        : QStringLiteral("image"));
    d.sizeBytes = JsonFields::wholeNumberAt(j, "sizeBytes", std::numeric_limits<qint64>::min(),
                                         std::numeric_limits<qint64>::max())
                      .value_or(0);
    return d;
}

nlohmann::ordered_json LegalDocument::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id.toStdString();
    j["rubricId"] = rubricId.toStdString();
    j["title"] = title.toStdString();
    j["publishedAt"] = isoMinute(publishedAt).toStdString();
    if (lastDay)
        j["lastDay"] = isoDay(*lastDay).toStdString();
    j["fileName"] = fileName.toStdString();
    j["kind"] = kind.toStdString();
    j["sizeBytes"] = static_cast<std::int64_t>(sizeBytes);
    return j;
}
