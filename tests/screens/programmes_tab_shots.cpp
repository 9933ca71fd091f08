// Saves a picture of the programmes tab with a few programmes, in the
// application's own window content and theme, to the file named by
// VT_PROGRAMMES_SCREENSHOT (scripts/screenshot.sh programmes), and one with
// the actions sheet open ("-actions" before the extension); skipped without it.

#include "app_main.h"
#include "screens/home_screen.h"
#include "ui/navigation_bar.h"
#include "screens/programmes_tab.h"
#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/card.h"
#include "ui/ui_test_helpers.h"
#include "vorlane_tamblorin_app.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Writes a 320 by 200 picture whose colour runs diagonally from `from` to `to`, and returns its
// path. The file format follows from the ending of `name`.
QString picture(const QTemporaryDir& dir, const QString& name, QColor from, QColor to)
{
    QImage image(320, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 200);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    // A new QImage holds undefined pixels, so the fill has to cover the whole rectangle.
    painter.fillRect(image.rect(), gradient);
    // The painter lets go of the image before it is saved.
    painter.end();
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

TEST(ProgrammesTabScreenshot, SavesTheTab)
{
    const QString target = qEnvironmentVariable("VT_PROGRAMMES_SCREENSHOT");
    if (target.isEmpty())
        FAIL() << "VT_PROGRAMMES_SCREENSHOT names the picture to write";

    TestPlatform platform;
    // Holds the pictures until the end of the test. The window is declared later, so it is
    // destroyed before this folder is.
    QTemporaryDir dir;
    QList<PlaylistItem> photos;
    const QList<std::pair<QColor, QColor>> colours{{0xFF2F8FD8, 0xFF14324F}, {0xFFF29D38, 0xFFE85D75},
                                                   {0xFF2E9E6A, 0xFF0B3D5C}};
    for (int i = 0; i < 11; ++i) {
        // The three colour pairs repeat: photo 3 takes pair 0 again.
        const auto& [from, to] = colours.at(i % colours.size());
        photos << PlaylistItem::image({.id = QStringLiteral("p%1").arg(i), .durationSec = 8,
                                       .localFilePath = picture(dir, QStringLiteral("%1.jpg").arg(i), from, to)});
    }
    const QDateTime monday(QDate(2026, 3, 2), QTime(9, 15));
    const QList<SavedPlaylist> stored{
        SavedPlaylist({.localId = QStringLiteral("a"), .name = QStringLiteral("Vitrine de printemps"), .items = photos,
                       .updatedAt = monday.addDays(1)}),
        SavedPlaylist({.localId = QStringLiteral("b"), .name = QStringLiteral("Accueil du hall"),
                       .items = {PlaylistItem::text({.id = QStringLiteral("t1"), .durationSec = 12,
                                                     .text = QStringLiteral("Bienvenue !")}),
                                 PlaylistItem::clock({.id = QStringLiteral("c1"), .durationSec = 10,
                                                      .format = QStringLiteral("HH:mm")}),
                                 photos.at(2)},
                       .updatedAt = monday.addSecs(3600)}),
        SavedPlaylist({.localId = QStringLiteral("c"), .name = QStringLiteral("Borne ronde"),
                       .items = {PlaylistItem::clock({.id = QStringLiteral("c2"), .durationSec = 10,
                                                      .format = QStringLiteral("HH:mm")})},
                       .updatedAt = monday, .roundScreen = true}),
    };
    // Stored before the window is built, so that the tab finds the programmes when it loads.
    runTask(LocalStore().savePlaylists(stored));

    QWidget window;
    window.resize(1180, 800);
    appMain(&window);
    window.show();
    auto* app = window.findChild<VorlaneTamblorinApp*>();
    ASSERT_TRUE(app);
    app->homeScreen()->navigationBar()->button(1)->click();
    ProgrammesTab* tab = app->homeScreen()->programmesTab();
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }));
    // Cards can still be in the making once the loading has ended, so the event loop gets some
    // turns before the picture is taken.
    processEventsFor(300ms);
    EXPECT_TRUE(window.grab().save(target));

    // Emitting the signal opens the sheet without a mouse position. The first card is the newest
    // programme, "Vitrine de printemps", dated a day after the others.
    emit tab->cardViews().first().card->clicked();
    processEventsFor(300ms);
    QString sheetPath = target;
    const qsizetype dot = sheetPath.lastIndexOf(QLatin1Char('.'));
    // "tab.png" has its dot at 3 and becomes "tab-actions.png". A path with no dot gives -1, and
    // the suffix goes at the end.
    sheetPath.insert(dot < 0 ? sheetPath.size() : dot, QStringLiteral("-actions"));
    EXPECT_TRUE(window.grab().save(sheetPath));
    // The sheet is dismissed and given time to close before the window goes, while the platform
    // and the pictures still exist.
    for (BottomSheet* sheet : window.findChildren<BottomSheet*>())
        sheet->reject();
    processEventsFor(100ms);
    window.close();
    uitest::flushDeletes();
}

}  // namespace
