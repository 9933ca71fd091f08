// The previews of the everyday editors: the QR code drawn from a real
// encoding, the text box with its size rule, font mapping and two lines.

#include "editors/qr_code_preview.h"
#include "editors/slide_preview.h"
#include "platform/barcode_decoder.h"

#include <QFontInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads the drawn widget back with a barcode decoder, so the size, contrast and margin of the
// drawing are tested along with the encoding.
TEST(QrCodePreviewTest, DrawsACodeThatReadsBackToTheText)
{
    // A plain address, one with query characters and one with accented letters, which take more
    // than one byte each in UTF-8.
    for (const QString text : {QStringLiteral("https://exemple.fr/carte"),
                               QStringLiteral("http://exemple.fr/menu?jour=lundi&service=midi"),
                               QStringLiteral("https://exemple.fr/café-crème")}) {
        SCOPED_TRACE(text.toStdString());
        QrCodePreview preview;
        preview.setText(text);
        ASSERT_FALSE(preview.code().isNull());
        // What the operator sees, as a camera would.
        const QImage shown = preview.grab().toImage();
        EXPECT_EQ(decodeBarcodes(shown), QStringList{text});
        EXPECT_EQ(preview.accessibleDescription(), text);
    }
}

TEST(QrCodePreviewTest, NothingToEncodeDrawsNoCode)
{
    QrCodePreview preview;
    // A real code comes first, so that the null code below proves that the old one was dropped.
    preview.setText(QStringLiteral("https://exemple.fr"));
    preview.setText(QString());
    EXPECT_TRUE(preview.code().isNull());
    EXPECT_TRUE(decodeBarcodes(preview.grab().toImage()).isEmpty());
    // Far more than a QR code holds.
    preview.setText(QString(8000, QLatin1Char('a')));
    EXPECT_TRUE(preview.code().isNull());
    // The refused text is not kept as the description either, so no text is announced without its
    // code.
    EXPECT_EQ(preview.accessibleDescription(), QString());
}

TEST(SlidePreviewTest, TextItemSizeIsAThirdHeldWithin10And28)
{
    // 48 / 3 = 16 and 60 / 3 = 20 pass unchanged; 12 / 3 = 4 is raised to 10 and 160 / 3 = 53.3
    // lowered to 28. 31.5 / 3 = 10.5 gives 10, so the half is not rounded up.
    const std::pair<double, int> cases[] = {{12, 10}, {30, 10}, {48, 16}, {31.5, 10}, {60, 20}, {160, 28}, {200, 28}};
    for (const auto& [size, pixels] : cases) {
        EXPECT_EQ(SlidePreview::textItemPixelSize(size), pixels) << size;
        EXPECT_EQ(SlidePreview::textItemFont(std::nullopt, size).pixelSize(), pixels) << size;
    }
}

TEST(SlidePreviewTest, PlayerFamiliesMapToLocalFonts)
{
    const QFont system = SlidePreview::textItemFont(std::nullopt, 48);
    EXPECT_EQ(system.weight(), QFont::Bold);
    EXPECT_EQ(system.family(), QFont().family()) << "no family: the application's font";

    const QFont serif = SlidePreview::textItemFont(QStringLiteral("serif"), 48);
    EXPECT_EQ(serif.styleHint(), QFont::Serif);
    // QFontInfo describes the font really found on the machine, where QFont only repeats the
    // request, so this needs an installed serif font with "Serif" in its name.
    EXPECT_TRUE(QFontInfo(serif).family().contains("Serif")) << QFontInfo(serif).family().toStdString();
    const QFont mono = SlidePreview::textItemFont(QStringLiteral("monospace"), 48);
    EXPECT_TRUE(QFontInfo(mono).fixedPitch());
    EXPECT_EQ(SlidePreview::textItemFont(QStringLiteral("sans-serif-condensed"), 48).stretch(), QFont::Condensed);
    EXPECT_EQ(SlidePreview::textItemFont(QStringLiteral("sans-serif-black"), 48).weight(), QFont::Black);
    // These names leave the weight at bold, like no family at all; "sans-serif-black" above is the
    // one that changes it.
    for (const char* family : {"sans-serif", "sans-serif-light", "sans-serif-medium", "casual", "cursive"})
        EXPECT_EQ(SlidePreview::textItemFont(QString::fromLatin1(family), 48).weight(), QFont::Bold) << family;
}

TEST(SlidePreviewTest, TwoLinesAtMostAndTheBlockFollowsTheAlignment)
{
    SlidePreview preview;
    // The width decides where lines break, so it is fixed before the text is set. At 200 pixels
    // wide and 16 pixels high, the text needs more than two lines and the second must end in an
    // ellipsis.
    preview.resize(200, SlidePreview::kHeight);
    preview.setTextFont(SlidePreview::textItemFont(std::nullopt, 48));
    preview.setText(QStringLiteral("Bienvenue chez nous ! Aujourd'hui, le chef vous propose une blanquette de veau "
                                   "et une tarte aux pommes maison."));
    const QStringList lines = preview.shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(1).endsWith(QChar(0x2026))) << lines.at(1).toStdString();

    preview.setText(QString());
    EXPECT_EQ(preview.shownLines(), QStringList{" "}) << "an empty text shows an empty line";
    preview.setText(QStringLiteral("  Bonjour  "));
    EXPECT_EQ(preview.shownLines(), QStringList{"  Bonjour  "}) << "shown as typed";

    // "justify" places the block in the centre, just as "center" does, and each alignment keeps
    // the block centred vertically.
    const std::pair<const char*, Qt::Alignment> aligns[] = {{"left", Qt::AlignLeft | Qt::AlignVCenter},
                                                           {"right", Qt::AlignRight | Qt::AlignVCenter},
                                                           {"center", Qt::AlignCenter},
                                                           {"justify", Qt::AlignCenter}};
    for (const auto& [align, block] : aligns) {
        preview.setAlignment(QString::fromLatin1(align));
        EXPECT_EQ(preview.blockAlignment(), block) << align;
    }
}

TEST(SlidePreviewTest, PhotoCoversTheBoxDarkened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fond.png");
    // One colour throughout, so the sampled pixels do not depend on how the picture is scaled or
    // cropped to cover the box.
    QImage white(40, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(path));

    SlidePreview preview;
    preview.resize(200, SlidePreview::kHeight);
    preview.setBackground(QColor(0x0B, 0x3D, 0x5C));
    // No letters may fall on the sampled points.
    preview.setText(QString());
    QImage plain = preview.grab().toImage();
    EXPECT_EQ(plain.pixelColor(100, 45), QColor(0x0B, 0x3D, 0x5C));

    preview.setPhoto(path);
    EXPECT_TRUE(preview.hasPhoto());
    const QImage shown = preview.grab().toImage();
    // White under 40 % black inside the margin, white at the edge.
    EXPECT_NEAR(shown.pixelColor(100, 45).red(), 153, 2);
    EXPECT_EQ(shown.pixelColor(100, 3), QColor(Qt::white));

    preview.setPhoto(std::nullopt);
    EXPECT_FALSE(preview.hasPhoto());
    // A path that cannot be loaded counts as no photo.
    preview.setPhoto(dir.filePath("absent.png"));
    EXPECT_FALSE(preview.hasPhoto());
}

} // namespace
