#include "utils/color_utils.h"

#include <cmath>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString hexByte(int value)
{
    return QString::number(value, 16).rightJustified(2, u'0').toUpper();
}

}  // namespace

QString colorToHex(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return u'#' + hexByte(rgb.red()) + hexByte(rgb.green()) + hexByte(rgb.blue());
}

QColor colorFromHex(const std::optional<QString>& text, const QColor& fallback)
{
    if (!text || text->isEmpty())
        return fallback;
    QString hex = text->trimmed();
    const qsizetype hash = hex.indexOf(u'#');
    if (hash >= 0)
        hex.remove(hash, 1);
    if (hex.size() == 6)
        hex.prepend(QStringLiteral("FF"));
    if (hex.size() != 8)
        return fallback;
    // Digits are checked one by one: QString::toUInt(…, 16) would also take a
    // sign, a "0x" prefix or surrounding spaces.
    quint32 argb = 0;
    for (QChar c : hex) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return fallback;
        argb = argb << 4 | static_cast<quint32>(digit);
    }
    return QColor::fromRgba(argb);
}

double relativeLuminance(const QColor& color)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}
