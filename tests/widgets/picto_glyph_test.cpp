// The rubric pictograms: one glyph per built-in pictogram, drawn from the
// vector table at any size and colour, decoded defensively.

#include "models/legal_picto.h"
#include "widgets/picto_glyph.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>

namespace {

// Paints one glyph on a transparent square that the target rectangle fills exactly, so one grid
// unit is size / 24 pixels. The alpha read back is then the glyph's own, with no background mixed
// in.
QImage render(const QString& name, int size, const QColor& color)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PictoGlyph::paint(&painter, QRectF(0, 0, size, size), name, color);
    painter.end();
    return image;
}

// The pixel under a point of the 24 x 24 grid.
QColor at(const QImage& image, double x, double y)
{
    // The cast cuts down to the pixel that contains the point: at size 96 the factor is 4, so y =
    // 3.4 gives 13.6 and row 13, which spans 3.25 to 3.5 on the grid.
    const double k = image.width() / 24.0;
    return image.pixelColor(int(x * k), int(y * k));
}

}  // namespace

// Keeps the glyph table and the pictogram list in step both ways: an entry on one side only, or a
// name present twice, makes the sorted lists differ. For an unknown name shapes still gives a list
// that can be dereferenced, only empty.
TEST(PictoGlyphTest, EveryBuiltInPictogramHasAGlyphAndNothingElseDoes)
{
    QStringList ids;
    for (const LegalPicto& picto : LegalPicto::all()) {
        EXPECT_TRUE(PictoGlyph::has(picto.id)) << picto.id.toStdString();
        ids << picto.id;
    }
    QStringList names = PictoGlyph::names();
    names.sort();
    ids.sort();
    EXPECT_EQ(names, ids);
    EXPECT_FALSE(PictoGlyph::has(QString()));
    EXPECT_FALSE(PictoGlyph::has(QStringLiteral("licorne")));
    EXPECT_TRUE(PictoGlyph::shapes(QStringLiteral("licorne"))->isEmpty());
}

TEST(PictoGlyphTest, EachGlyphHasOneTintedShapeAndStaysOnTheGrid)
{
    for (const QString& name : PictoGlyph::names()) {
        SCOPED_TRACE(name.toStdString());
        int tinted = 0;
        QRectF bounds;
        for (const PictoShape& shape : *PictoGlyph::shapes(name)) {
            // Counts partial fills only. A fill of 1 is a solid spot, such as the two small
            // circles of "bus", and a fill of 0 belongs to a stroke.
            tinted += shape.fillOpacity > 0 && shape.fillOpacity < 1 ? 1 : 0;
            EXPECT_FALSE(shape.fillOpacity > 0 && shape.strokeWidth > 0);  // never both
            EXPECT_FALSE(shape.path.isEmpty());
            // The bounds come from the paths alone, without the stroke width. A stroke of 1.8 adds
            // 0.9 on each side, so a path that ends at 22.4 reaches 23.3 and still fits in the 24
            // units.
            bounds = bounds.united(shape.path.boundingRect());
        }
        EXPECT_EQ(tinted, 1);
        EXPECT_GE(bounds.left(), 2.49);
        EXPECT_LE(bounds.right(), 22.4);
        EXPECT_GE(bounds.top(), 3.01);
        EXPECT_LE(bounds.bottom(), 21.1);
    }
}

