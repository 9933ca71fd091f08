#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One document published on a legal board (a PDF file or a picture).
struct LegalDocument {
    QString id;  // version-4 UUID
    QString rubricId;
    QString title;
    QDateTime publishedAt;        // start of display, local time, to the minute
    std::optional<QDate> lastDay; // last day shown; none means no end
    QString fileName;             // a key of the board's files
    QString kind;                 // "pdf" or "image"
    qint64 sizeBytes = 0;

    bool operator==(const LegalDocument&) const = default;

    // "scheduled" before publishedAt, then "shown" up to local midnight at
    // the end of lastDay, "removed" from that instant on.
    QString stateAt(const QDateTime& now) const;

    // dd/MM/ then the year in full, e.g. "05/03/2026".
    static QString frDay(const QDate& date);

    // yyyy-MM-dd and yyyy-MM-ddTHH:mm, from the value's own fields (no zone);
    // the year as formatIsoDate writes it, so that fromJson reads it back.
    static QString isoDay(const QDate& date);
    static QString isoMinute(const QDateTime& dateTime);

    // Reads a document object; none when "fileName" or "rubricId" is missing.
    // A text or number key holding another kind throws a type_error.
    static std::optional<LegalDocument> fromJson(const nlohmann::ordered_json& j);

    // The document object sent to the player.
    nlohmann::ordered_json toJson() const;
};
