#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Icons drawn from the "Material Icons" font by their Material names
// ("tv", "playlist_play", "delete", …). The installed font holds the filled
// style only: a name ending in "_outlined" that the font does not know draws
// the filled glyph of its base name ("tv_outlined" draws "tv"); callers that
// must tell the two apart use a different colour.
class MaterialIcons {
public:
    // An icon that paints the glyph at whatever size it is asked for; an
    // invalid colour means the theme's on-surface-variant colour. Disabled
    // icons paint at 38 % opacity.
    static QIcon icon(const QString& name, const QColor& color = {});
    static QPixmap pixmap(const QString& name, const QColor& color = {}, int size = 24, qreal devicePixelRatio = 1.0);

    // The text to draw with font(): the glyph's character when its code point
    // is known, else the name itself (drawn through the font's ligatures).
    static QString glyph(const QString& name);
    static bool contains(const QString& name);
    static QFont font(int pixelSize);

    static void paint(QPainter* painter, const QRect& rect, const QString& name, const QColor& color);
};