TEST(PictoGlyphTest, EachGlyphHasItsShapesAndTheRowsTheTableFixes)
{
    const std::map<QString, int> counts{
        {"alerte", 4},    {"alliances", 4}, {"bouclier", 3}, {"bulles", 6},   {"bus", 6},      {"calendrier", 5},
        {"coeur", 3},     {"cone", 4},      {"ecole", 4},    {"epi", 3},      {"famille", 5},  {"feuille", 4},
        {"goutte", 3},    {"groupe", 7},    {"grue", 8},     {"livre", 4},    {"loupe", 4},    {"mairie", 4},
        {"maison", 5},    {"mallette", 5},  {"marches", 5},  {"marteau", 5},  {"megaphone", 5}, {"naissance", 6},
        {"pieces", 5},    {"poubelle", 5},  {"sante", 2},    {"trophee", 5},  {"tulipe", 5},   {"urne", 5}};
    for (const auto& [name, count] : counts) {
        SCOPED_TRACE(name.toStdString());
        const QList<PictoShape>& shapes = *PictoGlyph::shapes(name);
        EXPECT_EQ(shapes.size(), count);
        // The tint is outlined by the next shape, but in the four glyphs whose
        // tint covers only a part of the figure.
        const bool partTint = QStringList{"bus", "calendrier", "maison", "poubelle"}.contains(name);
        for (qsizetype i = 0; i < shapes.size(); ++i) {
            const PictoShape& shape = shapes.at(i);
            if (shape.strokeWidth > 0) {
                const bool thickHandle = (name == "loupe" && shape.strokeWidth == 2.6) ||
                                         (name == "marteau" && shape.strokeWidth == 2.3);
                EXPECT_TRUE(shape.strokeWidth == 1.8 || thickHandle) << shape.strokeWidth;
            }
            if (shape.fillOpacity == 0.28 && !partTint) {
                // A tint in last place has no outline to compare with; stopping here keeps the
                // reads of i + 1 inside the list.
                ASSERT_LT(i + 1, shapes.size());
                EXPECT_EQ(shapes.at(i + 1).fillOpacity, 0);
                EXPECT_EQ(shapes.at(i + 1).strokeWidth, 1.8);
                EXPECT_TRUE(shapes.at(i + 1).path == shape.path);
            }
        }
    }

    // Rows given in full: fill opacity, stroke width, then the operations.
    using Shape = QList<double>;
    // Each row is a flat list: two header numbers, then operation codes with their own numbers. A
    // line (1) takes two, a cubic (2) six, a ring (5) four and a rectangle (6) six, so one number
    // too many or too few shifts all that follows.
    const Shape shield{0.28, 0, 0, 12, 3.5, 1, 19, 6.3, 1, 19, 11.3, 2, 19, 15.9, 16, 19.3, 12, 21,
                       2, 8, 19.3, 5, 15.9, 5, 11.3, 1, 5, 6.3, 4};
    const Shape cone{0.28, 0, 0, 10.2, 4, 1, 13.8, 4, 1, 17.8, 19, 1, 6.2, 19, 4};
    const Shape cross{0.28, 0, 0, 9.5, 4, 1, 14.5, 4, 1, 14.5, 9.5, 1, 20, 9.5, 1, 20, 14.5, 1, 14.5, 14.5,
                      1, 14.5, 20, 1, 9.5, 20, 1, 9.5, 14.5, 1, 4, 14.5, 1, 4, 9.5, 1, 9.5, 9.5, 4};
    const Shape diamond{0.28, 0, 0, 15, 3.3, 1, 17, 5.5, 1, 15, 7.8, 1, 13, 5.5, 4};
    // Turns a tint into its outline by changing the header from 0.28, 0 to 0, 1.8. The row is
    // taken by value, so the tint itself stays as it was.
    const auto outline = [](Shape s) {
        s[0] = 0;
        s[1] = 1.8;
        return s;
    };
    const std::map<QString, QList<Shape>> rows{
        {"alliances", {{0, 1.8, 5, 9, 14.5, 5, 5}, {0, 1.8, 5, 15, 14.5, 5, 5}, diamond, outline(diamond)}},
        {"bus",
         {{0.28, 0, 6, 6.5, 5.6, 11, 5, 1, 1},
          {0, 1.8, 6, 5, 3.5, 14, 14, 2.6, 2.6},
          {0, 1.8, 0, 5, 11.2, 1, 19, 11.2},
          {1, 0, 5, 8.2, 14.3, 1.1, 1.1},
          {1, 0, 5, 15.8, 14.3, 1.1, 1.1},
          {0, 1.8, 0, 7.6, 17.5, 1, 7.6, 20.1, 0, 16.4, 17.5, 1, 16.4, 20.1}}},
        {"bouclier", {shield, outline(shield), {0, 1.8, 0, 9, 12.2, 1, 11.1, 14.3, 1, 15.1, 10}}},
        {"cone",
         {cone, outline(cone), {0, 1.8, 0, 8.6, 10.5, 1, 15.4, 10.5, 0, 7.5, 14.8, 1, 16.5, 14.8},
          {0, 1.8, 0, 4, 19.5, 1, 20, 19.5}}},
        {"sante", {cross, outline(cross)}},
    };
    for (const auto& [name, shapes] : rows) {
        const QList<PictoShape>& drawn = *PictoGlyph::shapes(name);
        ASSERT_EQ(drawn.size(), shapes.size()) << name.toStdString();
        for (qsizetype i = 0; i < shapes.size(); ++i) {
            SCOPED_TRACE(name.toStdString() + " shape " + std::to_string(i));
            EXPECT_EQ(drawn.at(i).fillOpacity, shapes.at(i).at(0));
            EXPECT_EQ(drawn.at(i).strokeWidth, shapes.at(i).at(1));
            // The expected path goes through the same decoder as the drawn one, so this compares
            // the table's numbers only. The decoder has its own tests below.
            EXPECT_TRUE(drawn.at(i).path == PictoGlyph::glyphPath(shapes.at(i)));
        }
    }
}

