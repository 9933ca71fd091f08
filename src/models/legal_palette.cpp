#include "models/legal_palette.h"

const QList<LegalPaletteColor>& legalPalette()
{
    static const QList<LegalPaletteColor> palette = {
        {QStringLiteral("rose"), QStringLiteral("#D4588A")},
        {QStringLiteral("rouge"), QStringLiteral("#D6514C")},
        {QStringLiteral("orange"), QStringLiteral("#E58A2A")},
        {QStringLiteral("jaune"), QStringLiteral("#D39B16")},
        {QStringLiteral("vert"), QStringLiteral("#2F9E62")},
        {QStringLiteral("sarcelle"), QStringLiteral("#1D9A9C")},
        {QStringLiteral("bleu"), QStringLiteral("#2F7FD1")},
        {QStringLiteral("marine"), QStringLiteral("#2C5D8A")},
        {QStringLiteral("violet"), QStringLiteral("#7C5CC8")},
        {QStringLiteral("gris"), QStringLiteral("#5F7180")},
    };
    return palette;
}

QString legalPaletteHex(const QString& name)
{
    for (const LegalPaletteColor& c : legalPalette()) {
        if (c.name == name)
            return c.hex;
    }
    return {};
}
