/*
 * Holds the fixed table of item transitions and finds an entry's position or label from the value
 * stored in an item.
 */
#include "widgets/item_transitions.h"

const QList<ItemTransition>& itemTransitions()
{
    // Built on the first call and kept for the rest of the run, so the reference handed out stays
    // valid.
    static const QList<ItemTransition> transitions{
        {QStringLiteral("none"), QStringLiteral("Immobile")},
        {QStringLiteral("fade"), QStringLiteral("Fondu")},
        {QStringLiteral("slide_left"), QStringLiteral("Vers la gauche")},
        {QStringLiteral("slide_right"), QStringLiteral("Vers la droite")},
        {QStringLiteral("slide_up"), QStringLiteral("Vers le haut")},
        {QStringLiteral("slide_down"), QStringLiteral("Vers le bas")},
        {QStringLiteral("cover_left"), QStringLiteral("Recouvrement vers la gauche")},
        {QStringLiteral("cover_right"), QStringLiteral("Recouvrement vers la droite")},
        {QStringLiteral("iris"), QStringLiteral("Iris (cercle qui s’ouvre)")},
        {QStringLiteral("random"), QStringLiteral("Aléatoire")},
    };
    return transitions;
}

int itemTransitionIndex(const std::optional<QString>& value)
{
    if (!value)
        return 0;
    const QList<ItemTransition>& transitions = itemTransitions();
    for (int i = 0; i < transitions.size(); ++i) {
        if (transitions.at(i).value == *value)
            return i;
    }
    // Relies on "none" being first: an unlisted value gives 0, and so the label "Immobile", just
    // like an unset one.
    return 0;
}

QString itemTransitionLabel(const std::optional<QString>& value)
{
    return itemTransitions().at(itemTransitionIndex(value)).label;
}