TEST(PictoGlyphTest, DrawnAtTwoSizesAndTwoColoursByPixel)
{
    // The cross of "sante": its middle is tinted, a corner of the grid and the
    // cross's arm ends are drawn, the space between the arms is empty.
    for (int size : {24, 96}) {
        for (const QColor& color : {QColor(0xD6, 0x51, 0x4C), QColor(0x2F, 0x7F, 0xD1)}) {
            SCOPED_TRACE(std::to_string(size) + " " + color.name().toStdString());
            const QImage image = render(QStringLiteral("sante"), size, color);
            const QColor inside = at(image, 12, 12);
            EXPECT_NEAR(inside.alphaF(), 0.28, 0.03);
            // The image stores colours multiplied by alpha in 8 bits. At alpha 0.28, about 71 of
            // 255, one step is worth 1 / 71 or 0.014 once divided back, which the tolerance has to
            // absorb.
            EXPECT_NEAR(inside.redF(), color.redF(), 0.03);
            EXPECT_NEAR(inside.blueF(), color.blueF(), 0.03);
            const QColor outline = at(image, 12, 4);  // on the top edge's stroke
            // At size 24 this pixel spans 4 to 5 while the stroke ends at 4.9. The stroke covers
            // 0.9 of it, and the tint below lifts the result to about 0.93.
            EXPECT_GT(outline.alphaF(), 0.9);
            EXPECT_EQ(at(image, 5, 5).alpha(), 0);      // between two arms
            EXPECT_EQ(at(image, 1, 22).alpha(), 0);     // off the figure
        }
    }
    // A half-transparent colour tints at 0.14 and strokes at 0.5.
    const QImage faint = render(QStringLiteral("sante"), 96, QColor(0, 0, 0, 128));
    // 128 of 255 is 0.502, and 0.502 x 0.28 is 0.1405: the shape's opacity multiplies the colour's
    // alpha and does not replace it.
    EXPECT_NEAR(at(faint, 12, 12).alphaF(), 0.14, 0.03);
    // The top edge lies at y = 4 and its stroke starts at 3.1, so the row read here, 3.25 to 3.5,
    // has stroke but no tint to raise the alpha.
    EXPECT_NEAR(at(faint, 12, 3.4).alphaF(), 0.5, 0.03);  // the stroke, outside the tint
}

TEST(PictoGlyphTest, PathsUseNonZeroWinding)
{
    // Two rings turning the same way: non-zero winding fills the inner one too.
    const QPainterPath path =
        PictoGlyph::glyphPath({0.28, 0, 5, 12, 12, 8, 8, 5, 12, 12, 4, 4});
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    // The radii are 8 and 4 around one centre. The centre lies in both rings, so the odd-even rule
    // would leave a hole there; (12, 6) is 6 away, between the two.
    EXPECT_TRUE(path.contains(QPointF(12, 12)));
    EXPECT_TRUE(path.contains(QPointF(12, 6)));
    EXPECT_FALSE(path.contains(QPointF(21, 21)));
}

TEST(PictoGlyphTest, DecodingStopsAtAnUnknownCodeOrAShortOperation)
{
    const QList<double> line{0, 1.8, 0, 3, 3, 1, 20, 3};
    const QPainterPath whole = PictoGlyph::glyphPath(line);
    EXPECT_EQ(whole.elementCount(), 2);
    struct Row {
        const char* what;
        QList<double> encoded;
        int elements;
    };
    // The numbers count path elements. The base line has two and a cubic adds three, hence 5 once
    // 2.9 is cut to 2. After code 7 or -1 a complete line follows, so skipping the bad code and
    // reading on would give 3.
    const Row rows[] = {
        {"code 7", line + QList<double>{7, 1, 20, 20}, 2},
        {"code -1", line + QList<double>{-1, 1, 20, 20}, 2},
        {"code 2.9 is a cubic", line + QList<double>{2.9, 5, 5, 6, 6, 7, 7}, 5},
        {"a cubic cut short", line + QList<double>{2, 5, 5, 6, 6, 7}, 2},
        {"a line cut short", line + QList<double>{1, 5}, 2},
        {"a rectangle cut short", line + QList<double>{6, 1, 1, 2, 2, 1}, 2},
        {"not a number", line + QList<double>{1, std::nan(""), 4}, 2},
        {"nothing but the header", {0.28, 0}, 0},
        {"empty", {}, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PictoGlyph::glyphPath(row.encoded).elementCount(), row.elements) << row.what;
}

TEST(PictoGlyphTest, ShapesAreDecodedOncePerNameAndShared)
{
    const PictoShapes first = PictoGlyph::shapes(QStringLiteral("loupe"));
    // Compares the handles, not the lists behind them: a second decoding would give equal shapes
    // in another place.
    EXPECT_EQ(PictoGlyph::shapes(QStringLiteral("loupe")), first);
    PictoGlyph small(QStringLiteral("loupe"), 24, Qt::black);
    PictoGlyph large(QStringLiteral("loupe"), 48, Qt::red);
    EXPECT_EQ(small.size(), QSize(24, 24));
    EXPECT_EQ(large.size(), QSize(48, 48));
    PictoGlyph unknown(QStringLiteral("inconnu"), 30, Qt::black);
    EXPECT_EQ(unknown.size(), QSize(30, 30));
    const QImage nothing = render(QStringLiteral("inconnu"), 30, Qt::black);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(nothing.pixelColor(x, y).alpha(), 0);
}
