// Saves a picture of the programme editor with a few items, in the
// application's own window content and theme, to the file named by
// VT_EDITOR_SCREENSHOT (scripts/screenshot.sh editor); skipped without it.

#include "app_main.h"
#include "screens/playlist_editor_screen.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/floating_action_button.h"
#include "ui/page_stack.h"
#include "ui/ui_test_helpers.h"
#include "vorlane_tamblorin_app.h"
#include "widgets/add_item_sheet.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Paints a gradient with a pale disc into `dir` and returns the file's path, so that an image item
// has a real local file to show. The file lives only as long as `dir`, which must therefore
// outlive the pages that read it.
QString picture(const QTemporaryDir& dir, const QString& name, QColor from, QColor to)
{
    // A new QImage holds uninitialised pixels; the gradient below covers the whole rectangle, so
    // none of them reach the file.
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 400);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    // An alpha of 90 out of 255, about 35 %, lets the gradient show through the disc.
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.setPen(Qt::NoPen);
    // Centre and radii: the disc spans x 340 to 520 and y 60 to 240, up and to the right of the
    // middle at (320, 200).
    painter.drawEllipse(QPointF(430, 150), 90, 90);
    // Ended by hand because the painter would otherwise stay active on the image until the
    // function returns, after the save.
    painter.end();
    const QString path = dir.filePath(name);
    // No format is given, so Qt takes it from the extension of `name`: "a.jpg" is written as a
    // JPEG.
    image.save(path);
    return path;
}

// "/tmp/editor.png" with "-round" gives "/tmp/editor-round.png".
QString withSuffix(QString path, const QString& suffix)
{
    // The last dot counts, so "hall.v2.png" becomes "hall.v2-round.png"; with no dot the result is
    // -1 and the suffix goes at the end.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    path.insert(dot < 0 ? path.size() : dot, suffix);
    return path;
}

TEST(PlaylistEditorScreenshot, SavesThePage)
{
    const QString target = qEnvironmentVariable("VT_EDITOR_SCREENSHOT");
    if (target.isEmpty())
        FAIL() << "VT_EDITOR_SCREENSHOT names the picture to write";

    TestPlatform platform;
    QTemporaryDir dir;
    const QString group = QStringLiteral("lot-1");
    // The three pictures share one batch group. The durations set here add up to 61 s (3 × 8 + 12
    // + 10 + 15); the video sets none, and its path names a file that nothing here writes.
    const QList<PlaylistItem> items{
        PlaylistItem::image({.id = QStringLiteral("p1"), .durationSec = 8,
                             .localFilePath = picture(dir, QStringLiteral("a.jpg"), QColor(0xFF2F8FD8), QColor(0xFF14324F)),
                             .batchGroupId = group}),
        PlaylistItem::image({.id = QStringLiteral("p2"), .durationSec = 8,
                             .localFilePath = picture(dir, QStringLiteral("b.jpg"), QColor(0xFFF29D38), QColor(0xFFE85D75)),
                             .batchGroupId = group}),
        PlaylistItem::image({.id = QStringLiteral("p3"), .durationSec = 8,
                             .localFilePath = picture(dir, QStringLiteral("c.jpg"), QColor(0xFF2E9E6A), QColor(0xFF0B3D5C)),
                             .batchGroupId = group}),
        PlaylistItem::text({.id = QStringLiteral("t1"), .durationSec = 12,
                            .text = QStringLiteral("Bienvenue dans notre agence !"),
                            .bgColor = QStringLiteral("#0B3D5C"), .textColor = QStringLiteral("#FFFFFF")}),
        PlaylistItem::clock({.id = QStringLiteral("c1"), .durationSec = 10, .format = QStringLiteral("HH:mm")}),
        PlaylistItem(PlaylistItem::Fields{.id = QStringLiteral("v1"),
                                          .type = PlaylistItemType::video,
                                          .fit = QStringLiteral("cover"),
                                          .transition = QStringLiteral("fade"),
                                          .localFilePath = dir.filePath(QStringLiteral("presentation.mp4"))}),
        PlaylistItem::weather({.id = QStringLiteral("w1"), .durationSec = 15, .city = QStringLiteral("Nîmes")}),
    };
    const SavedPlaylist programme({.localId = QStringLiteral("prog"), .name = QStringLiteral("Accueil du hall"),
                                   .items = items,
                                   .overlay = ProgramOverlay{.enabled = true, .showClock = true}});

    // The rectangular page, and the same programme on a round screen (its
    // picture is saved beside the first, with "-round" before the extension),
    // each also with the add-item sheet open ("-catalogue").
    for (const bool round : {false, true}) {
        // Local to the pass, so the round page starts from a fresh window and application.
        QWidget window;
        window.resize(1180, 800);
        appMain(&window);
        window.show();
        auto* app = window.findChild<VorlaneTamblorinApp*>();
        ASSERT_TRUE(app);
        auto* editor = new PlaylistEditorScreen(programme.copyWith({.roundScreen = round}), std::nullopt);
        app->pageStack()->push(editor);
        // The event loop has to run before the grab, which draws the widgets as they stand at that
        // moment.
        processEventsFor(300ms);
        const QString path = round ? withSuffix(target, QStringLiteral("-round")) : target;
        // EXPECT rather than ASSERT: a picture that can't be written fails the test but the
        // remaining ones are still tried.
        EXPECT_TRUE(window.grab().save(path));

        // The add-item sheet over it, one category open.
        AddItemSheet::lastOpenCategory() = QStringLiteral("info");
        // The category is assigned before this click, so that it is already in place when the
        // sheet opens.
        editor->addButton()->click();
        processEventsFor(300ms);
        // Built on `path`, not `target`, so the suffixes add up: "editor.png" ends as
        // "editor-round-catalogue.png" in the second pass.
        EXPECT_TRUE(window.grab().save(withSuffix(path, QStringLiteral("-catalogue"))));
        for (BottomSheet* sheet : window.findChildren<BottomSheet*>())
            sheet->reject();
        // Lets the rejected sheets finish closing while their window is still open.
        processEventsFor(100ms);
        window.close();
        uitest::flushDeletes();
    }
}

}  // namespace
