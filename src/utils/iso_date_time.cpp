#include "utils/iso_date_time.h"

#include <QRegularExpression>
#include <QTime>

namespace {

struct IsoParts {
    QDate date;
    QTime time;
    std::optional<int> offsetSeconds;  // set when the text has a zone designator
};

std::optional<IsoParts> parseParts(const QString& text)
{
    // date [T|space time [zone]], extended or basic form.
    static const QRegularExpression re(QStringLiteral(
        "^([+-][0-9]{6,9}|[0-9]{4})-?([0-9][0-9])-?([0-9][0-9])"
        "(?:[T ]([0-9][0-9])(?::?([0-9][0-9])(?::?([0-9][0-9])(?:[.,]([0-9]+))?)?)?"
        "( ?[zZ]| ?([+-])([0-9][0-9])(?::?([0-9][0-9]))?)?)?\\z"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    IsoParts parts;
    const int year = m.captured(1).toInt();
    parts.date = QDate(year, m.captured(2).toInt(), m.captured(3).toInt());
    if (!parts.date.isValid())
        return std::nullopt;

    if (m.hasCaptured(4)) {
        const int hour = m.captured(4).toInt();
        const int minute = m.hasCaptured(5) ? m.captured(5).toInt() : 0;
        const int second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        const int ms = m.hasCaptured(7) ? m.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
        parts.time = QTime(hour, minute, second, ms);
        if (!parts.time.isValid())
            return std::nullopt;
        if (m.hasCaptured(8)) {
            int offset = 0;
            if (m.hasCaptured(9)) {
                const int hours = m.captured(10).toInt();
                const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
                if (hours > 23 || minutes > 59)
                    return std::nullopt;
                offset = (hours * 60 + minutes) * 60;
                if (m.captured(9) == QLatin1String("-"))
                    offset = -offset;
            }
            parts.offsetSeconds = offset;
        }
    } else {
        parts.time = QTime(0, 0);
    }
    return parts;
}

}  // namespace

QString formatLocalIsoDateTime(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    return formatIsoDate(local.date()) + u'T' + local.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

std::optional<QDateTime> parseIsoDateTime(const QString& text)
{
    const auto parts = parseParts(text);
    if (!parts)
        return std::nullopt;
    QDateTime result;
    if (parts->offsetSeconds) {
        result = QDateTime(parts->date, parts->time, Qt::UTC).addSecs(-*parts->offsetSeconds).toLocalTime();
    } else {
        result = QDateTime(parts->date, parts->time, Qt::LocalTime);
    }
    if (!result.isValid())
        return std::nullopt;
    return result;
}

std::optional<QDate> parseIsoDateAsWritten(const QString& text)
{
    const auto parts = parseParts(text);
    if (!parts)
        return std::nullopt;
    return parts->date;
}

QString formatIsoDate(const QDate& date)
{
    // Four digits from year 0 to 9999; any other year in the expanded form,
    // a sign and six digits or more, which the reader takes back.
    const int year = date.year();
    QString y;
    if (year >= 0 && year <= 9999) {
        y = QString::number(year).rightJustified(4, u'0');
    } else {
        y = QString::number(year < 0 ? -qint64(year) : qint64(year)).rightJustified(6, u'0');
        y.prepend(year < 0 ? u'-' : u'+');
    }
    return y + u'-' + QString::number(date.month()).rightJustified(2, u'0') + u'-'
        + QString::number(date.day()).rightJustified(2, u'0');
}
