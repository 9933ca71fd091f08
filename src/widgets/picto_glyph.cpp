/*
 * Draws small named pictograms from shapes encoded as lists of numbers on a 24 by 24 grid. A name
 * is looked up in a constant table, each of its shapes is decoded by glyphPath() into a painter
 * path with a fill opacity and a stroke width, and the result is cached and shared by everything
 * that shows that name. paintShapes() then scales the grid to the target square and applies one
 * colour. The widget holds on to its decoded shapes, so repainting needs no lookup, while the
 * static paint() looks them up on each call.
 */
#include "widgets/picto_glyph.h"

#include <QHash>
#include <QPainter>

#include <cmath>
#include <map>

namespace {

// Operation codes of the encoded shapes.
constexpr double M = 0;  // move to x y
constexpr double L = 1;  // line to x y
constexpr double C = 2;  // cubic to x1 y1 x2 y2 x y
// Code 3, a quadratic curve with four operands, has no constant here but is decoded by glyphPath()
// all the same.
constexpr double Z = 4;  // close
constexpr double O = 5;  // oval cx cy rx ry
constexpr double R = 6;  // rounded rectangle x y w h rx ry

// Conventions: one tinted shape per glyph at 0.28, outlines 1.8 wide, solid
// details at 1 with no outline; points within 2.49..22.4 across and
// 3.01..21.1 down.
using Shape = QList<double>;
using Glyph = QList<Shape>;

// The first two numbers of a shape are its fill opacity and stroke width, and the operations start
// at index 2. Replacing those two keeps the same contour but strokes it instead of filling it. The
// shape must therefore hold at least two numbers.
Shape outlineOf(const Shape& tinted, double width = 1.8)
{
    Shape s = tinted;
    s[0] = 0;
    s[1] = width;
    return s;
}

// A tinted shape followed by its outline.
Glyph tintedAndOutlined(const Shape& tinted)
{
    return {tinted, outlineOf(tinted)};
}

// The left side is taken by value, so appending to it leaves the caller's glyph as it was.
Glyph operator+(Glyph a, const Glyph& b)
{
    a += b;
    return a;
}

const std::map<QString, Glyph>& glyphTable()
{
    // Built on the first call and kept until the program ends. Shapes are painted in list order,
    // so later ones lie on top: "alerte" is a tinted triangle, its outline, a vertical line and a
    // dot, four shapes in all. Widths may differ from 1.8, as with the 2.6 line of "loupe" and the
    // 2.3 line of "marteau". A shape may hold several separate contours, each begun by its own M,
    // O or R.
    static const std::map<QString, Glyph> table{
        {QStringLiteral("alerte"),
         tintedAndOutlined({0.28, 0, M, 12, 3.6, C, 12.6, 3.6, 13.1, 3.9, 13.4, 4.4, L, 21.3, 18.2, C, 21.8, 19.1,
                            21.2, 20.4, 20, 20.4, L, 4, 20.4, C, 2.8, 20.4, 2.5, 19.3, 2.7, 18.2, L, 10.6, 4.4, C,
                            10.9, 3.9, 11.4, 3.6, 12, 3.6, Z}) +
             Glyph{{0, 1.8, M, 12, 9.2, L, 12, 13.8}, {1, 0, O, 12, 17, 1.1, 1.1}}},
        {QStringLiteral("alliances"),
         Glyph{{0, 1.8, O, 9, 14.5, 5, 5}, {0, 1.8, O, 15, 14.5, 5, 5}} +
             tintedAndOutlined({0.28, 0, M, 15, 3.3, L, 17, 5.5, L, 15, 7.8, L, 13, 5.5, Z})},
        {QStringLiteral("bouclier"),
         tintedAndOutlined({0.28, 0, M, 12, 3.5, L, 19, 6.3, L, 19, 11.3, C, 19, 15.9, 16, 19.3, 12, 21, C, 8, 19.3, 5,
                            15.9, 5, 11.3, L, 5, 6.3, Z}) +
             Glyph{{0, 1.8, M, 9, 12.2, L, 11.1, 14.3, L, 15.1, 10}}},
        {QStringLiteral("bulles"),
         tintedAndOutlined({0.28, 0, M, 10, 9, L, 20, 9, C, 21.1, 9, 22, 9.9, 22, 11, L, 22, 16, C, 22, 17.1, 21.1,
                            18, 20, 18, L, 17, 18, L, 14, 20.8, L, 14, 18, L, 10, 18, C, 8.9, 18, 8, 17.1, 8, 16, L, 8,
                            11, C, 8, 9.9, 8.9, 9, 10, 9, Z}) +
             Glyph{{0, 1.8, M, 16, 6.5, L, 16, 5.5, C, 16, 4.4, 15.1, 3.5, 14, 3.5, L, 4.5, 3.5, C, 3.4, 3.5, 2.5,
                    4.4, 2.5, 5.5, L, 2.5, 11.5, C, 2.5, 12.6, 3.4, 13.5, 4.5, 13.5, L, 5.2, 13.5, L, 5.2, 16, L, 7.6,
                    14},
                   {1, 0, O, 11.6, 13.5, 0.95, 0.95},
                   {1, 0, O, 15, 13.5, 0.95, 0.95},
                   {1, 0, O, 18.4, 13.5, 0.95, 0.95}}},
        {QStringLiteral("bus"),
         Glyph{{0.28, 0, R, 6.5, 5.6, 11, 5, 1, 1},
               {0, 1.8, R, 5, 3.5, 14, 14, 2.6, 2.6},
               {0, 1.8, M, 5, 11.2, L, 19, 11.2},
               {1, 0, O, 8.2, 14.3, 1.1, 1.1},
               {1, 0, O, 15.8, 14.3, 1.1, 1.1},
               {0, 1.8, M, 7.6, 17.5, L, 7.6, 20.1, M, 16.4, 17.5, L, 16.4, 20.1}}},
        {QStringLiteral("calendrier"),
         Glyph{{0.28, 0, R, 4, 5.5, 16, 4.5, 2, 2},
               {0, 1.8, R, 4, 5.5, 16, 14.5, 2.4, 2.4},
               {0, 1.8, M, 4, 10, L, 20, 10},
               {0, 1.8, M, 8.5, 3.2, L, 8.5, 7, M, 15.5, 3.2, L, 15.5, 7},
               {1, 0, M, 12, 12, L, 12.82, 14.17, L, 15.14, 14.28, L, 13.33, 15.73, L, 13.94, 17.97, L, 12, 16.7,
                L, 10.06, 17.97, L, 10.67, 15.73, L, 8.86, 14.28, L, 11.18, 14.17, Z}}},
        {QStringLiteral("coeur"),
         tintedAndOutlined({0.28, 0, M, 12, 20, C, 5, 15.5, 2.6, 12, 2.6, 8.5, C, 2.6, 5.7, 4.7, 3.6, 7.5, 3.6, C, 9.5,
                            3.6, 11, 4.6, 12, 6.2, C, 13, 4.6, 14.5, 3.6, 16.5, 3.6, C, 19.3, 3.6, 21.4, 5.7, 21.4, 8.5,
                            C, 21.4, 12, 19, 15.5, 12, 20, Z}) +
             Glyph{{0, 1.8, M, 6, 8.6, C, 6, 7.4, 6.8, 6.6, 8, 6.6}}},
        {QStringLiteral("cone"),
         tintedAndOutlined({0.28, 0, M, 10.2, 4, L, 13.8, 4, L, 17.8, 19, L, 6.2, 19, Z}) +
             Glyph{{0, 1.8, M, 8.6, 10.5, L, 15.4, 10.5, M, 7.5, 14.8, L, 16.5, 14.8},
                   {0, 1.8, M, 4, 19.5, L, 20, 19.5}}},
        {QStringLiteral("ecole"),
         tintedAndOutlined({0.28, 0, M, 12, 5, L, 22, 9.5, L, 12, 14, L, 2.5, 9.5, Z}) +
             Glyph{{0, 1.8, M, 6.5, 11.6, L, 6.5, 16, C, 6.5, 17.5, 9, 19, 12, 19, C, 15, 19, 17.5, 17.5, 17.5, 16, L,
                    17.5, 11.6},
                   {0, 1.8, M, 20, 10.4, L, 20, 16}}},
        {QStringLiteral("epi"),
         tintedAndOutlined({0.28, 0, O, 9.9, 8.2, 1.7, 2.4, O, 14.1, 8.2, 1.7, 2.4, O, 9.9, 12, 1.7, 2.4, O, 14.1, 12,
                            1.7, 2.4, O, 9.9, 15.8, 1.7, 2.4, O, 14.1, 15.8, 1.7, 2.4}) +
             Glyph{{0, 1.8, M, 12, 21, L, 12, 4}}},
        {QStringLiteral("famille"),
         tintedAndOutlined({0.28, 0, M, 3, 20, C, 3, 15.6, 5.5, 13, 9, 13, C, 12.5, 13, 15, 15.6, 15, 20, Z}) +
             Glyph{{0, 1.8, O, 9, 7.6, 3.2, 3.2},
                   {0, 1.8, O, 17.6, 11, 2.2, 2.2},
                   {0, 1.8, M, 15.2, 16, C, 15.8, 15.6, 16.6, 15.4, 17.6, 15.4, C, 19.6, 15.4, 21, 17.2, 21, 20}}},
        {QStringLiteral("feuille"),
         tintedAndOutlined({0.28, 0, M, 5, 19, C, 4, 11, 9, 4.6, 20, 4, C, 20, 14, 14, 20, 5, 19, Z}) +
             Glyph{{0, 1.8, M, 5, 19, C, 9, 14, 12.5, 11, 16, 8}, {0, 1.8, M, 3, 21, L, 5, 19}}},
        {QStringLiteral("goutte"),
         tintedAndOutlined({0.28, 0, M, 12, 3.5, C, 15, 7.5, 18.5, 11.5, 18.5, 14.5, C, 18.5, 18.1, 15.6, 21, 12, 21,
                            C, 8.4, 21, 5.5, 18.1, 5.5, 14.5, C, 5.5, 11.5, 9, 7.5, 12, 3.5, Z}) +
             Glyph{{0, 1.8, M, 8.8, 14.8, C, 8.8, 16.6, 10, 17.9, 11.6, 18.1}}},
        {QStringLiteral("groupe"),
         tintedAndOutlined({0.28, 0, M, 7.5, 20, C, 7.5, 16.4, 9.5, 14.2, 12, 14.2, C, 14.5, 14.2, 16.5, 16.4, 16.5, 20,
                            Z}) +
             Glyph{{0, 1.8, O, 12, 9.6, 2.6, 2.6},
                   {0, 1.8, O, 5.6, 9, 2, 2},
                   {0, 1.8, O, 18.4, 9, 2, 2},
                   {0, 1.8, M, 2.6, 18.5, C, 2.6, 15.5, 3.8, 13.8, 5.6, 13.8, C, 6.4, 13.8, 7.1, 14.1, 7.6, 14.6},
                   {0, 1.8, M, 21.4, 18.5, C, 21.4, 15.5, 20.2, 13.8, 18.4, 13.8, C, 17.6, 13.8, 16.9, 14.1, 16.4,
                    14.6}}},
        {QStringLiteral("grue"),
         tintedAndOutlined({0.28, 0, R, 6.6, 7, 3, 13.2, 0.5, 0.5}) +
             Glyph{{0, 1.8, M, 3, 7, L, 21, 7},
                   {0, 1.8, M, 8.1, 7, L, 8.1, 3.6, L, 14, 7},
                   {0, 1.8, M, 18, 7, L, 18, 12.4},
                   {0, 1.8, R, 16, 12.4, 4, 3.4, 0.6, 0.6},
                   {0, 1.8, M, 3.6, 20.4, L, 12.6, 20.4},
                   {1, 0, R, 3, 7.8, 2.6, 2.2, 0.4, 0.4}}},
        {QStringLiteral("livre"),
         tintedAndOutlined({0.28, 0, M, 12, 6.5, C, 9.5, 4.8, 6, 4.5, 3, 5, L, 3, 18.5, C, 6, 18, 9.5, 18.3, 12, 20,
                            C, 14.5, 18.3, 18, 18, 21, 18.5, L, 21, 5, C, 18, 4.5, 14.5, 4.8, 12, 6.5, Z}) +
             Glyph{{0, 1.8, M, 12, 6.5, L, 12, 20}, {0, 1.8, M, 5.6, 8.6, C, 7, 8.4, 8.6, 8.6, 9.8, 9.2}}},
        {QStringLiteral("loupe"),
         tintedAndOutlined({0.28, 0, O, 10.5, 10.5, 6, 6}) +
             Glyph{{0, 2.6, M, 15, 15, L, 20.5, 20.5}, {0, 1.8, M, 7.5, 10.2, C, 7.5, 8.7, 8.7, 7.5, 10.2, 7.5}}},
        {QStringLiteral("mairie"),
         tintedAndOutlined({0.28, 0, M, 3, 9, L, 12, 3.6, L, 21, 9, Z}) +
             Glyph{{0, 1.8, M, 6, 11.5, L, 6, 17, M, 10, 11.5, L, 10, 17, M, 14, 11.5, L, 14, 17, M, 18, 11.5, L, 18,
                    17},
                   {0, 1.8, M, 3, 20, L, 21, 20}}},
        {QStringLiteral("maison"),
         Glyph{{0.28, 0, M, 5.6, 10.8, L, 12, 5.2, L, 18.4, 10.8, L, 18.4, 20, L, 5.6, 20, Z},
               {0, 1.8, M, 3, 12, L, 12, 4, L, 21, 12},
               {0, 1.8, M, 5.6, 10.6, L, 5.6, 20, L, 18.4, 20, L, 18.4, 10.6},
               {0, 1.8, R, 10, 14, 4, 6, 0.8, 0.8},
               {0, 1.8, M, 16.2, 6.6, L, 16.2, 4.2}}},
        {QStringLiteral("mallette"),
         tintedAndOutlined({0.28, 0, R, 3, 7.5, 18, 12, 2, 2}) +
             Glyph{{0, 1.8, M, 9, 7.5, L, 9, 5.5, C, 9, 4.7, 9.7, 4, 10.5, 4, L, 13.5, 4, C, 14.3, 4, 15, 4.7, 15, 5.5,
                    L, 15, 7.5},
                   {0, 1.8, M, 3, 12.5, L, 21, 12.5},
                   {1, 0, R, 10.8, 11.3, 2.4, 2.4, 0.5, 0.5}}},
        {QStringLiteral("marches"),
         tintedAndOutlined({0.28, 0, M, 6, 3.5, L, 14.5, 3.5, L, 19, 8, L, 19, 20.5, L, 6, 20.5, Z}) +
             Glyph{{0, 1.8, M, 14.5, 3.5, L, 14.5, 8, L, 19, 8},
                   {0, 1.8, M, 15, 11.5, C, 14.3, 10.8, 13.5, 10.5, 12.5, 10.5, C, 10.6, 10.5, 9.3, 12.2, 9.3, 14, C,
                    9.3, 15.8, 10.6, 17.5, 12.5, 17.5, C, 13.5, 17.5, 14.3, 17.2, 15, 16.5},
                   {0, 1.8, M, 8, 13.2, L, 12.5, 13.2, M, 8, 15, L, 12, 15}}},
        {QStringLiteral("marteau"),
         tintedAndOutlined({0.28, 0, M, 9.5, 3.5, L, 15.5, 9.5, L, 12.5, 12.5, L, 6.5, 6.5, Z}) +
             Glyph{{0, 2.3, M, 14, 11, L, 20, 17},
                   {0, 1.8, R, 3, 18, 11, 3, 1.5, 1.5},
                   {0, 1.8, M, 8.2, 5, L, 14, 10.8}}},
        {QStringLiteral("megaphone"),
         tintedAndOutlined({0.28, 0, M, 4, 10, L, 9, 10, L, 17, 5, L, 17, 19, L, 9, 14, L, 4, 14, Z}) +
             Glyph{{0, 1.8, M, 6.8, 14, L, 8, 19, L, 10.4, 19, L, 10, 14.6},
                   {0, 1.8, M, 19.4, 9.6, C, 20.4, 10.8, 20.4, 13.2, 19.4, 14.4},
                   {0, 1.8, M, 21, 7.6, C, 22.4, 9.8, 22.4, 14.2, 21, 16.4}}},
        {QStringLiteral("naissance"),
         tintedAndOutlined({0.28, 0, M, 12, 4, C, 16.4, 4, 20, 7.6, 20, 12, L, 12, 12, Z}) +
             Glyph{{0, 1.8, M, 4, 12, L, 20, 12, C, 20, 14.8, 17.8, 16.5, 15, 16.5, L, 9, 16.5, C, 6.2, 16.5, 4, 14.8,
                    4, 12},
                   {0, 1.8, M, 4, 12, L, 3.2, 8.6, L, 2.6, 8.6},
                   {0, 1.8, O, 8, 19, 1.8, 1.8},
                   {0, 1.8, O, 16, 19, 1.8, 1.8}}},
        {QStringLiteral("pieces"),
         tintedAndOutlined({0.28, 0, O, 12, 6.5, 7, 2.5}) +
             Glyph{{0, 1.8, M, 5, 6.5, L, 5, 17.5, M, 19, 6.5, L, 19, 17.5},
                   {0, 1.8, M, 5, 10.2, C, 5, 11.6, 8.1, 12.7, 12, 12.7, C, 15.9, 12.7, 19, 11.6, 19, 10.2, M, 5, 13.9,
                    C, 5, 15.3, 8.1, 16.4, 12, 16.4, C, 15.9, 16.4, 19, 15.3, 19, 13.9},
                   {0, 1.8, M, 5, 17.5, C, 5, 18.9, 8.1, 20, 12, 20, C, 15.9, 20, 19, 18.9, 19, 17.5}}},
        {QStringLiteral("poubelle"),
         Glyph{{0.28, 0, M, 6.4, 8.6, L, 17.6, 8.6, L, 16.6, 20.4, L, 7.4, 20.4, Z},
               {0, 1.8, M, 4, 6.6, L, 20, 6.6},
               {0, 1.8, M, 10, 6.6, L, 10, 4, L, 14, 4, L, 14, 6.6},
               {0, 1.8, M, 6, 8.6, L, 7.2, 20.4, L, 16.8, 20.4, L, 18, 8.6},
               {0, 1.8, M, 10, 11, L, 10.3, 17.6, M, 14, 11, L, 13.7, 17.6}}},
        {QStringLiteral("sante"),
         tintedAndOutlined({0.28, 0, M, 9.5, 4, L, 14.5, 4, L, 14.5, 9.5, L, 20, 9.5, L, 20, 14.5, L, 14.5, 14.5, L,
                            14.5, 20, L, 9.5, 20, L, 9.5, 14.5, L, 4, 14.5, L, 4, 9.5, L, 9.5, 9.5, Z})},
        {QStringLiteral("trophee"),
         tintedAndOutlined({0.28, 0, M, 7, 4, L, 17, 4, L, 17, 9, C, 17, 12, 14.8, 14, 12, 14, C, 9.2, 14, 7, 12, 7, 9,
                            Z}) +
             Glyph{{0, 1.8, M, 7, 6, L, 4.6, 6, C, 4.6, 9, 5.5, 10.5, 7.3, 10.8, M, 17, 6, L, 19.4, 6, C, 19.4, 9,
                    18.5, 10.5, 16.7, 10.8},
                   {0, 1.8, M, 12, 14, L, 12, 17.5},
                   {0, 1.8, R, 8, 17.5, 8, 3, 1, 1}}},
        {QStringLiteral("tulipe"),
         tintedAndOutlined({0.28, 0, M, 7.5, 5, L, 10, 7.5, L, 12, 4, L, 14, 7.5, L, 16.5, 5, L, 16.5, 9.5, C, 16.5, 12,
                            14.5, 13.5, 12, 13.5, C, 9.5, 13.5, 7.5, 12, 7.5, 9.5, Z}) +
             Glyph{{0, 1.8, M, 12, 13.5, L, 12, 21},
                   {0, 1.8, M, 12, 19, C, 9.5, 19, 7, 17.5, 6.5, 15, C, 9, 15, 11, 16.5, 12, 19},
                   {0, 1.8, M, 12, 17.5, C, 14, 17.5, 16.5, 16, 17, 14, C, 15, 14, 12.8, 15.3, 12, 17.5}}},
        {QStringLiteral("urne"),
         tintedAndOutlined({0.28, 0, R, 4, 10, 16, 10.5, 1.5, 1.5}) +
             Glyph{{0, 1.8, M, 8.6, 10, L, 8.6, 3.6, L, 15.4, 3.6, L, 15.4, 10},
                   {0, 1.8, M, 9, 15, L, 11, 17, L, 15, 13},
                   {0, 1.8, M, 6.6, 10, L, 17.4, 10}}},
    };
    return table;
}

using Cache = QHash<QString, PictoShapes>;

// Decoded glyphs by name, filled by PictoGlyph::shapes(). Entries are never removed or replaced,
// so a name keeps the same shared list for the whole run; setGlyph() relies on this to see whether
// the glyph has changed.
Cache& cache()
{
    static Cache shapes;
    return shapes;
}

// The number of operands of an operation, or -1 for an unknown code.
int operandCount(int code)
{
    // These counts must agree with the operands read in glyphPath(), which also uses them to find
    // the next code. With a wrong count, a coordinate would be taken for an operation.
    switch (code) {
    case 0:
    case 1: return 2;
    case 2: return 6;
    case 3: return 4;
    case 4: return 0;
    case 5: return 4;
    case 6: return 6;
    default: return -1;
    }
}

}  // namespace

