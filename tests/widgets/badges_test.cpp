#include "models/device.h"
#include "ui/card.h"
#include "ui/circular_progress.h"
#include "ui/icon_button.h"
#include "widgets/device_tile.h"
#include "widgets/icon_badge.h"
#include "widgets/status_badge.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ColorForTest, PicksOneOfNineColoursFromTheHashOfTheUtf16Units)
{
    struct Case {
        QString id;
        QRgb expected;
    };
    const Case cases[] = {
        {QString(), 0xFFE85D75},
        {QStringLiteral("a"), 0xFF2C5D8A},
        {QStringLiteral("b"), 0xFF14324F},
        {QStringLiteral("fake-player"), 0xFFE8673B},
        // Long enough for the hash to pass 31 bits: the mask keeps it positive.
        {QStringLiteral("3f2b9c1e-8d4a-4b6e-9f1a-2c3d4e5f6a7b"), 0xFFE8673B},
        {QStringLiteral("3f2b9c1e-8d4a-4b6e-9f1a-2c3d4e5f6a7c"), 0xFF2C5D8A},
        // UTF-16 units, a surrogate pair included.
        {QStringLiteral("Écran 😀"), 0xFF2F8FD8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(colorFor(c.id).rgba(), c.expected);
        EXPECT_EQ(colorFor(c.id), colorFor(QString(c.id)));
    }
}

TEST(IconBadgeTest, PaintsItsGradientSquareAndCentresItsChild)
{
    const QColor color = QColor::fromRgba(0xFF2F8FD8);
    IconBadge plain(QStringLiteral("tv"), color, 48);
    EXPECT_EQ(plain.size(), QSize(48, 48));
    EXPECT_EQ(plain.topLeftColor(), QColor(0x54, 0xA3, 0xDF));     // 18 % towards white
    EXPECT_EQ(plain.bottomRightColor(), QColor(0x27, 0x75, 0xB1)); // 18 % towards black

    plain.show();
    const QImage image = plain.grab().toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corner";
    EXPECT_GT(qBlue(image.pixel(12, 6)), qBlue(image.pixel(36, 42))) << "lighter at the top left";
    int white = 0;
    for (int y = 14; y < 34; ++y) {
        for (int x = 14; x < 34; ++x)
            white += image.pixelColor(x, y).rgb() == QColor(Qt::white).rgb();
    }
    EXPECT_GT(white, 40) << "the white icon in the centre";

    auto* child = new QLabel(QStringLiteral("x"));
    child->setFixedSize(32, 32);
    IconBadge withChild(QStringLiteral("tv"), color, 48, child);
    withChild.show();
    EXPECT_EQ(withChild.child(), child);
    EXPECT_EQ(child->parentWidget(), &withChild);
    EXPECT_EQ(child->geometry(), QRect(8, 8, 32, 32));
}

TEST(StatusBadgeTest, ShowsLabelColourAndIndicatorOfEachStatus)
{
    struct Case {
        DeviceStatus status;
        const char* label;
        bool turning;
    };
    const Case cases[] = {{DeviceStatus::unknown, "Inconnu", false},
                          {DeviceStatus::checking, "Vérification…", true},
                          {DeviceStatus::online, "En ligne", false},
                          {DeviceStatus::offline, "Hors ligne", false}};
    StatusBadge badge(DeviceStatus::unknown);
    badge.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        badge.setStatus(c.status);
        EXPECT_EQ(badge.label()->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(badge.label()->palette().color(QPalette::WindowText), StatusBadge::colorOf(c.status));
        EXPECT_EQ(badge.spinner()->isVisible(), c.turning);
        EXPECT_EQ(badge.dot()->isVisible(), !c.turning);
    }
    EXPECT_EQ(StatusBadge::colorOf(DeviceStatus::online), QColor(0x4C, 0xAF, 0x50));
    EXPECT_EQ(StatusBadge::colorOf(DeviceStatus::offline), QColor(0xF4, 0x43, 0x36));
}

TEST(DeviceTileTest, ShowsThePlayerAsPlainTextAndRunsItsActions)
{
    Device device;
    device.id = QStringLiteral("salle-1");
    device.name = QStringLiteral("<b>Accueil</b>");
    device.ip = QStringLiteral("192.168.1.20");
    device.port = 9000;
    device.screenType = QStringLiteral("portrait");
    int taps = 0;
    int deletes = 0;
    DeviceTile tile(device, DeviceStatus::online, [&] { ++taps; }, [&] { ++deletes; });
    tile.resize(500, 80);
    tile.show();

    EXPECT_EQ(tile.titleLabel()->text(), "<b>Accueil</b>");
    EXPECT_EQ(tile.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(tile.subtitleLabel()->text(), "Portrait · 192.168.1.20");
    EXPECT_EQ(tile.badge()->color(), colorFor("salle-1"));
    EXPECT_EQ(tile.badge()->badgeSize(), 48);
    EXPECT_EQ(tile.leftStripeColor(), QColor::fromRgba(0xFF1F9D55));
    EXPECT_EQ(tile.deleteButton()->accessibleName(), "Supprimer");

    tile.setStatus(DeviceStatus::offline);
    EXPECT_EQ(tile.leftStripeColor(), QColor::fromRgba(0xFFD64545));
    EXPECT_EQ(tile.statusBadge()->label()->text(), "Hors ligne");

    QTest::mouseClick(tile.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(taps, 0);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(250, 40));
    EXPECT_EQ(taps, 1);

    device.name.clear();
    device.screenType = QStringLiteral("hologram");
    DeviceTile unnamed(device, DeviceStatus::checking, {}, {});
    EXPECT_EQ(unnamed.titleLabel()->text(), "Écran sans nom");
    EXPECT_EQ(unnamed.subtitleLabel()->text(), "192.168.1.20");
    EXPECT_EQ(unnamed.badge()->child(), nullptr);
    EXPECT_EQ(unnamed.leftStripeColor(), QColor::fromRgba(0xFF9AA5B1));
}

}  // namespace
