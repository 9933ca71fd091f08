/*
 * Drives a minimal concrete dialog built on ItemEditorDialog with real clicks and keystrokes, then
 * reads back its widgets, its bound members and the item it saved. The fixture holds a shown
 * parent window, a test platform and a temporary folder, and open() swaps the current dialog for a
 * new one. Photo tests queue the picker's answer before the click that asks for it, then wait on
 * the event loop, because the answer comes in a later turn. Only the test of run() builds its
 * dialog outside open().
 */
#include "editors/background_photo_row.h"
#include "editors/item_editor_dialog.h"
#include "editor_test_support.h"
#include "services/media_store.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"
#include "ui/choice_chip.h"
#include "ui/material_button.h"
#include "ui/switch_row.h"
#include "ui/ui_test_helpers.h"
#include "widgets/color_picker_field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using editortest::type;
using Rule = ItemEditorDialog::DurationRule;

// The smallest editor: one required name, a switch, two chips, a colour, the
// background photo and the duration; it yields a clock carrying them.
class ProbeEditor : public ItemEditorDialog {
public:
    using ItemEditorDialog::run;

    // The rows stand in the column in the order they are added here. The duration row has to stay
    // last, since the fitting test measures the empty band under durationField().
    ProbeEditor(std::optional<PlaylistItem> initial, QWidget* parent, Frame frame, Rule rule, qint64 fallback)
        : ItemEditorDialog(parent, initial, std::move(frame))
    {
        name = addTextRow(QStringLiteral("Nom"), QStringLiteral("Ex. Hall"), QString(), QStringLiteral("Aide"));
        // The switch and the chips are added between beginSection() and endSection(), so hiding
        // `section` takes them away together, while the colour row added afterwards stays.
        section = beginSection();
        // The row works on the member through its address. The default member values are already
        // in place when this body runs, so the switch starts from false and the chips below from
        // "one".
        onRow = addSwitch(QStringLiteral("Actif"), QString(), &on);
        chips = addChips({{QStringLiteral("Un"), QStringLiteral("one")}, {QStringLiteral("Deux"), QStringLiteral("two")}},
                         &choice);
        endSection();
        colorRow = addColorRow(QStringLiteral("Fond"), &bg);
        addBackgroundPhotoRow(QStringLiteral("probe_bg_"), BackgroundPhotoRow::Look::Thumbnail);
        addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = fallback, .rule = rule});
        // Stays after the rows: canSave() reads `name`, a pointer with no value until addTextRow()
        // has returned.
        changed();
    }

    // A name made of spaces alone counts as empty, so "   " keeps the submit button disabled.
    bool canSave() const override { return !name->text().trimmed().isEmpty(); }
    // Counts the calls so that a test can tell that changing a row led to a refresh.
    void refresh() override { ++refreshes; }
    void save() override
    {
        // The clock takes the id, the duration, the chip's value as its format, and the photo
        // path. The name only decides whether saving is possible; `on` and `bg` are read from the
        // dialog by the tests.
        finishWith(PlaylistItem::clock({.id = initialId(), .durationSec = durationSec(),
                                        .format = choice, .localFilePath = photoPath()}));
    }

    QLineEdit* name;
    QWidget* section;
    SwitchRow* onRow;
    QList<ChoiceChip*> chips;
    ColorPickerField* colorRow;
    bool on = false;
    // Equals the value of the first chip, which is why "Un" is the one selected on opening.
    QString choice = QStringLiteral("one");
    QColor bg = Qt::black;
    int refreshes = 0;
};

class ItemEditorDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 900);
        window.show();
    }
    void TearDown() override
    {
        // The dialog is destroyed before the deferred deletions are flushed, so whatever it leaves
        // to be deleted later goes while the window and the platform still exist.
        dialog.reset();
        uitest::flushDeletes();
    }

    // The returned pointer is borrowed: the fixture keeps ownership, and the next call to open()
    // leaves it dangling. Tests that open twice must take the new pointer.
    ProbeEditor* open(std::optional<PlaylistItem> initial = std::nullopt, ItemEditorDialog::Frame frame = {},
                      Rule rule = Rule::Ordinary, qint64 fallback = 8)
    {
        dialog.reset();
        // Lets a test pass an empty frame, or only the fields it cares about, and still get a
        // titled dialog.
        if (frame.title.isEmpty())
            frame.title = QStringLiteral("Essai");
        dialog = std::make_unique<ProbeEditor>(std::move(initial), &window, std::move(frame), rule, fallback);
        dialog->show();
        return dialog.get();
    }

    // A picture file named `name` in a folder whose name holds a dot.
    QString picture(const QString& name)
    {
        // The dot makes a search through the whole path go wrong: for "scan", the text after the
        // last dot would be "v2/scan", while the file name alone has no extension.
        const QString folder = files.path() + QStringLiteral("/photos.v2");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        editortest::writePicture(path);
        return path;
    }

    // Declared first, so it is destroyed last, after the dialog and the window that may still use
    // it.
    TestPlatform platform;
    QTemporaryDir files;
    QWidget window;
    // Declared after `window`, its parent, so it is destroyed first and leaves the parent's list
    // of children. In the other order the window would delete the dialog and this pointer would
    // delete it again.
    std::unique_ptr<ProbeEditor> dialog;
};

