/*
 * Drives the overlay settings form with simulated clicks, keys and an accessibility action, then
 * compares what it shows and emits with the expected overlay. The form is built through the
 * fixture's form(), and validate() reads the result, which is empty while the save button is
 * disabled. Logo tests queue an answer in the test platform's file picker before clicking, then
 * wait, because the copy into the media folder ends later. The last test goes through
 * showOverlaySettingsSheet() instead, whose result comes from a task run to its end once the sheet
 * is closed.
 */
#include "models/rss_presets.h"

#include <QAccessible>
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/material_button.h"
#include "ui/snack_bar.h"
#include "ui/switch_row.h"
#include "ui/ui_test_helpers.h"
#include "widgets/overlay_settings_sheet.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using OptText = std::optional<QString>;

void PrintTo(const ProgramOverlay& o, std::ostream* out)
{
    *out << o.toJson().dump();
}

// Must match no preset's address, since the tests expect it to select the custom choice.
const QString kOwnFeed = QStringLiteral("https://mairie.example/actualites.rss");

class OverlaySheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parent has to be on screen before a form is checked: isVisible() is false for any
        // child of a hidden window.
        window.resize(640, 900);
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        window.show();
    }

    // A form on `overlay`, laid into the window.
    OverlaySettingsSheet* form(const ProgramOverlay& overlay)
    {
        // A test may call form() several times, so the previous form goes first; on the first call
        // the pointer is null and the delete does nothing. Pointers returned by earlier calls are
        // dangling from here on.
        delete form_;
        form_ = new OverlaySettingsSheet(overlay, &window);
        window.layout()->addWidget(form_);
        // A child added to a window that is already shown stays hidden until it is shown itself.
        form_->show();
        return form_;
    }

    // The overlay emitted by "Valider", none when it is disabled.
    static std::optional<ProgramOverlay> validate(OverlaySettingsSheet* f)
    {
        std::optional<ProgramOverlay> saved;
        // The slot runs during the click, so `saved` is filled before mouseClick() returns. A
        // disabled button ignores the click, the signal is not emitted and the optional stays
        // empty.
        const auto c = QObject::connect(f, &OverlaySettingsSheet::saved, [&](const ProgramOverlay& o) { saved = o; });
        QTest::mouseClick(f->saveButton(), Qt::LeftButton);
        // The lambda refers to a local variable, and some tests validate the same form twice, so
        // the connection must not outlive this call.
        QObject::disconnect(c);
        return saved;
    }

    // A picture of `size` filled with `color`, written outside the media folder.
    QString picture(const QString& name, QSize size, const QColor& color)
    {
        // QImage::save() does not create folders. It also takes the format from the suffix of the
        // name, so "Logo.PNG" gives a PNG file.
        QDir().mkpath(platform.documentsDir() + QStringLiteral("/sources"));
        const QString path = platform.documentsDir() + QStringLiteral("/sources/") + name;
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Red pixels in the logo preview.
    static int redPixels(OverlaySettingsSheet* f)
    {
        // grab() renders the widget into a pixmap. Only pixels of exactly pure red are counted, so
        // those blended with the background along the picture's edges are left out.
        const QImage image = f->logoPreview()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y).rgb() == QColor(Qt::red).rgb();
        }
        return n;
    }

    // Names without their folder, read from the disk again at each call.
    QStringList mediaFiles() const { return QDir(platform.mediaDir()).entryList(QDir::Files); }

    // Declared before the window, so it is destroyed after it: the form, a child of the window, is
    // gone before the platform it worked with.
    TestPlatform platform;
    QWidget window;
    OverlaySettingsSheet* form_ = nullptr;
};