// Walks the list from index 2, past opacity and width, reading a code and then its operands.
// Malformed input is not an error: decoding stops at the first bad operation and returns the path
// built so far. For {0, 1.8, M, 12, 9.2, L, 12, 13.8}, the move is read at index 2 and the line at
// index 5, and the walk ends at 8. A list of two numbers or fewer gives an empty path.
QPainterPath PictoGlyph::glyphPath(const QList<double>& encoded)
{
    QPainterPath path;
    qsizetype i = 2;
    const qsizetype n = encoded.size();
    while (i < n) {
        const double raw = encoded.at(i);
        if (!std::isfinite(raw))
            break;
        const double truncated = std::trunc(raw);
        // Checked before the conversion, since turning a double too large for int into one is
        // undefined. It also keeps out codes for which operandCount() gives -1: the step at the
        // end of the loop would then be 1 - 1 = 0 and the loop would never end. A new operation
        // needs this bound, operandCount() and the switch below changed together.
        if (truncated < 0 || truncated > 6)
            break;
        const int code = int(truncated);
        const int count = operandCount(code);
        if (n - i - 1 < count)
            break;  // an operation cut short ends the path
        const auto a = [&](int k) { return encoded.at(i + 1 + k); };
        // All operands are tested before the path is touched, so an operation with a NaN or
        // infinite coordinate is dropped whole rather than half applied.
        bool finite = true;
        for (int k = 0; k < count; ++k)
            finite = finite && std::isfinite(a(k));
        if (!finite)
            break;
        switch (code) {
        case 0: path.moveTo(a(0), a(1)); break;
        case 1: path.lineTo(a(0), a(1)); break;
        case 2: path.cubicTo(a(0), a(1), a(2), a(3), a(4), a(5)); break;
        case 3: path.quadTo(a(0), a(1), a(2), a(3)); break;
        case 4: path.closeSubpath(); break;
        case 5: path.addEllipse(QPointF(a(0), a(1)), a(2), a(3)); break;
        case 6: path.addRoundedRect(QRectF(a(0), a(1), a(2), a(3)), a(4), a(5)); break;
        }
        // One for the code plus its operands: a cubic at index 5 puts the next code at 5 + 1 + 6 =
        // 12.
        i += 1 + count;
    }
    // Qt's default is the odd-even rule, under which overlapping contours cut holes in each other.
    // In "epi", the ovals centred at 8.2 and 12 with a vertical radius of 2.4 overlap between 9.6
    // and 10.6; with this rule that band stays filled.
    if (!path.isEmpty())
        path.setFillRule(Qt::WindingFill);  // non-zero winding for every shape of the table
    return path;
}

