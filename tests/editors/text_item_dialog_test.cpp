// The text editor on real widgets: defaults, the wire form, an edited item's
// values back, the slider and font rules, the preview and the photo.

#include "editors/slide_preview.h"
#include "editors/text_item_dialog.h"
#include "ui/segmented_choice.h"
#include "everyday_dialog_test_support.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

namespace {

using namespace everydaytest;

// Opens the dialog on a new or a stored item, drives its widgets and reads back the item it saves.
class TextItemDialogTest : public DialogTest<TextItemDialog> {
protected:
    // Makes an item for the dialog to be opened on in editing mode. The id and type are
    // overwritten whatever the caller set, so a test fills in just the fields it is about. The
    // fields come in by value, so moving them into the item leaves the caller's copy usable.
    static PlaylistItem stored(PlaylistItem::Fields f)
    {
        f.id = "text-7";
        f.type = PlaylistItemType::text;
        return PlaylistItem(std::move(f));
    }
};

TEST_F(TextItemDialogTest, ANewTextUntouched)
{
    TextItemDialog* d = open(std::nullopt);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter un texte");
    EXPECT_EQ(d->saveButton()->text(), "Ajouter");
    EXPECT_TRUE(d->saveButton()->isEnabled());
    EXPECT_EQ(d->textEdit()->toPlainText(), "Bienvenue chez nous !");
    EXPECT_EQ(d->durationField()->text(), "6");
    EXPECT_EQ(d->sizeLabel()->text(), "48");
    EXPECT_EQ(d->fontBox()->currentText(), "Police système (par défaut)");
    EXPECT_EQ(d->alignChoice()->value(), "center");
    EXPECT_EQ(d->preview()->text(), "Bienvenue chez nous !");
    // The preview has a scale of its own: the stored size 48 is drawn at 16 pixels. It is also
    // bounded, as SizeSliderAndLabel shows with 160 drawn at 28 and 12 at 10.
    EXPECT_EQ(d->preview()->textFont().pixelSize(), 16);
    EXPECT_EQ(d->preview()->background(), QColor(0x0B, 0x3D, 0x5C));
    EXPECT_TRUE(uitest::showsText(d, "Pas de photo de fond"));

    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    // The dialog does not make up an id for a new text; the item leaves it empty.
    EXPECT_EQ(item->id(), "");
    EXPECT_EQ(item->localFilePath(), std::nullopt);
    // Parsing and dumping the expected JSON removes its layout, so the two sides are compared as
    // text. A missing or additional key fails, and so does a number written 48 instead of 48.0. No
    // fontFamily key may appear while the system font is chosen.
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"","type":"text","durationSec":6,"text":"Bienvenue chez nous !",
        "bgColor":"#0B3D5C","textColor":"#FFFFFF","fontSize":48.0,"textAlign":"center"})")
                               .dump());
}

TEST_F(TextItemDialogTest, TypedTextIsStoredTrimmedAndPreviewedAsTyped)
{
    // Each pair is the text typed and the text saved. Outer spaces go, inner line breaks stay, and
    // a text with nothing left after trimming is saved as a single space, so the stored text is
    // not empty.
    const std::pair<QString, QString> cases[] = {
        {"  Happy hour à 18 h  ", "Happy hour à 18 h"},
        {"   ", " "},
        {"", " "},
        {"Ligne 1\nLigne 2", "Ligne 1\nLigne 2"},
    };
    for (const auto& [typed, saved] : cases) {
        SCOPED_TRACE(typed.toStdString());
        TextItemDialog* d = open(std::nullopt);
        d->textEdit()->setPlainText(typed);
        // The preview shows the raw text, outer spaces included; trimming happens on the way to
        // the saved item.
        EXPECT_EQ(d->preview()->text(), typed);
        const std::optional<PlaylistItem> item = submit(d);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(), saved);
    }
}