// An item as if already stored, with a fixed id and a photo path behind which no file is created.
// Without a duration, the 0 only fills the argument of clock() and the copy then clears it; with
// 30, the copy sets 30 again.
PlaylistItem storedClock(std::optional<qint64> duration = 30)
{
    return PlaylistItem::clock({.id = QStringLiteral("clock-1"), .durationSec = duration.value_or(0),
                                .localFilePath = QStringLiteral("/media/old.jpg")})
        .copyWith({.durationSec = duration, .clearDurationSec = !duration});
}

TEST(ItemEditorDurationTest, ReadsTheTypedNumberByTheEditorsRule)
{
    struct Case {
        const char* text;
        Rule rule;
        qint64 expected;
    };
    // The fallback passed below is 8, so an expected 8 means the text was refused. Ordinary
    // accepts whole numbers from 1 to 9223372036854775807, the largest qint64, and one digit
    // string beyond that range falls back. InfoModule starts at 3, so "2" gives 8. Spaces around
    // the number are dropped, but "1 2" is not joined into 12.
    const Case cases[] = {
        {" 12 ", Rule::Ordinary, 12},   {"12", Rule::Ordinary, 12},    {"+7", Rule::Ordinary, 7},
        {"abc", Rule::Ordinary, 8},     {"0", Rule::Ordinary, 8},      {"-5", Rule::Ordinary, 8},
        {"", Rule::Ordinary, 8},        {"1 2", Rule::Ordinary, 8},    {"12.5", Rule::Ordinary, 8},
        {"0x10", Rule::Ordinary, 8},    {"1", Rule::Ordinary, 1},      {"99999999999999999999", Rule::Ordinary, 8},
        {"9223372036854775807", Rule::Ordinary, 9223372036854775807LL},
        {"2", Rule::InfoModule, 8},     {"3", Rule::InfoModule, 3},    {" 3 ", Rule::InfoModule, 3},
        {"abc", Rule::InfoModule, 8},   {"-3", Rule::InfoModule, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemEditorDialog::readDuration(QString::fromUtf8(c.text), 8, c.rule), c.expected) << c.text;
}

TEST_F(ItemEditorDialogTest, SubmitTextFollowsNewOrEditedItemUnlessTheEditorNamesIt)
{
    EXPECT_EQ(open()->saveButton()->text(), "Ajouter");
    EXPECT_EQ(open(storedClock())->saveButton()->text(), "Enregistrer");
    // A submit text given in the frame wins even for a new item, which would otherwise read
    // "Ajouter".
    EXPECT_EQ(open(std::nullopt, {.title = "Essai", .submitText = "Enregistrer"})->saveButton()->text(), "Enregistrer");
    // These checks look at the dialog left by the last open(), the one with its own submit text.
    EXPECT_EQ(dialog->cancelButton()->text(), "Annuler");
    EXPECT_EQ(dialog->titleLabel()->text(), "Essai");
    EXPECT_EQ(dialog->content()->width(), ItemEditorDialog::kContentWidth);
}

// The dialog is as tall as its rows: the column shows them all with no empty
// band under the last one and no scroll bar; rows hidden or shown later
// shrink or grow it; a column taller than the screen allows scrolls.
TEST_F(ItemEditorDialogTest, TheDialogFitsItsRowsAndScrollsOnlyWhenTheScreenIsFull)
{
    ProbeEditor* d = open();
    // Sizes mean little before the window is on screen, so the test stops here if it never gets
    // there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    QScrollArea* scroll = d->scrollArea();
    // The room under the last row (the duration field) inside the column.
    const auto bandUnderRows = [d, scroll] {
        // The field's bottom edge is converted to the column's coordinates and taken from the
        // visible height. With a viewport of 600 and a bottom edge at 599 the band is 1; a
        // negative result means the last row is cut off.
        const QWidget* last = d->durationField();
        return scroll->viewport()->height() - last->mapTo(d->content(), QPoint(0, last->height())).y();
    };
    // The dialog takes its new height in later turns of the event loop.
    const auto fitted = [&] {
        return bandUnderRows() >= 0 && bandUnderRows() <= 2 && !scroll->verticalScrollBar()->isVisible();
    };
    // The result is not checked here: if the wait runs out, the expectations below fail and print
    // the measured values.
    waitUntil(fitted);
    EXPECT_GE(bandUnderRows(), 0);
    EXPECT_LE(bandUnderRows(), 2);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    const int fullHeight = d->height();

    d->section->hide();
    // Being fitted is not enough: right after hide() the old layout still stands and still fits.
    // The smaller height shows that the resize has happened.
    waitUntil([&] { return d->height() < fullHeight && fitted(); });
    EXPECT_LT(d->height(), fullHeight);
    EXPECT_LE(bandUnderRows(), 2);
    d->section->show();
    // Showing the section again must bring back exactly the first height, with nothing gained or
    // lost on the way.
    waitUntil([&] { return d->height() == fullHeight && fitted(); });
    EXPECT_EQ(d->height(), fullHeight);

    // Rows far taller than the screen: the column scrolls within the screen.
    auto* tall = new QWidget(d->content());
    tall->setFixedHeight(3000);
    d->content()->layout()->addWidget(tall);
    // The scroll range is the column's height less the viewport's. With 3000 pixels added and a
    // viewport of 900, it is above 2100, so a maximum over 2000 shows that the tall row was not
    // squeezed.
    waitUntil([&] { return scroll->verticalScrollBar()->isVisible() && scroll->verticalScrollBar()->maximum() > 2000; });
    const int screenHeight = d->screen()->availableGeometry().height();
    EXPECT_LT(d->height(), screenHeight);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 2000);
}

