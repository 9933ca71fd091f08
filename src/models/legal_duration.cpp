#include "models/legal_duration.h"

#include <QRegularExpression>

const QList<LegalDuration::Preset>& LegalDuration::presets()
{
    static const QList<Preset> list = {
        {QStringLiteral("10d"), QStringLiteral("10 jours")},
        {QStringLiteral("15d"), QStringLiteral("15 jours")},
        {QStringLiteral("1m"), QStringLiteral("1 mois")},
        {QStringLiteral("2m"), QStringLiteral("2 mois")},
        {QStringLiteral("until"), QStringLiteral("Jusqu'au… (date)")},
        {QStringLiteral("none"), QStringLiteral("Sans date de fin")},
    };
    return list;
}

bool LegalDuration::isPreset(const QString& code)
{
    for (const Preset& p : presets()) {
        if (p.code == code)
            return true;
    }
    return false;
}

std::optional<std::pair<int, QChar>> LegalDuration::parse(const QString& code)
{
    static const QRegularExpression custom(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,3})([dwm])")));
    const QRegularExpressionMatch m = custom.match(code);
    if (!m.hasMatch())
        return std::nullopt;
    const int n = m.captured(1).toInt();
    const QChar unit = m.captured(2).at(0);
    const int max = unit == u'd' ? 365 : unit == u'w' ? 52 : 24;
    if (n < 1 || n > max)
        return std::nullopt;
    return std::make_pair(n, unit);
}

QString LegalDuration::label(const QString& code)
{
    for (const Preset& p : presets()) {
        if (p.code == code)
            return p.label;
    }
    const auto parsed = parse(code);
    if (!parsed)
        return QStringLiteral("2 mois");
    const auto [n, unit] = *parsed;
    const QString plural = n >= 2 ? QStringLiteral("s") : QString();
    if (unit == u'd')
        return QString::number(n) + QStringLiteral(" jour") + plural;
    if (unit == u'w')
        return QString::number(n) + QStringLiteral(" semaine") + plural;
    return QString::number(n) + QStringLiteral(" mois");
}

std::optional<QDate> LegalDuration::lastDay(const QDateTime& start, const QString& code)
{
    const auto parsed = parse(code);
    if (!parsed)
        return std::nullopt;
    const auto [n, unit] = *parsed;
    const QDate day = start.date();
    if (unit == u'd')
        return day.addDays(n);
    if (unit == u'w')
        return day.addDays(7 * n);
    // QDate::addMonths keeps the day of the month, lowered to the last day of
    // a shorter target month (31 January + 1 month = end of February).
    return day.addMonths(n);
}