bool PictoGlyph::has(const QString& name)
{
    // Asks the table and not the cache, because the cache also holds unknown names that were once
    // requested.
    return !name.isEmpty() && glyphTable().count(name) > 0;
}

QStringList PictoGlyph::names()
{
    QStringList out;
    // The map iterates in key order, so the names come out sorted whatever the order of the
    // entries in the table.
    for (const auto& [name, glyph] : glyphTable())
        out.append(name);
    return out;
}

// The result is never null, so callers dereference it without a test. An unknown name gives an
// empty list, which is cached like any other and draws nothing.
PictoShapes PictoGlyph::shapes(const QString& name)
{
    if (const auto hit = cache().constFind(name); hit != cache().cend())
        return *hit;
    auto list = std::make_shared<QList<PictoShape>>();
    const auto& table = glyphTable();
    if (const auto found = table.find(name); found != table.end()) {
        for (const Shape& encoded : found->second) {
            // Without both leading numbers there is no opacity or width to read.
            if (encoded.size() < 2)
                continue;
            list->append(PictoShape{encoded.at(0), encoded.at(1), glyphPath(encoded)});
        }
    }
    // The cache and the caller share this one list, so it must not be modified from here on.
    PictoShapes shared = std::move(list);
    cache().insert(name, shared);
    return shared;
}

