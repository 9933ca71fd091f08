/*
 * Paints a miniature of a slide from values set by its owner. Each setter stores its value and
 * asks for a repaint, and paintEvent() then draws background, photo, dark veil and text in that
 * order. Line breaking lives in layoutLines(), which painting and shownLines() share, so the lines
 * reported are the lines drawn. The static functions at the end derive a preview font from an
 * item's family and size.
 */
#include "editors/slide_preview.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

SlidePreview::SlidePreview(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Aperçu"));
    font_ = font();
    font_.setWeight(QFont::Bold);
}

void SlidePreview::setBackground(const QColor& color)
{
    background_ = color;
    update();
}

void SlidePreview::setPhoto(const std::optional<QString>& path)
{
    // The path alone is compared, so a file rewritten under the same path keeps its earlier
    // picture.
    if (path == photoPath_)
        return;
    photoPath_ = path;
    // Dropped first, so that no path or an empty one leaves a null image, for which paintEvent()
    // shows the plain colour.
    photo_ = QImage();
    if (path && !path->isEmpty()) {
        QImageReader reader(*path);
        // Applies the orientation stored in the file, so phone photos stand upright.
        reader.setAutoTransform(true);
        // A preview never needs more than a screen's worth of pixels.
        const QSize size = reader.size();
        // Scaling while decoding saves memory: 4000 x 3000 is read as 1600 x 1200. The limit is
        // square, so it also holds when the orientation swaps the sides. A format that gives no
        // size beforehand is read in full.
        if (size.isValid() && (size.width() > 1600 || size.height() > 1600))
            reader.setScaledSize(size.scaled(1600, 1600, Qt::KeepAspectRatio));
        photo_ = reader.read();
    }
    update();
}

void SlidePreview::setText(const QString& text)
{
    text_ = text;
    setAccessibleDescription(text);
    update();
}

void SlidePreview::setTextColor(const QColor& color)
{
    textColor_ = color;
    update();
}

void SlidePreview::setTextFont(const QFont& font)
{
    font_ = font;
    update();
}

void SlidePreview::setAlignment(const QString& align)
{
    align_ = align;
    update();
}

Qt::Alignment SlidePreview::blockAlignment() const
{
    if (align_ == QLatin1String("left"))
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (align_ == QLatin1String("right"))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignCenter;
}

QSize SlidePreview::sizeHint() const
{
    return {320, kHeight};
}

QStringList SlidePreview::shownLines() const
{
    // Same width as the inner box of paintEvent(): a widget 320 wide gives 304. At least 1,
    // because a widget narrower than its two margins would give a negative width.
    return layoutLines(qMax(1, width() - 2 * kMargin));
}

QStringList SlidePreview::layoutLines(int width) const
{
    QString shown = text_.isEmpty() ? QStringLiteral(" ") : text_;
    // QTextLayout breaks lines at the Unicode line separator, not at "\n".
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetrics metrics(font_);
    QTextLayout layout(shown, font_);
    layout.beginLayout();
    QStringList lines;
    // Two lines at most: the second one takes the rest of the text, elided.
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 2; line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before the line's
        // start and length are read.
        line.setLineWidth(width);
        if (lines.isEmpty()) {
            // The separator that ended the line belongs to its length and is taken out.
            lines << shown.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
        } else {
            // Runs to the end of the text, not of the line, with later breaks turned into blanks:
            // "a\nb\nc" shows "a" and "b c".
            QString rest = shown.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    return lines;
}

void SlidePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), background_);
    if (!photo_.isNull()) {
        // Covering the box: scaled to fill it, centred, cropped.
        const QSize scaled = photo_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 1000 x 1000 photo in a 320 x 90 box is scaled to 320 x 320 and starts at y = -115, so
        // equal parts are cut off above and below.
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        painter.drawImage(target, photo_);
        painter.fillRect(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin), QColor(0, 0, 0, 102));
    }

    const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QStringList lines = layoutLines(inner.width());
    const QFontMetrics metrics(font_);
    const int blockHeight = int(lines.size()) * metrics.lineSpacing();
    // Centres the block in height: the inner box is 74 high, so two lines of 24 start at 8 + (74 -
    // 48) / 2 = 21.
    int y = inner.top() + (inner.height() - blockHeight) / 2;
    Qt::Alignment horizontal = Qt::AlignHCenter;
    if (align_ == QLatin1String("left"))
        horizontal = Qt::AlignLeft;
    else if (align_ == QLatin1String("right"))
        horizontal = Qt::AlignRight;
    painter.setFont(font_);
    painter.setPen(textColor_);
    for (const QString& line : lines) {
        painter.drawText(QRect(inner.left(), y, inner.width(), metrics.lineSpacing()), horizontal | Qt::AlignVCenter,
                         line);
        y += metrics.lineSpacing();
    }
}

int SlidePreview::textItemPixelSize(double fontSize)
{
    // The fraction is dropped: 50 gives 16, while 24 is raised to 10 and 120 is lowered to 28.
    return int(qBound(10.0, fontSize / 3.0, 28.0));
}

QFont SlidePreview::textItemFont(const std::optional<QString>& family, double fontSize)
{
    QFont font;
    const QString name = family.value_or(QString());
    // The players' family names are Android's; the closest local families.
    if (name == QLatin1String("serif")) {
        font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
        font.setStyleHint(QFont::Serif);
    } else if (name == QLatin1String("monospace")) {
        font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        font.setStyleHint(QFont::Monospace);
    } else if (name == QLatin1String("casual")) {
        font.setFamilies({QStringLiteral("Comic Neue"), QStringLiteral("Comic Sans MS"), QStringLiteral("sans-serif")});
        font.setStyleHint(QFont::Decorative);
    } else if (name == QLatin1String("cursive")) {
        font.setFamilies({QStringLiteral("Dancing Script"), QStringLiteral("URW Chancery L"), QStringLiteral("cursive")});
        font.setStyleHint(QFont::Cursive);
    } else if (name.startsWith(QLatin1String("sans-serif"))) {
        // The prefix also catches variants such as "sans-serif-condensed" and "sans-serif-black",
        // told apart below by stretch and weight. A name matching no branch keeps the default
        // family.
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
        font.setStyleHint(QFont::SansSerif);
        if (name == QLatin1String("sans-serif-condensed"))
            font.setStretch(QFont::Condensed);
    }
    font.setWeight(name == QLatin1String("sans-serif-black") ? QFont::Black : QFont::Bold);
    font.setPixelSize(textItemPixelSize(fontSize));
    return font;
}
