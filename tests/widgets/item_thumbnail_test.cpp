/*
 * Checks how a playlist item is turned into a small square, first as data and then as pixels. The
 * look tests pass items, a side in pixels and a round-screen flag to lookOf and compare the icon,
 * shape, colours and sizes it returns, without creating a widget. The fixture further down writes
 * a real red image into a temporary folder, shows an actual thumbnail, runs the event loop until
 * its picture is ready and then reads pixels from a grab. Items without a readable picture fall
 * back to the plain look that the table describes.
 */
#include "widgets/item_thumbnail.h"

#include "models/legal_board_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using T = PlaylistItemType;
using F = PlaylistItem::Fields;
using Json = nlohmann::ordered_json;
using Shape = ItemThumbnail::Look::Shape;

// Callers name just the fields they need with designated initialisers, which must follow the
// declaration order of Fields; the others keep their defaults.
PlaylistItem item(F fields)
{
    return PlaylistItem(std::move(fields));
}

// Modules all have the type unknown and are told apart by rawType, with their own settings nested
// in extra. Malformed JSON in extra throws while the table is being built, before its first row is
// checked.
PlaylistItem module(const char* rawType, const char* extra = "{}")
{
    return item({.id = "m", .type = T::unknown, .rawType = rawType, .extra = Json::parse(extra)});
}

// Zero can serve as the marker because no row of the table expects a fully transparent fill.
constexpr QRgb kGradient = 0;  // a light tint: gradient of the icon colour, white icon
constexpr QRgb kWhite = 0xFFFFFFFF;

