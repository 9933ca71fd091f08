#pragma once

#include <QList>
#include <QString>

#include <optional>

// A built-in rubric pictogram. The drawings belong to the board editor; the
// model only knows the ids, their French captions and their palette colours.
struct LegalPicto {
    QString id;
    QString label;
    QString colorName;  // a name of legalPalette()

    bool operator==(const LegalPicto&) const = default;

    // The 30 built-in pictograms, in the order they are offered.
    static const QList<LegalPicto>& all();

    static std::optional<LegalPicto> byId(const QString& id);

    // A pictogram for a rubric name, found by keyword; none for a blank name
    // or when no keyword occurs in it.
    static std::optional<LegalPicto> suggest(const QString& name);

    // The text lower-cased, with the French accents and the cedilla removed,
    // ready for keyword matching. Other characters (œ, æ, …) are kept.
    static QString plain(const QString& text);
};