// Without a fixed width, the column is as wide as its rows ask.
TEST_F(ItemEditorDialogTest, AColumnWithoutFixedWidthTakesTheWidthOfItsRows)
{
    ProbeEditor* d = open(std::nullopt, {.title = "Essai", .contentWidth = 0});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    waitUntil([d] { return d->content()->width() >= d->content()->sizeHint().width(); });
    // A fixed width would make the minimum and maximum equal, so their difference shows that a
    // contentWidth of 0 leaves the column free.
    EXPECT_NE(d->content()->minimumWidth(), d->content()->maximumWidth());
    EXPECT_GE(d->content()->width(), d->content()->sizeHint().width());
    EXPECT_LT(d->content()->width(), ItemEditorDialog::kContentWidth + 200);
}

TEST_F(ItemEditorDialogTest, SubmitFollowsTheValidityRuleAfterEveryKeystroke)
{
    ProbeEditor* d = open();
    EXPECT_FALSE(d->saveButton()->isEnabled());
    // A click on a disabled button must neither save nor close the dialog.
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(d->savedItem());
    EXPECT_TRUE(d->isVisible());

    d->name->setFocus();
    QTest::keyClicks(d->name, "H");
    EXPECT_TRUE(d->saveButton()->isEnabled());
    // The field must now hold spaces only; a leftover "H" would keep the button enabled.
    type(d->name, "   ");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    type(d->name, "Hall");
    // Enter in a field never submits.
    QTest::keyClick(d->name, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->savedItem());
    EXPECT_EQ(d->textField("Nom"), d->name);
    EXPECT_EQ(d->name->accessibleDescription(), "Aide");
}

TEST_F(ItemEditorDialogTest, BoundRowsChangeTheirMembersAndShowThem)
{
    ProbeEditor* d = open();
    // Building the dialog may already have refreshed it, so the count is compared with this value
    // and not with zero.
    const int before = d->refreshes;
    QTest::mouseClick(d->onRow, Qt::LeftButton);
    EXPECT_TRUE(d->on);
    EXPECT_GT(d->refreshes, before);
    // The accessible action of a switch is a toggle too.
    d->onRow->toggle();
    EXPECT_FALSE(d->on);

    EXPECT_TRUE(d->chips[0]->isSelected());
    QTest::mouseClick(d->chips[1], Qt::LeftButton);
    EXPECT_EQ(d->choice, "two");
    EXPECT_FALSE(d->chips[0]->isSelected());
    EXPECT_TRUE(d->chips[1]->isSelected());

    // By keyboard: Space on a focused chip or switch.
    d->chips[0]->setFocus();
    // Choosing the first chip again writes "one" back into `choice`, as a click would.
    QTest::keyClick(d->chips[0], Qt::Key_Space);
    EXPECT_EQ(d->choice, "one");
    EXPECT_TRUE(d->chips[0]->isSelected());
    d->onRow->setFocus();
    QTest::keyClick(d->onRow, Qt::Key_Space);
    EXPECT_TRUE(d->on);
    EXPECT_EQ(d->chips[0]->accessibleName(), "Un");
    EXPECT_EQ(d->photoRow()->thumbnail()->accessibleName(), "Choisir une photo");

    d->section->hide();
    // The switch itself was never hidden, only the section around it; isVisibleTo() takes the
    // ancestors up to the dialog into account.
    EXPECT_FALSE(d->onRow->isVisibleTo(d));
    EXPECT_TRUE(d->colorRow->isVisibleTo(d));
}

