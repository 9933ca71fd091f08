/*
 * Doubles each ampersand in a copy of the text: "A & B" becomes "A && B".
 */
#include "ui/plain_button_text.h"

QString plainButtonText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
