/*
 * Draws a rubric's square tile: its own picture if one can be read, else its pictogram, else the
 * first letter of its name, the last two in white on a gradient. forRubric() makes a tile and
 * showRubric() turns an existing one to another rubric; both find the picture through
 * picturePath(). paintTile() receives all it draws as arguments, and paintEvent() passes it the
 * stored fields. Decoded pictures sit in one cache shared by all tiles.
 */
#include "editors/legal_board/legal_icon_tile.h"

#include "utils/color_utils.h"
#include "widgets/picto_glyph.h"

#include <QCache>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// A rubric's own picture, made small enough for any tile. The stored copies
// never change, so each is read from its file once, not at every drawing.
QImage tilePicture(const QString& path)
{
    // Each picture costs 1, so at most 48 are kept and the least recently used goes first. Hits
    // are returned by value because a later insert may delete the cached object.
    static QCache<QString, QImage> pictures(48);
    if (const QImage* hit = pictures.object(path))
        return *hit;
    QImageReader reader(path);
    // Applies the orientation stored in the file, so the sizes below are those of the upright
    // picture.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // A failed read is not cached: the file is tried again at the next drawing, and the caller
    // falls back to the pictogram or letter.
    if (image.isNull())
        return image;
    const int smaller = std::min(image.width(), image.height());
    // The shorter side is brought to 256 so the picture can still cover a square: 1024 x 512 gets
    // the factor 0.5 and becomes 512 x 256.
    if (smaller > 256)
        image = image.scaled(image.size() * (256.0 / smaller), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The cache owns this heap object; it shares its pixels with the returned image.
    pictures.insert(path, new QImage(image));
    return image;
}

}  // namespace

LegalIconTile::LegalIconTile(std::optional<QString> picto, std::optional<QString> picturePath,
                             QString backgroundMode, QColor color, int size, QString name, QWidget* parent)
    : QWidget(parent),
      picto_(std::move(picto)),
      picturePath_(std::move(picturePath)),
      backgroundMode_(std::move(backgroundMode)),
      color_(color),
      size_(size),
      name_(std::move(name))
{
    setFixedSize(size, size);
    // Clicks and hovering go through to the widget behind, so a tile doesn't block the row or
    // button it sits on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

LegalIconTile* LegalIconTile::forRubric(const LegalRubric& rubric, const LegalFileMap& files, int size,
                                        QWidget* parent)
{
    const QString path = picturePath(rubric, files);
    return new LegalIconTile(rubric.picto, path.isEmpty() ? std::nullopt : std::optional<QString>(path), rubric.iconBg,
                             colorFromHex(rubric.color, QColor(0x2C5D8A)), size, rubric.name, parent);
}

// Sets the same fields as forRubric(), so a reused tile looks like a new one. Plain fields trigger
// no repaint, hence the final update().
void LegalIconTile::showRubric(const LegalRubric& rubric, const LegalFileMap& files, int size)
{
    const QString path = picturePath(rubric, files);
    picto_ = rubric.picto;
    picturePath_ = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    backgroundMode_ = rubric.iconBg;
    color_ = colorFromHex(rubric.color, QColor(0x2C5D8A));
    name_ = rubric.name;
    if (size != size_) {
        size_ = size;
        setFixedSize(size, size);
    }
    update();
}

QString LegalIconTile::picturePath(const LegalRubric& rubric, const LegalFileMap& files)
{
    if (rubric.iconFileName) {
        // A file name absent from the map gives an empty path, just as a rubric without a picture
        // does.
        if (const auto found = files.find(*rubric.iconFileName); found != files.end())
            return found->second;
    }
    return {};
}

void LegalIconTile::paintTile(QPainter* painter, const QRectF& square, const std::optional<QString>& picto,
                              const std::optional<QString>& picturePath, const QString& backgroundMode,
                              const QColor& color, const QString& name)
{
    const qreal s = square.width();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath clip;
    clip.addRoundedRect(square, 0.28 * s, 0.28 * s);

    QColor light = color.toHsl();
    // Raises the lightness by 0.12, capped at 1: 0.45 becomes 0.57. The gradient runs from this
    // tone at the top left to the plain colour at the bottom right.
    light.setHslF(light.hslHueF(), light.hslSaturationF(), std::min<float>(1.0f, light.lightnessF() + 0.12f),
                  color.alphaF());
    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    gradient.setColorAt(0, light);
    gradient.setColorAt(1, color);

    // Checked at every drawing, so a picture whose file has gone is no longer shown even while it
    // is still cached.
    const bool hasPicture = picturePath && !picturePath->isEmpty() && QFileInfo(*picturePath).isFile();
    QImage image;
    if (hasPicture)
        image = tilePicture(*picturePath);
    // Tests the decoded image rather than hasPicture: a file that exists but can't be decoded also
    // takes the fallback below.
    if (!image.isNull()) {
        painter->setClipPath(clip);
        if (backgroundMode == QLatin1String("white")) {
            painter->fillPath(clip, Qt::white);
        } else if (backgroundMode != QLatin1String("none")) {
            // Any mode other than "white" and "none" gets the gradient.
            painter->fillPath(clip, gradient);
        }
        if (backgroundMode == QLatin1String("none")) {
            // Without a background the picture covers the whole square and the clip cuts the
            // excess: in a 40 px tile, 200 x 100 becomes 80 x 40, with 20 px lost on each side.
            const QSizeF scaled = QSizeF(image.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(square.center().x() - scaled.width() / 2, square.center().y() - scaled.height() / 2,
                                scaled.width(), scaled.height());
            painter->drawImage(target, image);
        } else {
            // With a background the whole picture fits inside a 12 % margin: a 40 px tile leaves
            // 30.4 px, so 200 x 100 becomes 30.4 x 15.2, centred.
            const QRectF inner = square.adjusted(0.12 * s, 0.12 * s, -0.12 * s, -0.12 * s);
            const QSizeF scaled = QSizeF(image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
            const QRectF target(inner.center().x() - scaled.width() / 2, inner.center().y() - scaled.height() / 2,
                                scaled.width(), scaled.height());
            painter->drawImage(target, image);
        }
        // The outline is centred on the clip's edge, so clipping would cut off its outer half.
        painter->setClipping(false);
        if (backgroundMode == QLatin1String("white")) {
            painter->setPen(QPen(QColor(0, 0, 0, 31), 1));
            painter->drawPath(clip);
        }
        painter->restore();
        return;
    }

    painter->fillPath(clip, gradient);
    // A pictogram name that PictoGlyph doesn't have leads to the letter, as a missing one does.
    if (picto && PictoGlyph::has(*picto)) {
        const qreal g = 0.64 * s;
        PictoGlyph::paint(painter, QRectF(square.center().x() - g / 2, square.center().y() - g / 2, g, g), *picto,
                          Qt::white);
    } else {
        const QString letter = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
        QFont font = painter->font();
        // A font's pixel size must be above zero, and 0.45 of a 2 px tile would truncate to 0; a
        // 40 px tile gives 18.
        font.setPixelSize(std::max(1, int(0.45 * s)));
        font.setWeight(QFont::ExtraBold);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(square, Qt::AlignCenter, letter);
    }
    painter->restore();
}

void LegalIconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTile(&painter, QRectF(0, 0, size_, size_), picto_, picturePath_, backgroundMode_, color_, name_);
}