// Paints into any rectangle; one that is not square stretches the glyph. The painter's state is
// saved and restored, so the caller's transform and render hints are unaffected.
void PictoGlyph::paintShapes(QPainter* painter, const QRectF& square, const QList<PictoShape>& shapes,
                             const QColor& color)
{
    if (shapes.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Moving the origin before scaling keeps the corner in the caller's units. The scale applies
    // to the pen too: in a 48 by 48 square the factor is 2 and a 1.8 outline comes out 3.6 wide.
    painter->translate(square.topLeft());
    painter->scale(square.width() / 24.0, square.height() / 24.0);
    for (const PictoShape& shape : shapes) {
        if (shape.fillOpacity > 0) {
            QColor fill = color;
            // The shape's opacity multiplies the colour's own alpha: 0.28 with a half-transparent
            // colour gives 0.14. The clamp keeps the product within the range setAlphaF() accepts.
            fill.setAlphaF(float(std::clamp(shape.fillOpacity, 0.0, 1.0) * color.alphaF()));
            painter->fillPath(shape.path, fill);
        }
        // The test matters because Qt draws a pen of width 0 as a one-pixel line, which would put
        // an outline around the solid details. The stroke uses the colour's full alpha, not the
        // shape's opacity.
        if (shape.strokeWidth > 0) {
            QPen pen(color, shape.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->strokePath(shape.path, pen);
        }
    }
    painter->restore();
}

void PictoGlyph::paint(QPainter* painter, const QRectF& square, const QString& name, const QColor& color)
{
    // The temporary pointer lives until the call has finished, so the list stays valid while it is
    // painted.
    paintShapes(painter, square, *shapes(name), color);
}

PictoGlyph::PictoGlyph(const QString& name, qreal size, const QColor& color, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), color_(color), shapes_(shapes(name))
{
    // Rounded up so that a fractional size is not cut off: 20.5 gives a widget of 21 by 21.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    // Mouse events pass through to the widget underneath, so a glyph placed on a button does not
    // swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PictoGlyph::setGlyph(const QString& name, const QColor& color)
{
    const PictoShapes next = shapes(name);
    // Compares the shared pointers, not the shapes. This works because the cache returns the same
    // list for the same name, so setting an unchanged glyph and colour causes no repaint. Two
    // different unknown names have separate empty lists and count as a change, which costs only a
    // repaint.
    const bool changed = next != shapes_ || color != color_;
    name_ = name;
    shapes_ = next;
    color_ = color;
    if (changed)
        update();
}

QSize PictoGlyph::sizeHint() const
{
    // Same rounding as in the constructor, so the hint matches the fixed size.
    const int side = int(std::ceil(size_));
    return {side, side};
}

void PictoGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Uses the exact size_, not the rounded widget size, so a glyph of 20.5 keeps its scale and
    // leaves the spare half pixel at the right and bottom.
    paintShapes(&painter, QRectF(0, 0, size_, size_), *shapes_, color_);
}