TEST_F(TextItemDialogTest, AnEditedTextComesBackAndIsBuiltAnew)
{
    PlaylistItem::Fields f;
    f.durationSec = 9;
    f.text = "Soldes";
    f.bgColor = "#112233";
    // Given in lower case on purpose: the saved item below has it as #FFCC00.
    f.textColor = "#ffcc00";
    f.fontSize = 72;
    f.fontFamily = "serif";
    f.textAlign = "right";
    // The transition and the extra entry have no place in this dialog. They are set to show that
    // saving drops them instead of carrying them over from the opened item.
    f.transition = "fade";
    f.extra = {{"headerClock", true}};
    TextItemDialog* d = open(stored(f));
    EXPECT_EQ(d->titleLabel()->text(), "Modifier le texte");
    EXPECT_EQ(d->saveButton()->text(), "Enregistrer");
    EXPECT_EQ(d->textEdit()->toPlainText(), "Soldes");
    EXPECT_EQ(d->durationField()->text(), "9");
    EXPECT_EQ(d->fontBox()->currentText(), "Serif (avec empattements)");
    EXPECT_EQ(d->alignChoice()->value(), "right");
    EXPECT_TRUE(d->alignChoice()->segment("right")->isChecked());
    EXPECT_EQ(d->preview()->blockAlignment(), Qt::AlignRight | Qt::AlignVCenter);
    // The family itself depends on the fonts installed, so the style hint is what tells that
    // "serif" reached the preview.
    EXPECT_EQ(d->preview()->textFont().styleHint(), QFont::Serif);

    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"text-7","type":"text","durationSec":9,"text":"Soldes",
        "bgColor":"#112233","textColor":"#FFCC00","fontSize":72.0,"textAlign":"right","fontFamily":"serif"})")
                               .dump())
        << "no transition, no extra entry: the item is built anew";
}

TEST_F(TextItemDialogTest, SizeSliderAndLabel)
{
    struct Case {
        double stored;
        QString label;
        int slider;  // the size the slider stands at
    };
    // The label rounds the stored size, so 31.5 reads 32, but does not limit it: 200 still reads
    // 200. The slider does limit it, standing at 160 for 200 and at 12 for 8.
    const Case cases[] = {{200, "200", 160}, {31.5, "32", 32}, {8, "8", 12}, {48, "48", 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PlaylistItem::Fields f;
        f.fontSize = c.stored;
        TextItemDialog* d = open(stored(f));
        EXPECT_EQ(d->sizeLabel()->text(), c.label);
        // One slider step is two size units, so a size of 48 stands at position 24 and the doubled
        // position is compared.
        EXPECT_EQ(d->sizeSlider()->value() * 2, c.slider);
        const std::optional<PlaylistItem> untouched = submit(d);
        ASSERT_TRUE(untouched);
        // Saving must not read the size back from the slider unless it was moved. Otherwise 200
        // would come back as 160, and 31.5 as 32, after an edit that touched something else.
        EXPECT_EQ(untouched->fontSize(), c.stored) << "kept while the slider is not moved";
    }

    // Moving the slider, by keyboard here, gives even sizes from 12 to 160.
    TextItemDialog* d = open(std::nullopt);
    d->sizeSlider()->setFocus();
    // One step to the right of the default 48, position 24 to 25, gives 50.
    QTest::keyClick(d->sizeSlider(), Qt::Key_Right);
    EXPECT_EQ(d->fontSize(), 50);
    EXPECT_EQ(d->sizeLabel()->text(), "50");
    QTest::keyClick(d->sizeSlider(), Qt::Key_End);
    EXPECT_EQ(d->fontSize(), 160);
    // The size grew from 48 to 160 while the preview went from 16 pixels to no more than 28, so a
    // large text still fits the small picture.
    EXPECT_EQ(d->preview()->textFont().pixelSize(), 28);
    QTest::keyClick(d->sizeSlider(), Qt::Key_Home);
    EXPECT_EQ(d->fontSize(), 12);
    EXPECT_EQ(d->preview()->textFont().pixelSize(), 10);
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->fontSize(), 12);
}