TEST_F(OverlaySheetTest, OpensOnThePresetOfTheFeedOrOnTheCustomAddress)
{
    const RssPreset& preset = rssPresets().at(3);
    struct Case {
        const char* name;
        OptText feed;
        QString selected;
        QString field;
    };
    // The address is compared exactly. A trailing blank is enough to turn a preset into a custom
    // address, and the field then shows the text as stored, blank included.
    const Case cases[] = {
        {"a preset's address", preset.url, preset.url, QString()},
        {"an address of its own", kOwnFeed, OverlaySettingsSheet::kCustomTicker, kOwnFeed},
        {"no address", std::nullopt, OverlaySettingsSheet::kCustomTicker, QString()},
        {"a preset's address with a blank", preset.url + QLatin1Char(' '), OverlaySettingsSheet::kCustomTicker,
         preset.url + QLatin1Char(' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ticker is on because its choices are hidden otherwise, and the visibility check
        // below would fail for the custom cases.
        OverlaySettingsSheet* f = form(ProgramOverlay{.newsTickerEnabled = true, .newsTickerFeedUrl = c.feed});
        EXPECT_EQ(f->tickerSelectedUrl(), c.selected);
        EXPECT_EQ(f->customTickerField()->text(), c.field);
        EXPECT_TRUE(f->tickerChoice(c.selected)->isChecked());
        EXPECT_EQ(f->customTickerField()->isVisible(), c.selected == OverlaySettingsSheet::kCustomTicker);
    }

    // The choices: every preset by its label, in order, then the custom link.
    OverlaySettingsSheet* f = form(ProgramOverlay{.newsTickerEnabled = true});
    QStringList labels;
    for (QRadioButton* radio : f->findChildren<QRadioButton*>())
        labels << radio->text();
    // Stops the test here on a wrong count, since the loop below indexes `labels` by the number of
    // presets.
    ASSERT_EQ(labels.size(), rssPresets().size() + 1);
    for (qsizetype i = 0; i < rssPresets().size(); ++i)
        EXPECT_EQ(labels[i], rssPresets()[i].label);
    EXPECT_EQ(labels.last(), QStringLiteral("Lien personnalisé"));
}

TEST_F(OverlaySheetTest, APresetTickedByItsAccessibleActionEnablesValider)
{
    const RssPreset& preset = rssPresets().first();
    OverlaySettingsSheet* f = form(ProgramOverlay{.newsTickerEnabled = true});
    EXPECT_FALSE(f->saveButton()->isEnabled()) << "custom and empty";
    // Takes the path of a screen reader. Qt's toggle action changes the checked state without
    // emitting clicked(), so the form has to follow the state and not just clicks.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f->tickerChoice(preset.url));
    // Both pointers are used on the next line, so a missing interface must end the test.
    ASSERT_TRUE(iface && iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(f->tickerChoice(preset.url)->isChecked());
    EXPECT_EQ(f->tickerSelectedUrl(), preset.url);
    EXPECT_TRUE(f->saveButton()->isEnabled());
    EXPECT_EQ(validate(f)->newsTickerFeedUrl, preset.url);
}

TEST_F(OverlaySheetTest, ValiderWaitsForAFeedWhileTheTickerIsOn)
{
    const RssPreset& preset = rssPresets().first();
    OverlaySettingsSheet* f = form(ProgramOverlay{});
    EXPECT_FALSE(f->tickerChoice(preset.url)->isVisible()) << "the choices show with the ticker only";
    EXPECT_TRUE(f->saveButton()->isEnabled());

    // A default overlay has the ticker off, so this click turns it on, with no feed chosen yet.
    QTest::mouseClick(f->tickerSwitch(), Qt::LeftButton);
    EXPECT_TRUE(f->tickerEnabled());
    EXPECT_TRUE(f->tickerChoice(preset.url)->isVisible());
    EXPECT_FALSE(f->saveButton()->isEnabled()) << "custom and empty";
    EXPECT_EQ(validate(f), std::nullopt);

    f->tickerChoice(preset.url)->click();
    EXPECT_EQ(f->tickerSelectedUrl(), preset.url);
    EXPECT_FALSE(f->customTickerField()->isVisible());
    EXPECT_TRUE(f->saveButton()->isEnabled());

    // Going back to the custom choice does not carry the preset's address into the field: it is
    // still empty, so saving is blocked again.
    f->tickerChoice(OverlaySettingsSheet::kCustomTicker)->click();
    EXPECT_TRUE(f->customTickerField()->isVisible());
    EXPECT_FALSE(f->saveButton()->isEnabled());
    QTest::keyClicks(f->customTickerField(), QStringLiteral("   "));
    EXPECT_FALSE(f->saveButton()->isEnabled()) << "blanks only";
    // Typed after the three blanks already there, so the field holds blanks on both sides of the
    // address. The button looks at the trimmed text, and so does the saved value.
    QTest::keyClicks(f->customTickerField(), kOwnFeed + QStringLiteral("  "));
    EXPECT_TRUE(f->saveButton()->isEnabled());

    const std::optional<ProgramOverlay> saved = validate(f);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->newsTickerFeedUrl, kOwnFeed) << "blanks removed";
    EXPECT_TRUE(saved->newsTickerEnabled);
}

TEST_F(OverlaySheetTest, SavesWhatWasEdited)
{
    const RssPreset& preset = rssPresets().at(5);
    using Drive = std::function<void(OverlaySettingsSheet*)>;
    struct Case {
        const char* name;
        ProgramOverlay initial;
        Drive drive;
        ProgramOverlay expected;
    };
    // Each row gives a starting overlay, the actions on the form and the whole overlay expected. A
    // default overlay is disabled with its clock shown, so one click on each switch gives enabled
    // = true and showClock = false. The last row stores a logo path with no file behind it, which
    // can still be removed.
    const Case cases[] = {
        {"nothing changed", ProgramOverlay{.enabled = true, .clockFormat = "HH:mm:ss", .newsTickerFeedUrl = kOwnFeed},
         [](OverlaySettingsSheet*) {},
         ProgramOverlay{.enabled = true, .clockFormat = "HH:mm:ss", .newsTickerFeedUrl = kOwnFeed}},
        {"the switches", ProgramOverlay{},
         [](OverlaySettingsSheet* f) {
             QTest::mouseClick(f->enabledSwitch(), Qt::LeftButton);
             QTest::mouseClick(f->clockSwitch(), Qt::LeftButton);
         },
         ProgramOverlay{.enabled = true, .showClock = false}},
        {"a preset chosen while the ticker is off is kept", ProgramOverlay{.newsTickerEnabled = true},
         [&preset](OverlaySettingsSheet* f) {
             // The preset is chosen first, while the choices are visible; turning the ticker off
             // afterwards must clear the flag but not the address.
             f->tickerChoice(preset.url)->click();
             QTest::mouseClick(f->tickerSwitch(), Qt::LeftButton);
         },
         ProgramOverlay{.newsTickerFeedUrl = preset.url}},
        {"a custom address of blanks with the ticker off is none", ProgramOverlay{.newsTickerFeedUrl = kOwnFeed},
         [](OverlaySettingsSheet* f) { f->customTickerField()->setText(QStringLiteral("  ")); }, ProgramOverlay{}},
        {"the logo removed", ProgramOverlay{.logoLocalPath = QStringLiteral("/nulle/part/logo.png")},
         [](OverlaySettingsSheet* f) { QTest::mouseClick(f->removeLogoButton(), Qt::LeftButton); }, ProgramOverlay{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlaySettingsSheet* f = form(c.initial);
        c.drive(f);
        // Compares the complete overlay, so a field changed by accident fails too, as does an
        // empty result from a disabled button.
        EXPECT_EQ(validate(f), c.expected);
    }
}

TEST_F(OverlaySheetTest, OffersThreeClockFormatsAndKeepsAnotherStoredOne)
{
    // This format is none of the three offered. The box falls back to showing the first one, yet
    // saving must return the stored text until the user picks another.
    OverlaySettingsSheet* f = form(ProgramOverlay{.clockFormat = QStringLiteral("HH'h'mm")});
    QComboBox* box = f->clockFormatBox();
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), QStringLiteral("24h — 14:30"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("24h avec secondes — 14:30:05"));
    EXPECT_EQ(box->itemText(2), QStringLiteral("Avec la date — 15/09 14:30"));
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(validate(f)->clockFormat, QStringLiteral("HH'h'mm"));

    // Two steps down, from index 0 to 1 to 2.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), QStringLiteral("Avec la date — 15/09 14:30"));
    EXPECT_EQ(validate(f)->clockFormat, QStringLiteral("dd/MM HH:mm"));

    QTest::mouseClick(f->clockSwitch(), Qt::LeftButton);
    EXPECT_FALSE(box->isVisible()) << "the format shows with the clock only";
    // Hiding the clock leaves its format as last chosen, not reset.
    EXPECT_EQ(validate(f)->clockFormat, QStringLiteral("dd/MM HH:mm"));
}

TEST_F(OverlaySheetTest, APickedLogoIsCopiedIntoTheMediaFolderAndShown)
{
    // The path is stored but no file exists there. The form still treats it as a logo: the button
    // offers to change it and it can be removed.
    const QString missing = platform.documentsDir() + QStringLiteral("/effacé.png");
    OverlaySettingsSheet* f = form(ProgramOverlay{.logoLocalPath = missing});
    EXPECT_EQ(f->pickLogoButton()->text(), QStringLiteral("Changer"));
    EXPECT_TRUE(f->removeLogoButton()->isVisible());
    EXPECT_EQ(redPixels(f), 0) << "a deleted file shows the placeholder";

    // The upper-case suffix checks that the copy is named with ".png" in lower case.
    const QString source = picture(QStringLiteral("Logo.PNG"), QSize(80, 40), Qt::red);
    platform.filePicker().enqueueImagePath(source);
    // Taken before the click, so that the time in the copy's name must lie between this value and
    // the one read after the copy.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QTest::mouseClick(f->pickLogoButton(), Qt::LeftButton);
    // The copy ends after the click has returned; the new path is the sign that it is done.
    ASSERT_TRUE(waitUntil([&] { return f->logoPath() != missing; }));
    EXPECT_EQ(platform.filePicker().imageRequests().size(), 1);

    const QStringList files = mediaFiles();
    ASSERT_EQ(files.size(), 1);
    const QString name = files.first();
    EXPECT_TRUE(name.startsWith(QStringLiteral("overlay_logo_")) && name.endsWith(QStringLiteral(".png"))) << name.toStdString();
    // "overlay_logo_" has 13 characters and ".png" has 4, which leaves the milliseconds. Text that
    // is not a number would convert to 0 and fail the first bound.
    const qint64 stamp = name.mid(13).chopped(4).toLongLong();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(f->logoPath(), platform.mediaDir() + QLatin1Char('/') + name);

    // 80 × 40 fitted in 56 × 56: 56 × 28, centred.
    EXPECT_GT(redPixels(f), 56 * 26);
    EXPECT_LT(redPixels(f), 56 * 30);

    QTest::mouseClick(f->removeLogoButton(), Qt::LeftButton);
    EXPECT_EQ(f->logoPath(), std::nullopt);
    EXPECT_EQ(f->pickLogoButton()->text(), QStringLiteral("Choisir dans la galerie"));
    EXPECT_FALSE(f->removeLogoButton()->isVisible());
    EXPECT_EQ(redPixels(f), 0);
    EXPECT_EQ(mediaFiles(), files) << "the copy stays";

    // A cancelled picker changes nothing.
    QTest::mouseClick(f->pickLogoButton(), Qt::LeftButton);
    // A cancelled pick leaves no trace in the form, so the second request is what shows that the
    // picker was asked. The short wait after it gives an unwanted change time to appear.
    ASSERT_TRUE(waitUntil([&] { return platform.filePicker().imageRequests().size() == 2; }));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(f->logoPath(), std::nullopt);
}

TEST_F(OverlaySheetTest, AFailedCopyKeepsTheLogoAndSaysWhy)
{
    const QString logo = picture(QStringLiteral("ancien.png"), QSize(10, 10), Qt::red);
    OverlaySettingsSheet* f = form(ProgramOverlay{.logoLocalPath = logo});
    // Nothing was written at this path, so the pick succeeds and the copy that follows fails.
    platform.filePicker().enqueueImage(PickedFile{platform.documentsDir() + QStringLiteral("/disparu.png"),
                                                  QStringLiteral("disparu.png"), 10});
    QTest::mouseClick(f->pickLogoButton(), Qt::LeftButton);
    // The error arrives later than the click, as a snack bar on the window and not in the form.
    ASSERT_TRUE(waitUntil([&] { return SnackBar::current(&window) != nullptr; }));
    EXPECT_EQ(SnackBar::current(&window)->text(), QStringLiteral("Impossible de lire le fichier à copier."));
    EXPECT_EQ(f->logoPath(), logo);
    EXPECT_GT(redPixels(f), 0);
}

TEST_F(OverlaySheetTest, TheSheetGivesTheOverlayOnlyWhenValidated)
{
    const RssPreset& preset = rssPresets().at(1);
    // Finds the form of the open sheet. A closed one can still be a child of the window until its
    // deletion is processed, hence the isClosed() test.
    auto current = [this]() -> OverlaySettingsSheet* {
        for (auto* f : window.findChildren<OverlaySettingsSheet*>()) {
            if (!f->isClosed() && f != form_)
                return f;
        }
        return nullptr;
    };

    // Validated.
    auto task = showOverlaySettingsSheet(&window, ProgramOverlay{.newsTickerFeedUrl = preset.url});
    // The form can be found at once: showOverlaySettingsSheet() has already built the sheet when
    // it returns its task.
    OverlaySettingsSheet* f = current();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->tickerSelectedUrl(), preset.url);
    QTest::mouseClick(f->enabledSwitch(), Qt::LeftButton);
    QTest::mouseClick(f->saveButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(task)), (ProgramOverlay{.enabled = true, .newsTickerFeedUrl = preset.url}));
    // Clears the finished sheet away before the next one opens. The findChild() further down does
    // not skip closed sheets, so a leftover could be taken for the new one.
    uitest::flushDeletes();

    // A logo picked, then "Annuler": none, and the copy stays.
    platform.filePicker().enqueueImagePath(picture(QStringLiteral("logo.jpg"), QSize(10, 10), Qt::red));
    task = showOverlaySettingsSheet(&window, ProgramOverlay{});
    f = current();
    ASSERT_NE(f, nullptr);
    QTest::mouseClick(f->pickLogoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f->logoPath().has_value(); }));
    QTest::mouseClick(f->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
    // The first sheet picked no logo, so the single file is the copy made before cancelling.
    EXPECT_EQ(mediaFiles().size(), 1);
    uitest::flushDeletes();

    // Dismissed.
    task = showOverlaySettingsSheet(&window, ProgramOverlay{});
    auto* sheet = window.findChild<BottomSheet*>();
    ASSERT_NE(sheet, nullptr);
    // Closes the sheet without either button, which must give the same empty result as cancelling.
    sheet->reject();
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

} // namespace
