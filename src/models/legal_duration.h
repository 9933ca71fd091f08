#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Display durations of legal-board documents, written as codes:
//  - n days, weeks or months: 1 to 3 digits then "d" (1..365), "w" (1..52)
//    or "m" (1..24), e.g. "10d", "2w", "1m";
//  - "until": the operator gives the last day himself;
//  - "none": the document stays without end.
class LegalDuration {
public:
    struct Preset {
        QString code;
        QString label;
    };

    // The six codes offered first, with their French labels.
    static const QList<Preset>& presets();
    static bool isPreset(const QString& code);

    // (n, unit letter) for a day, week or month code; none for anything else.
    static std::optional<std::pair<int, QChar>> parse(const QString& code);

    // The French label of a code; "2 mois" for a code that means nothing.
    static QString label(const QString& code);

    // The last day shown for a document starting at `start`: the start's
    // calendar date plus n days, n weeks or n months (the day of the month
    // clamped to the target month). The document disappears at local
    // midnight at the end of that day. None for "until", "none" and codes
    // that do not parse.
    static std::optional<QDate> lastDay(const QDateTime& start, const QString& code);
};