TEST(ItemThumbnailLook, IconAndColoursOfEveryKind)
{
    // One expected look. The colours are 0xAARRGGBB, alpha first: 0x1F000000 is black at 31/255,
    // about 12 %, and 0x73000000 is black at 115/255, about 45 %.
    struct Case {
        const char* label;
        PlaylistItem item;
        bool roundScreen;
        const char* icon;
        Shape shape;
        QRgb fill;  // kGradient for the gradient form
        QRgb ink;
    };
    // The screen flag and the shape are separate matters: the missing image turns into a circle on
    // a round screen, the video stays a rounded square there, and the round_ modules are circles
    // although their flag is false. A module's own colour is used when it can be read, so
    // "#402010" fills the round world clock, while "blue" leaves the round clock at its default
    // 0xFF0E2740. The round weather keeps its blue even when white is asked for. A very light
    // colour, as in the round message, gives the gradient form.
    const Case cases[] = {
        {"missing image", item({.type = T::image, .localFilePath = "/nowhere/x.jpg"}), false,
         "image_not_supported_outlined", Shape::rounded, 0x1F000000, 0x73000000},
        {"missing image, round", item({.type = T::image}), true, "image_not_supported_outlined", Shape::circle,
         0x1F000000, 0x73000000},
        {"video", item({.type = T::video}), true, "movie_creation_outlined", Shape::rounded, kGradient, kWhite},
        {"web page", item({.type = T::html}), false, "public", Shape::rounded, kGradient, kWhite},
        {"touch web page", item({.type = T::html, .htmlInteractive = true}), false, "touch_app", Shape::rounded,
         kGradient, kWhite},
        {"weather", item({.type = T::weather}), false, "wb_sunny", Shape::rounded, kGradient, kWhite},
        {"reviews", item({.type = T::googleReviews}), false, "rate_review", Shape::rounded, kGradient, kWhite},
        {"news", item({.type = T::rss}), false, "rss_feed", Shape::rounded, kGradient, kWhite},
        {"departures", item({.type = T::sncf}), false, "train", Shape::rounded, kGradient, kWhite},
        {"arrivals", item({.type = T::sncfArrivals}), false, "train_outlined", Shape::rounded, kGradient, kWhite},
        {"stock", item({.type = T::stock}), false, "show_chart", Shape::rounded, kGradient, kWhite},
        {"calendar", item({.type = T::calendar}), false, "calendar_month", Shape::rounded, kGradient, kWhite},
        {"youtube", item({.type = T::youtube}), false, "smart_display_outlined", Shape::rounded, kGradient, kWhite},
        {"funeral without photo", item({.type = T::funeral}), false, "local_florist_outlined", Shape::rounded,
         kGradient, kWhite},
        {"countdown", item({.type = T::countdown, .bgColor = "#102030", .textColor = "#FFCC00"}), false,
         "hourglass_bottom", Shape::rounded, 0xFF102030, 0xFFFFCC00},
        {"qr code, colours by default", item({.type = T::qrCode, .localFilePath = "/nowhere/bg.png"}), false,
         "qr_code_2", Shape::rounded, 0xFF000000, kWhite},
        {"key figure", item({.type = T::kpi}), false, "leaderboard_outlined", Shape::rounded, kGradient, kWhite},
        {"menu", item({.type = T::menu}), false, "restaurant_menu_outlined", Shape::rounded, kGradient, kWhite},
        {"traffic", item({.type = T::traffic}), false, "directions_car_outlined", Shape::rounded, kGradient, kWhite},
        {"horoscope", item({.type = T::horoscope}), false, "auto_awesome", Shape::rounded, kGradient, kWhite},
        {"meeting room", item({.type = T::meetingRoom}), false, "meeting_room_outlined", Shape::rounded, 0xFF0B1D3A,
         kWhite},
        {"legal board", LegalBoardConfig::withDefaults().toItem("l"), false, "account_balance_outlined",
         Shape::rounded, kGradient, kWhite},
        {"meeting rooms", module("availability"), false, "fact_check_outlined", Shape::rounded, kGradient, kWhite},
        {"funeral rooms", module("availability", R"({"availability":{"kind":"funeral"}})"), false,
         "fact_check_outlined", Shape::rounded, 0xFF14243A, 0xFFE0B04A},
        {"door sign", module("door_sign"), false, "badge_outlined", Shape::rounded, 0xFF1F9D55, kWhite},
        {"ticket kiosk", module("queue_kiosk"), false, "touch_app_outlined", Shape::rounded, 0xFF2B5C8A, kWhite},
        {"canva", module("canva"), false, "palette_outlined", Shape::rounded, 0xFF7D2AE8, kWhite},
        {"social feed", module("social_feed"), false, "dynamic_feed_outlined", Shape::rounded, 0xFF1877F2, kWhite},
        {"queue", module("queue"), false, "confirmation_num_outlined", Shape::rounded, 0xFF2B5C8A, 0xFFF4C14E},
        {"world clock", module("world_clock"), false, "public_outlined", Shape::rounded, 0xFF13324A, kWhite},
        {"round world clock, own colour", module("round_world_clock", R"({"round":{"bg":"#402010"}})"), false,
         "public_outlined", Shape::circle, 0xFF402010, kWhite},
        {"day", module("day_info"), false, "today_outlined", Shape::rounded, kGradient, kWhite},
        {"round birthdays", module("round_birthdays"), false, "cake_outlined", Shape::circle, kGradient, kWhite},
        {"birthdays on a dark colour", module("birthdays", R"({"birthdays":{"bg":"#000000"}})"), false,
         "cake_outlined", Shape::rounded, 0xFF000000, 0xFFC2457A},
        {"finance", module("finance"), false, "account_balance_wallet_outlined", Shape::rounded, 0xFF0A1A2E,
         0xFF2FD08A},
        {"round clock", module("round_clock"), false, "watch_later_outlined", Shape::circle, 0xFF0E2740, kWhite},
        {"round clock, unreadable colour", module("round_clock", R"({"round":{"bg":"blue"}})"), false,
         "watch_later_outlined", Shape::circle, 0xFF0E2740, kWhite},
        {"round weather", module("round_weather", R"({"round":{"bg":"#FFFFFF"}})"), false, "wb_sunny_outlined",
         Shape::circle, 0xFF1B4F86, 0xFFFFC93C},
        {"round countdown", module("round_countdown"), false, "hourglass_bottom_outlined", Shape::circle, 0xFF5A1A2B,
         kWhite},
        {"round gauge", module("round_kpi"), false, "speed_outlined", Shape::circle, 0xFF0C261C, kWhite},
        {"round reviews", module("round_reviews"), false, "star_outline", Shape::circle, 0xFF13324A, kWhite},
        {"round qr", module("round_qr"), false, "qr_code_2", Shape::circle, 0xFFF0A71F, kWhite},
        {"round message, light colour", module("round_message", R"({"round":{"bg":"#FFFFFF"}})"), false,
         "campaign_outlined", Shape::circle, kGradient, kWhite},
        {"round brand", module("round_brand"), false, "storefront_outlined", Shape::circle, 0xFF143252, kWhite},
        {"round stock", module("round_stock"), false, "show_chart", Shape::circle, 0xFF0A1A2E, kWhite},
        {"round finance", module("round_finance"), false, "currency_exchange", Shape::circle, 0xFF0A1A2E, kWhite},
        {"round horoscope", module("round_horoscope"), false, "auto_awesome", Shape::circle, 0xFF000C1A, kWhite},
        {"module of another version", module("future"), false, "help_outline", Shape::rounded, 0x1F000000,
         0x73000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ItemThumbnail::Look look = ItemThumbnail::lookOf(c.item, 64, c.roundScreen);
        EXPECT_EQ(look.icon, QString::fromLatin1(c.icon));
        EXPECT_EQ(look.shape, c.shape);
        // The files named in the table do not exist, so a path coming back here would mean that
        // lookOf did not check the disk.
        EXPECT_TRUE(look.picture.isEmpty());
        // Rows of the gradient form check just that it runs from lighter to darker; exact end
        // colours are checked for the video in the next test.
        if (c.fill == kGradient) {
            // An invalid colour has no meaningful lightness to compare, so the test stops here,
            // leaving the later rows unchecked.
            ASSERT_TRUE(look.gradientFrom.isValid());
            EXPECT_GT(look.gradientFrom.lightness(), look.gradientTo.lightness());
        } else {
            // The two forms exclude each other: a valid gradientFrom marks the gradient, an
            // invalid one the flat fill. The fill is compared with rgba(), since rgb() would
            // report the translucent placeholder as opaque.
            EXPECT_FALSE(look.gradientFrom.isValid());
            EXPECT_EQ(look.fill.rgba(), c.fill);
        }
        EXPECT_EQ(look.ink.rgba(), c.ink);
    }
}

TEST(ItemThumbnailLook, GradientAndSizesFollowTheSide)
{
    // The video's violet mixed 12 % toward white, then 20 % toward black.
    const ItemThumbnail::Look video = ItemThumbnail::lookOf(item({.type = T::video}), 40, false);
    // Both ends fit a base red of 94: 94 + 0.12 × (255 − 94) = 113.3 for the light end and 94 ×
    // 0.8 = 75.2 for the dark one, each cut to a whole number.
    EXPECT_EQ(video.gradientFrom.rgb(), qRgb(113, 77, 186));
    EXPECT_EQ(video.gradientTo.rgb(), qRgb(75, 42, 141));
    EXPECT_DOUBLE_EQ(video.radius, 8.0);
    EXPECT_DOUBLE_EQ(video.contentSize, 20.0);

    struct Size {
        qreal side, placeholderIcon, textSize, clockSize, countdownIcon;
    };
    // The sides are picked to reach the limits of the sizes. The placeholder icon fits half the
    // side held between 14 and 28: 32 gives 16, 64 would give 32 but stops at 28, and 20 would
    // give 10 but stays at 14. The text fits a quarter of the side with a floor of 9 and no
    // ceiling in this range: 80 gives 20, 32 would give 8 and gets 9.
    for (const Size& s : {Size{32, 16, 9, 7, 14}, Size{64, 28, 16, 12, 24}, Size{80, 28, 20, 12, 24},
                          Size{20, 14, 9, 7, 14}}) {
        SCOPED_TRACE(s.side);
        EXPECT_DOUBLE_EQ(ItemThumbnail::lookOf(item({.type = T::rss}), s.side, false).contentSize, s.placeholderIcon);
        EXPECT_DOUBLE_EQ(ItemThumbnail::lookOf(item({.type = T::text}), s.side, false).contentSize, s.textSize);
        EXPECT_DOUBLE_EQ(ItemThumbnail::lookOf(item({.type = T::clock}), s.side, false).contentSize, s.clockSize);
        EXPECT_DOUBLE_EQ(ItemThumbnail::lookOf(item({.type = T::countdown}), s.side, false).contentSize,
                         s.countdownIcon);
    }
}

TEST(ItemThumbnailLook, TextAndClockSquares)
{
    // "rouge" is not a colour name Qt knows, so this one item covers both a readable and an
    // unreadable colour.
    const auto text = ItemThumbnail::lookOf(item({.type = T::text, .bgColor = "#123456", .textColor = "rouge"}), 64, false);
    EXPECT_EQ(text.text, "Aa");
    EXPECT_EQ(text.fill.rgba(), 0xFF123456u);
    EXPECT_EQ(text.ink.rgba(), kWhite) << "an unreadable colour gives white";
    EXPECT_DOUBLE_EQ(text.radius, 6.0);
    // Without a colour of its own the text square is black at 222/255, about 87 %, whereas the
    // clock below defaults to opaque black.
    EXPECT_EQ(ItemThumbnail::lookOf(item({.type = T::text}), 64, false).fill.rgba(), 0xDE000000u);

    const auto clock = ItemThumbnail::lookOf(item({.type = T::clock, .textColor = "#00FF00"}), 64, true);
    EXPECT_EQ(clock.fill.rgba(), 0xFF000000u);
    EXPECT_EQ(clock.ink.rgba(), 0xFF00FF00u);
    EXPECT_EQ(clock.shape, Shape::rounded) << "only pictures follow the round screen";
    EXPECT_FALSE(clock.text.isEmpty());

    // The clock shows the time in its own pattern, "--:--" when the pattern
    // cannot be applied.
    const QString now = ItemThumbnail::lookOf(item({.type = T::clock, .format = "HH'h'"}), 64, false).text;
    // HH gives two digits at any hour and the quoted h is literal, as in "09h", so the length is 3
    // whenever the test runs.
    EXPECT_EQ(now.size(), 3);
    EXPECT_TRUE(now.endsWith('h')) << now.toStdString();
    // One letter without a meaning spoils the whole pattern: the readable HH:mm part is not shown
    // either.
    EXPECT_EQ(ItemThumbnail::lookOf(item({.type = T::clock, .format = "HH:mm q"}), 64, false).text,
              QStringLiteral("--:--"));
}

// Gives each test its own folder with one red picture, so a test may delete the file without
// affecting another. A failed assertion in SetUp skips the test body.
class ItemThumbnailPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The folder has a dot in its name as well, so a suffix taken after the first dot of the
        // path would be wrong.
        path = dir.filePath("photo.dir/red.png");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("photo.dir")));
        // Wider than high on purpose of the cover check: filling a 64 square scales it to 96 × 64
        // and cuts 16 pixels off either side. The format has no alpha, so transparency in a grab
        // comes from the clipping or from nothing being drawn.
        QImage red(120, 80, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(path));
    }

    // Shows a fresh 64-pixel thumbnail and returns its pixels once the picture is ready. The tests
    // read the result by pixel position, which matches the widget's own coordinates at a device
    // pixel ratio of 1.
    QImage draw(const PlaylistItem& shown, bool roundScreen)
    {
        ItemThumbnail thumbnail(shown, 64, roundScreen);
        thumbnail.show();
        // The picture is decoded off the window's thread; its square shows
        // once it is.
        thumbnail.grab();
        QElapsedTimer clock;
        clock.start();
        // The event loop has to run here, or a result queued from the decoding thread would not be
        // delivered. Ten seconds bound the wait.
        while (!thumbnail.isPictureReady() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Must hold for an item whose file is gone too, since that one is drawn through here as
        // well. It is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(thumbnail.isPictureReady());
        return thumbnail.grab().toImage();
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(ItemThumbnailPictures, PictureCoversTheSquareAndFollowsTheScreenShape)
{
    const PlaylistItem photo = item({.type = T::image, .localFilePath = path});
    const auto look = ItemThumbnail::lookOf(photo, 64, false);
    EXPECT_EQ(look.picture, path);
    EXPECT_TRUE(look.icon.isEmpty());
    EXPECT_EQ(look.radius, 6.0);

    const QImage square = draw(photo, false);
    EXPECT_EQ(square.pixelColor(32, 32).rgb(), qRgb(255, 0, 0));
    EXPECT_EQ(square.pixelColor(4, 32).rgb(), qRgb(255, 0, 0)) << "covers the whole width";
    EXPECT_EQ(qAlpha(square.pixel(0, 0)), 0) << "rounded corner";
    // Fitted whole instead of covering, the picture would be about 43 pixels high and leave some
    // 11 empty rows at the top, so row 3 would not be red.
    EXPECT_EQ(square.pixelColor(10, 3).rgb(), qRgb(255, 0, 0));

    const QImage round = draw(photo, true);
    EXPECT_EQ(round.pixelColor(32, 32).rgb(), qRgb(255, 0, 0));
    // The point is about 36 pixels from the centre at (32, 32), outside the circle's radius of 32,
    // though the rounded square showed it red.
    EXPECT_EQ(qAlpha(round.pixel(10, 3)), 0) << "cut to a circle";
}

TEST_F(ItemThumbnailPictures, BackgroundPictureIsDarkenedAndADeletedFileGivesThePlaceholder)
{
    // The blue background lies under the picture; finding no blue in the corner pixel shows that
    // the picture hides it fully. A black veil of 40 % leaves 255 × 0.6 = 153 of the red.
    const PlaylistItem countdown = item({.type = T::countdown, .bgColor = "#0000FF", .localFilePath = path});
    const QImage withPicture = draw(countdown, false);
    const QColor corner = withPicture.pixelColor(6, 6);
    EXPECT_NEAR(corner.red(), 153, 2) << "red under black at 40 %";
    EXPECT_EQ(corner.blue(), 0);

    ASSERT_TRUE(QFile::remove(path));
    // The same item is drawn again, so the file's presence is looked up anew for a new thumbnail,
    // which then falls back to the item's own colour without the veil.
    const QImage plain = draw(countdown, false);
    EXPECT_EQ(plain.pixelColor(6, 6).rgb(), qRgb(0, 0, 255));

    const auto gone = ItemThumbnail::lookOf(item({.type = T::image, .localFilePath = path}), 64, false);
    EXPECT_EQ(gone.icon, "image_not_supported_outlined");
    EXPECT_TRUE(gone.picture.isEmpty());
}

} // namespace
