/*
 * Renders small clock dials into transparent images and checks them by sampling pixels at an angle
 * and a distance from the centre. The first tests use a 400-pixel dial, where lines are thick
 * enough to compare single pixels; the last one repeats the checks at 150 pixels and therefore
 * searches a small neighbourhood. Two other checks need no image: which numerals a set name gives,
 * and which changed fields call for a repaint.
 */
#include "widgets/mini_dial_painter.h"

#include <QImage>
#include <QPainter>
#include <QtMath>

#include <gtest/gtest.h>

namespace {

using Numeral = MiniDialPainter::Numeral;

// The three colours must stay further apart than the tolerance of near() in at least one channel.
// Ink and accent are close in red, 255 against 244, but far apart in blue, 255 against 49.
const QColor kBackground = QColor::fromRgba(0xFF0E2740);
const QColor kInk = Qt::white;
const QColor kAccent = QColor::fromRgba(0xFFF4B331);
constexpr int kSize = 400;  // r = 200: the thinnest lines are over 2 px wide

// An empty size still gets an 8 × 8 canvas, since a painter cannot draw on a null image, while the
// dial is given the real size. That way anything drawn by mistake would show.
QImage render(const MiniDialPainter& dial, QSize size = QSize(kSize, kSize))
{
    QImage image(size.isEmpty() ? QSize(8, 8) : size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; clearing them makes alpha 0 mean that nothing was drawn
    // there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    dial.paint(&painter, QSizeF(size));
    return image;
}

// The pixel at `angle` degrees clockwise from 12 o'clock and `distance` (in
// radii) from the centre of a dial of kSize.
QColor at(const QImage& image, qreal angle, qreal distance)
{
    const qreal r = kSize / 2.0;
    const qreal a = qDegreesToRadians(angle);
    // Image rows grow downward, hence the minus before the cosine. For example 90 degrees at 0.5
    // gives (300, 200), half way to 3 o'clock.
    const QPoint p(qRound(r + distance * r * qSin(a)), qRound(r - distance * r * qCos(a)));
    return image.pixelColor(p);
}

// Allows for smoothed edges with a difference under 24 in each channel. The alpha condition
// rejects pixels that have the right colour but are barely covered.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24
        && a.alpha() > 200;
}

// Numerals are off so that none can lie under the points where the hands are sampled.
MiniDialPainter dial(int hour, int minute, int second, bool showSeconds = true)
{
    return MiniDialPainter({.background = kBackground, .ink = kInk, .accent = kAccent, .numerals = "none",
                            .showSeconds = showSeconds, .hour = hour, .minute = minute, .second = second});
}

TEST(MiniDialPainterTest, HandsPointAtTheTimeAndTheHubIsTheAccent)
{
    struct Case {
        int hour, minute, second;
        // Expected angles clockwise from 12. At 10:08:32 the hour hand is at 10 × 30 + 8 × 0.5 =
        // 304, the minute hand at 8 × 6 = 48 and the second hand at 32 × 6 = 192. The minute hand
        // does not creep with the seconds, and 18 hours wrap to 6, so 18:30 gives 195.
        qreal hourAngle, minuteAngle, secondAngle;
    };
    const Case cases[] = {
        {10, 8, 32, 304, 48, 192},  // the time every preview shows
        {3, 0, 20, 90, 0, 120},
        {18, 30, 45, 195, 180, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
        const QImage image = render(dial(c.hour, c.minute, c.second));
        // The three distances differ because the hands have different lengths; each point must lie
        // on its own hand and short of its tip.
        EXPECT_TRUE(near(at(image, c.hourAngle, 0.35), kInk)) << "hour hand";
        EXPECT_TRUE(near(at(image, c.minuteAngle, 0.6), kInk)) << "minute hand";
        EXPECT_TRUE(near(at(image, c.secondAngle, 0.75), kAccent)) << "second hand";
        // All hands meet in the centre, so finding the accent there shows that the hub is painted
        // over them.
        EXPECT_TRUE(near(image.pixelColor(kSize / 2, kSize / 2), kAccent)) << "hub";
        // Half way between two hands, the dial's own colour.
        EXPECT_TRUE(near(at(image, c.hourAngle + 15, 0.3), kBackground));
    }

    // Without seconds the second hand is gone but the hub stays.
    const QImage still = render(dial(10, 8, 32, false));
    EXPECT_TRUE(near(at(still, 192, 0.75), kBackground));
    EXPECT_TRUE(near(still.pixelColor(kSize / 2, kSize / 2), kAccent));
}

TEST(MiniDialPainterTest, TicksAndBackground)
{
    const QImage image = render(dial(10, 8, 32));
    // Hour ticks run from 0.8 r, minute ticks only from 0.88 r, both to 0.94 r.
    EXPECT_TRUE(near(at(image, 30, 0.84), kInk));
    // 30 degrees is an hour mark and 6 degrees a minute mark, so the same distance hits a tick at
    // one and empty dial at the other.
    EXPECT_TRUE(near(at(image, 6, 0.84), kBackground));
    // Half-opaque white over a red of 14 gives about 135, well inside the accepted range of 54 to
    // 215.
    const QColor minuteTick = at(image, 6, 0.91);
    EXPECT_GT(minuteTick.red(), kBackground.red() + 40) << "a half-opaque ink tick";
    EXPECT_LT(minuteTick.red(), 255 - 40);
    // Outside the dial nothing is drawn; without a background the dial is not filled.
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
    // No time is given, so the hands stand at the default 10:08:32, at 304, 48 and 192 degrees.
    // That leaves the point at 135 degrees free of them, and the tick at 12 shows that the dial is
    // drawn even without a background.
    const QImage bare = render(MiniDialPainter({.ink = kInk, .accent = kAccent}));
    EXPECT_EQ(at(bare, 135, 0.3).alpha(), 0);
    EXPECT_TRUE(near(at(bare, 0, 0.9), kInk));
}

TEST(MiniDialPainterTest, AnEmptySizeDrawsNothing)
{
    // One zero side is enough to make a size empty, so both single cases are tried next to the
    // double one.
    for (const QSize size : {QSize(0, 0), QSize(0, 50), QSize(50, 0)}) {
        const QImage image = render(dial(10, 8, 32), size);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixelColor(x, y).alpha(), 0);
    }
}

TEST(MiniDialPainterTest, NumeralSets)
{
    // A numeral is an hour position from 0 to 11 with its label, so "12" sits at position 0.
    const QList<Numeral> quarters{{0, "12"}, {3, "3"}, {6, "6"}, {9, "9"}};
    EXPECT_EQ(MiniDialPainter::numeralsOf(QStringLiteral("quarters")), quarters);
    EXPECT_TRUE(MiniDialPainter::numeralsOf(QStringLiteral("none")).isEmpty());
    const QList<Numeral> roman = MiniDialPainter::numeralsOf(QStringLiteral("roman"));
    ASSERT_EQ(roman.size(), 12);
    EXPECT_EQ(roman.first(), (Numeral{0, "XII"}));
    EXPECT_EQ(roman[4], (Numeral{4, "IV"}));
    EXPECT_EQ(roman.last(), (Numeral{11, "XI"}));
    // An unset name and an unknown one both fall back to all twelve arabic numerals. Names are
    // case-sensitive: "ROMAN" is not "roman".
    for (const std::optional<QString>& other : {std::optional<QString>(), std::optional<QString>("ROMAN")}) {
        const QList<Numeral> all = MiniDialPainter::numeralsOf(other);
        ASSERT_EQ(all.size(), 12);
        EXPECT_EQ(all.first(), (Numeral{0, "12"}));
        EXPECT_EQ(all[7], (Numeral{7, "7"}));
    }

    // Numerals are drawn in ink around 0.64 r: "quarters" puts something at
    // 3 o'clock and nothing at 2 o'clock, "all" at both.
    const auto inkAround = [](const QImage& image, qreal angle) {
        // Counts ink hits in a patch 12 degrees wide between 0.56 and 0.72 of the radius. The
        // number depends on the font, so callers compare it just with zero.
        int n = 0;
        for (qreal d = 0.56; d <= 0.72; d += 0.02)
            for (qreal a = angle - 6; a <= angle + 6; a += 1)
                n += near(at(image, a, d), kInk);
        return n;
    };
    const auto withNumerals = [](const char* set) {
        // The time keeps the hands out of the patches: at 7:35 they stand at 227.5 and 210
        // degrees, far from the 60 and 90 that are searched. A minute hand passing there would
        // count as ink.
        return render(MiniDialPainter({.background = kBackground, .ink = kInk, .accent = kAccent, .numerals = set,
                                       .showSeconds = false, .hour = 7, .minute = 35}));
    };
    EXPECT_GT(inkAround(withNumerals("quarters"), 90), 0);
    EXPECT_EQ(inkAround(withNumerals("quarters"), 60), 0);
    EXPECT_GT(inkAround(withNumerals("all"), 60), 0);
    EXPECT_EQ(inkAround(withNumerals("none"), 90), 0);
}

TEST(MiniDialPainterTest, RepaintsForALookChangeOnly)
{
    const MiniDialPainter base = dial(10, 8, 32);
    // A changed copy of the base fields and whether it must be painted again. A different time
    // alone does not count, although the hands would stand elsewhere.
    struct Case {
        const char* name;
        MiniDialPainter::Fields fields;
        bool repaint;
    };
    MiniDialPainter::Fields f = base.fields();
    // Works on a copy, so a row differs from the base in what its own lambda changes and nothing
    // carries over to the next row.
    const auto changed = [&](auto change) {
        MiniDialPainter::Fields copy = f;
        change(copy);
        return copy;
    };
    const Case cases[] = {
        {"same", f, false},
        {"another time", changed([](auto& c) { c.hour = 3, c.minute = 0, c.second = 1; }), false},
        {"background", changed([](auto& c) { c.background = QColor(Qt::red); }), true},
        {"no background", changed([](auto& c) { c.background.reset(); }), true},
        {"ink", changed([](auto& c) { c.ink = Qt::black; }), true},
        {"accent", changed([](auto& c) { c.accent = Qt::green; }), true},
        {"numerals", changed([](auto& c) { c.numerals = "roman"; }), true},
        {"seconds", changed([](auto& c) { c.showSeconds = false; }), true},
    };
    // The question goes to the new painter, with the old one as the argument.
    for (const Case& c : cases)
        EXPECT_EQ(MiniDialPainter(c.fields).shouldRepaint(base), c.repaint) << c.name;
}

} // namespace