TEST_F(TextItemDialogTest, FontsAndAlignments)
{
    // A family the list does not know shows and saves the system font.
    PlaylistItem::Fields f;
    f.fontFamily = "Comic Sans";
    // An alignment outside left, center and right is replaced too: both the control and the saved
    // item fall back to center.
    f.textAlign = "justify";
    TextItemDialog* d = open(stored(f));
    EXPECT_EQ(d->fontBox()->currentIndex(), 0);
    EXPECT_EQ(d->alignChoice()->value(), "center");
    std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    // The system font is saved as no family at all, so "Comic Sans" is lost once the dialog is
    // saved.
    EXPECT_EQ(item->fontFamily(), std::nullopt);
    EXPECT_EQ(item->textAlign(), "center");

    // The drop-down offers the list in order; a choice is saved.
    d = open(std::nullopt);
    QStringList offered;
    for (int i = 0; i < d->fontBox()->count(); ++i)
        offered << d->fontBox()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Police système (par défaut)", "Sans-serif", "Sans-serif fin", "Sans-serif moyen",
                                    "Sans-serif extra-gras", "Sans-serif condensé", "Serif (avec empattements)",
                                    "Monospace (chasse fixe)", "Décontractée", "Manuscrite"}));
    // Index 7, counted from 0, is "Monospace (chasse fixe)" in the list checked just above; a
    // reordered list would need another index here.
    d->fontBox()->setCurrentIndex(7);
    EXPECT_EQ(d->fontFamily(), "monospace");
    QTest::mouseClick(d->alignChoice()->segment("left"), Qt::LeftButton);
    EXPECT_EQ(d->textAlign(), "left");
    EXPECT_EQ(d->preview()->blockAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    for (const char* label : {"Gauche", "Centré", "Droite"})
        EXPECT_TRUE(uitest::buttonWithText(d, QString::fromUtf8(label))) << label;
    item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->fontFamily(), "monospace");
    EXPECT_EQ(item->textAlign(), "left");
    // The empty default keeps a missing key from throwing, so its absence would show as a plain
    // mismatch.
    EXPECT_EQ(item->toJson().value("fontFamily", ""), "monospace");
}

TEST_F(TextItemDialogTest, DurationRule)
{
    // The check receives a way to open a new dialog, not one already open, along with the default
    // duration it is to expect.
    checkDurationRule([this] { return open(std::nullopt); }, TextItemDialog::kDefaultDuration);
}

TEST_F(TextItemDialogTest, BackgroundPhoto)
{
    // The upper-case extension matters: the copy checked below must end in ".png".
    const QString source = platform.documentsDir() + "/Vacances.PNG";
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(source, "PNG"));
    // The picker's answer is queued before the click that asks for it.
    platform.filePicker().enqueueImagePath(source);

    TextItemDialog* d = open(std::nullopt);
    QTest::mouseClick(d->photoRow()->chooseButton(), Qt::LeftButton);
    // The path may arrive after the click has returned, so it is waited for before anything
    // dereferences it.
    ASSERT_TRUE(waitUntil([d] { return d->photoPath().has_value(); }));
    EXPECT_TRUE(d->preview()->hasPhoto());
    EXPECT_TRUE(uitest::showsText(d, "Photo de fond activée"));
    // Holds the path by value, so it can still be used after this dialog has been submitted and
    // another opened.
    const QFileInfo copy(*d->photoPath());
    EXPECT_TRUE(copy.fileName().startsWith("text_bg_")) << copy.fileName().toStdString();
    EXPECT_TRUE(copy.fileName().endsWith(".png"));
    std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->localFilePath(), copy.filePath());

    // Reopened, then the photo removed: the item has none, the copy stays.
    d = open(*item);
    // The saved path alone is enough for the reopened dialog to show the photo again.
    EXPECT_TRUE(d->preview()->hasPhoto());
    QTest::mouseClick(d->photoRow()->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(d->preview()->hasPhoto());
    item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->localFilePath(), std::nullopt);
    // Without a photo the key is left out altogether, not written as null or as an empty string.
    EXPECT_EQ(item->toJson().contains("fileName"), false);
    EXPECT_TRUE(copy.exists());
}

TEST_F(TextItemDialogTest, CancelYieldsNothing)
{
    TextItemDialog* d = open(std::nullopt);
    // A change is made first, so that cancelling has something to discard.
    d->textEdit()->setPlainText("Autre");
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(d->savedItem(), std::nullopt);
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

} // namespace