TEST_F(ItemEditorDialogTest, NewItemHasTheEmptyIdAndAnEditKeepsItsId)
{
    ProbeEditor* d = open();
    type(d->name, "Hall");
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(d->savedItem());
    EXPECT_EQ(d->savedItem()->id(), "");
    // The duration was left untouched, so the item gets the default fallback of open(), 8.
    EXPECT_EQ(d->savedItem()->durationSec(), 8);
    EXPECT_FALSE(d->isVisible());

    d = open(storedClock(30));
    EXPECT_EQ(d->durationField()->text(), "30");
    EXPECT_EQ(d->durationField()->accessibleName(), "Durée (secondes)");
    // The probe does not fill its name from the stored item, so without typing one the submit
    // button would stay disabled.
    type(d->name, "Hall");
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(d->savedItem());
    EXPECT_EQ(d->savedItem()->id(), "clock-1");
    EXPECT_EQ(d->savedItem()->durationSec(), 30);
    EXPECT_EQ(d->savedItem()->localFilePath(), "/media/old.jpg");
}

TEST_F(ItemEditorDialogTest, DurationFieldOpensOnTheDefaultAndKeepsItsRule)
{
    struct Case {
        Rule rule;
        const char* typed;
        qint64 saved;
    };
    // The fallback is 15 here, so a saved 15 for another typed text means it was refused: "2" is
    // too short under InfoModule, while "3" is kept.
    const Case cases[] = {{Rule::Ordinary, " 12 ", 12}, {Rule::Ordinary, "abc", 15}, {Rule::Ordinary, "0", 15},
                          {Rule::Ordinary, "-5", 15},   {Rule::InfoModule, "2", 15}, {Rule::InfoModule, "3", 3}};
    for (const Case& c : cases) {
        ProbeEditor* d = open(std::nullopt, {}, c.rule, 15);
        EXPECT_EQ(d->durationField()->text(), "15");
        type(d->name, "Hall");
        type(d->durationField(), c.typed);
        // The value is read once from the open dialog and once from the saved item, and both must
        // follow the same rule.
        EXPECT_EQ(d->durationSec(), c.saved) << c.typed;
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(d->savedItem());
        EXPECT_EQ(d->savedItem()->durationSec(), c.saved) << c.typed;
    }
}

TEST_F(ItemEditorDialogTest, PhotoIsCopiedWithThePrefixAndRemovingKeepsTheCopy)
{
    ProbeEditor* d = open();
    BackgroundPhotoRow* row = d->photoRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->statusLabel()->text(), "Pas de photo de fond");
    EXPECT_EQ(row->chooseButton()->text(), "Choisir une photo");
    EXPECT_FALSE(row->removeButton()->isVisibleTo(d));
    ASSERT_TRUE(row->thumbnail());

    // Must come before the click, so that the picker already has an answer when it is asked.
    platform.filePicker().enqueueImagePath(picture(QStringLiteral("Vacances.JPEG")));
    QTest::mouseClick(row->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([row] { return row->path().has_value(); }));
    // Kept aside because removing the photo empties row->path(), and the file is looked for again
    // at the end.
    const QString copy = *row->path();
    const QFileInfo info(copy);
    EXPECT_EQ(info.absolutePath(), QFileInfo(platform.mediaDir()).absoluteFilePath());
    // The name is the prefix, thirteen digits and the source's extension in lower case:
    // "Vacances.JPEG" gives a name ending in ".jpeg".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^probe_bg_\\d{13}\\.jpeg$")).match(info.fileName()).hasMatch())
        << info.fileName().toStdString();
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(row->statusLabel()->text(), "Photo de fond activée");
    EXPECT_EQ(row->chooseButton()->text(), "Changer la photo");
    EXPECT_TRUE(row->removeButton()->isVisibleTo(d));

    QTest::mouseClick(row->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(row->path());
    EXPECT_EQ(row->statusLabel()->text(), "Pas de photo de fond");
    type(d->name, "Hall");
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(d->savedItem());
    EXPECT_FALSE(d->savedItem()->localFilePath());
    EXPECT_FALSE(d->savedItem()->toJson().contains("fileName"));
    // Removing the photo only makes the item forget it; the copied file stays in the media folder.
    EXPECT_TRUE(QFileInfo(copy).isFile());
}