namespace {

// The brightest ink-like pixel around `angle` and `distance` (radii) on a
// dial of `size`: how much of a thin line covers the spot.
int brightestAround(const QImage& image, int size, qreal angle, qreal distance, int reach = 1)
{
    // Lightness runs from 0 for black to 255 for white. The accent has (244 + 49) / 2 = 146, so it
    // stays under the 200 that callers ask of ink.
    const qreal r = size / 2.0;
    const qreal a = qDegreesToRadians(angle);
    const QPoint p(qRound(r + distance * r * qSin(a)), qRound(r - distance * r * qCos(a)));
    int best = 0;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            best = qMax(best, image.pixelColor(p + QPoint(dx, dy)).lightness());
    return best;
}

bool accentAround(const QImage& image, int size, qreal angle, qreal distance)
{
    const qreal r = size / 2.0;
    const qreal a = qDegreesToRadians(angle);
    const QPoint p(qRound(r + distance * r * qSin(a)), qRound(r - distance * r * qCos(a)));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(p + QPoint(dx, dy));
            // The accent still passes when smoothing over black dims it to about three quarters:
            // red 244 × 0.75 = 183. White fails because of its blue.
            if (c.red() > 180 && c.green() > 110 && c.blue() < 120)
                return true;
        }
    return false;
}

} // namespace

