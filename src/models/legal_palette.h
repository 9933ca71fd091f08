#pragma once

#include <QList>
#include <QString>

// One of the ten colours a rubric can take: its French name and its
// "#RRGGBB" value.
struct LegalPaletteColor {
    QString name;
    QString hex;

    bool operator==(const LegalPaletteColor&) const = default;
};

// The rubric colours, in the order they are offered.
const QList<LegalPaletteColor>& legalPalette();

// The "#RRGGBB" value of a palette colour by name; empty for an unknown name.
QString legalPaletteHex(const QString& name);