TEST_F(ItemEditorDialogTest, ExtensionComesFromTheFileNameAloneAndCancellingChangesNothing)
{
    ProbeEditor* d = open(storedClock());
    BackgroundPhotoRow* row = d->photoRow();
    EXPECT_EQ(row->path(), "/media/old.jpg");

    // Cancelled picker: nothing changes.
    platform.filePicker().enqueueImage(std::nullopt);
    QTest::mouseClick(row->thumbnail(), Qt::LeftButton);
    // A cancelled pick changes nothing that could be waited for, so the test waits for the request
    // to be recorded, then leaves a short time for an unwanted change to show.
    ASSERT_TRUE(waitUntil([this] { return platform.filePicker().imageRequests().size() == 1; }));
    QTest::qWait(20);
    EXPECT_EQ(row->path(), "/media/old.jpg");

    // A name without a dot in a dotted folder: no extension at all.
    platform.filePicker().enqueueImagePath(picture(QStringLiteral("scan")));
    QTest::mouseClick(row->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([row] { return row->path() != QStringLiteral("/media/old.jpg"); }));
    // The pattern ends right after the digits, so neither a dot nor any part of "photos.v2" may
    // follow.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^probe_bg_\\d{13}$")).match(QFileInfo(*row->path()).fileName()).hasMatch())
        << row->path()->toStdString();
}

TEST_F(ItemEditorDialogTest, CancellingAfterAPhotoWasPickedYieldsNone)
{
    platform.filePicker().enqueueImagePath(picture(QStringLiteral("a.png")));
    // Created with new and not held by the fixture, because run() sees to its deletion; a
    // unique_ptr would delete it a second time.
    auto* d = new ProbeEditor(std::nullopt, &window, {.title = QStringLiteral("Essai")}, Rule::Ordinary, 8);
    QPointer<ProbeEditor> guard(d);
    // Both reactions are set up before runTask(), which does not return until the dialog is done.
    // The first asks for a photo once the dialog shows, the second cancels once the photo has
    // arrived.
    uitest::when([guard] { return guard && guard->isVisible(); },
                 [guard] { QTest::mouseClick(guard->photoRow()->chooseButton(), Qt::LeftButton); });
    uitest::when([guard] { return guard && guard->photoRow()->path().has_value(); },
                 [guard] { QTest::mouseClick(guard->cancelButton(), Qt::LeftButton); });
    const std::optional<PlaylistItem> result = runTask(ProbeEditor::run(d));
    EXPECT_FALSE(result);
    // The dialog is deleted later, not at once, so the guard becomes null only after the pending
    // deletions have run.
    uitest::flushDeletes();
    EXPECT_FALSE(guard);
    // Cancelling does not take back the copy already made.
    EXPECT_EQ(QDir(platform.mediaDir()).entryList(QDir::Files).size(), 1);
}

TEST_F(ItemEditorDialogTest, ClosingWhileThePickerIsOpenLeavesTheCopyUnused)
{
    ProbeEditor* d = open();
    platform.filePicker().enqueueImagePath(picture(QStringLiteral("late.png")));
    // The picker answers on a later turn, after the dialog is gone.
    QTest::mouseClick(d->photoRow()->chooseButton(), Qt::LeftButton);
    // Destroys the dialog with the pick still pending. The answer then finds no dialog, and no
    // file is copied into the media folder.
    dialog.reset();
    ASSERT_TRUE(waitUntil([this] { return platform.filePicker().imageRequests().size() == 1; }));
    QTest::qWait(50);
    EXPECT_TRUE(QDir(platform.mediaDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(ItemEditorDialogTest, PictureCopiedAfterTheDialogClosedStaysUnused)
{
    ProbeEditor* d = open();
    platform.filePicker().enqueueImagePath(picture(QStringLiteral("late.png")));
    QTest::mouseClick(d->photoRow()->chooseButton(), Qt::LeftButton);
    // Unlike the test above, the dialog is closed but still alive in the fixture. The picture is
    // therefore copied, but the row must not take its path.
    d->reject();
    ASSERT_TRUE(waitUntil([this] { return QDir(platform.mediaDir()).entryList(QDir::Files).size() == 1; }));
    QTest::qWait(50);
    EXPECT_FALSE(d->photoRow()->path());
    EXPECT_FALSE(d->savedItem());
}

} // namespace