// The sizes of the round dialog (150) and a large one: the same dial.
TEST(MiniDialPainterTest, SameDialAtTwoSizes)
{
    for (const int size : {150, 400}) {
        SCOPED_TRACE(size);
        // Gives 3 pixels at size 150 and 8 at size 400, so the search grows with the numerals.
        const int reach = qMax(3, size / 50);  // about the width of a numeral's stroke gap
        const auto draw = [size](const char* numerals, bool seconds) {
            // On a black dial an empty spot has lightness 0, which makes the limits of 40 and 200
            // clear-cut. The time is left at its default.
            return render(MiniDialPainter({.background = QColor(Qt::black), .ink = kInk, .accent = kAccent,
                                           .numerals = numerals, .showSeconds = seconds}),
                          QSize(size, size));
        };
        const QImage plain = draw("none", true);
        EXPECT_GT(brightestAround(plain, size, 304, 0.35), 200) << "hour hand";
        EXPECT_GT(brightestAround(plain, size, 48, 0.6), 200) << "minute hand";
        EXPECT_TRUE(accentAround(plain, size, 192, 0.7)) << "second hand";
        EXPECT_GT(brightestAround(plain, size, 90, 0.87), 200) << "hour tick";
        // On the small dial this spot is about 3 pixels from the middle of the 12 o'clock tick, so
        // the default reach of 1 matters: a reach of 3 would touch that tick.
        EXPECT_LT(brightestAround(plain, size, 3, 0.84), 40) << "minute ticks start further out";
        EXPECT_LT(brightestAround(plain, size, 60, 0.64, reach), 40) << "no numeral";

        const QImage still = draw("none", false);
        EXPECT_FALSE(accentAround(still, size, 192, 0.7)) << "no second hand";
        // At distance 0 the angle has no effect; this is the centre.
        EXPECT_TRUE(accentAround(still, size, 0, 0)) << "the hub stays";

        const QImage quarters = draw("quarters", false);
        EXPECT_GT(brightestAround(quarters, size, 0, 0.64, reach), 200) << "12";
        EXPECT_GT(brightestAround(quarters, size, 90, 0.64, reach), 200) << "3";
        EXPECT_LT(brightestAround(quarters, size, 60, 0.64, reach), 40) << "no 2";

        const QImage roman = draw("roman", false);
        EXPECT_GT(brightestAround(roman, size, 0, 0.64, reach), 200) << "XII";
        // Position 2 was empty with "none" and "quarters", so ink here comes from the roman set.
        EXPECT_GT(brightestAround(roman, size, 60, 0.64, reach), 200) << "II";
        EXPECT_GT(brightestAround(roman, size, 150, 0.64, reach), 200) << "V";
    }
}
