// The QR code editor on real widgets: its address rule, the wire form and a
// preview that reads back to the address typed.

#include "editors/qr_code_item_dialog.h"
#include "editors/qr_code_preview.h"
#include "platform/barcode_decoder.h"
#include "everyday_dialog_test_support.h"

namespace {

using namespace everydaytest;

// Types addresses and texts into the QR code editor, then judges it by the save button, the code
// held by the preview and the item that submit() hands back. A web address gates both saving and
// the preview, so a test that wants to save must have one in the field first. The picture itself
// is checked by grabbing the preview widget and decoding it, which proves what a scanner would
// read and not just what was typed.
class QrCodeItemDialogTest : public DialogTest<QrCodeItemDialog> {};

TEST_F(QrCodeItemDialogTest, ANewQrCode)
{
    QrCodeItemDialog* d = open(std::nullopt);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter un QR code");
    EXPECT_EQ(d->labelField()->text(), "Découvrez notre carte");
    EXPECT_EQ(d->urlField()->text(), "");
    EXPECT_EQ(d->durationField()->text(), "12");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_TRUE(d->codePreview()->code().isNull());
    EXPECT_TRUE(d->photoRow()->thumbnail());
    EXPECT_TRUE(uitest::showsText(d, "Le QR est toujours généré en noir sur blanc pour rester scannable, quelles que "
                                     "soient les couleurs choisies ci-dessus (elles ne changent que le fond et le "
                                     "texte)."));

    // The spaces on both sides are dropped: qrUrl in the saved item below has none.
    type(d->urlField(), "  https://exemple.fr/carte  ");
    ASSERT_TRUE(d->saveButton()->isEnabled());
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"","type":"qr_code","durationSec":12,
        "qrLabel":"Découvrez notre carte","qrUrl":"https://exemple.fr/carte","bgColor":"#000000",
        "textColor":"#FFFFFF"})")
                               .dump());
}

TEST_F(QrCodeItemDialogTest, OnlyWebAddressesAreAccepted)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://exemple.fr", true}, {"http://exemple.fr", true},   {"  http://exemple.fr/a  ", true},
        {"exemple.fr", false},        {"HTTPS://exemple.fr", false}, {"Http://exemple.fr", false},
        {"ftp://exemple.fr", false},  {"", false},                   {"   ", false}};
    QrCodeItemDialog* d = open(std::nullopt);
    // One dialog serves all the cases, so a refused address typed after an accepted one must
    // switch save off again and clear the code, as between the third and fourth entries.
    for (const auto& [typed, accepted] : cases) {
        SCOPED_TRACE(typed);
        type(d->urlField(), QString::fromUtf8(typed));
        EXPECT_EQ(d->saveButton()->isEnabled(), accepted);
        EXPECT_EQ(d->codePreview()->code().isNull(), !accepted);
    }
}

TEST_F(QrCodeItemDialogTest, ThePreviewReadsBackToTheAddress)
{
    QrCodeItemDialog* d = open(std::nullopt);
    for (const QString address : {QStringLiteral("https://exemple.fr/carte?table=12"),
                                  QStringLiteral("http://exemple.fr/menu-été")}) {
        type(d->urlField(), QStringLiteral("  ") + address + QStringLiteral(" "));
        // Comparing with a list of one also demands that a single code is found. The query of the
        // first address and the accent of the second must come through unchanged.
        EXPECT_EQ(decodeBarcodes(d->codePreview()->grab().toImage()), QStringList{address});
    }
}

TEST_F(QrCodeItemDialogTest, AnEditedItemComesBack)
{
    const PlaylistItem stored(PlaylistItem::Fields{.id = "qr-1",
                                                   .type = PlaylistItemType::qrCode,
                                                   .durationSec = 20,
                                                   .bgColor = "#AA0000",
                                                   .textColor = "#00ff00",
                                                   .qrLabel = "Réservez",
                                                   .qrUrl = "https://exemple.fr/resa",
                                                   .extra = {{"note", "dropped"}}});
    QrCodeItemDialog* d = open(stored);
    EXPECT_EQ(d->titleLabel()->text(), "Modifier le QR code");
    EXPECT_EQ(d->labelField()->text(), "Réservez");
    EXPECT_EQ(d->urlField()->text(), "https://exemple.fr/resa");
    EXPECT_EQ(decodeBarcodes(d->codePreview()->grab().toImage()), QStringList{"https://exemple.fr/resa"});

    // The text emptied: saved empty, and shown empty when reopened.
    type(d->labelField(), "");
    std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    // A new item starts with a default text, so an emptied one has to be stored as "" to stay
    // empty when opened again. The text colour is saved in capitals, and the extra "note" is gone.
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"qr-1","type":"qr_code","durationSec":20,"qrLabel":"",
        "qrUrl":"https://exemple.fr/resa","bgColor":"#AA0000","textColor":"#00FF00"})")
                               .dump());
    EXPECT_EQ(open(*item)->labelField()->text(), "");
}

TEST_F(QrCodeItemDialogTest, DurationRule)
{
    checkDurationRule(
        [this] {
            // An empty address would keep save disabled whatever the duration, so the dialog
            // handed to the check gets a valid one first.
            QrCodeItemDialog* d = open(std::nullopt);
            type(d->urlField(), "https://exemple.fr");
            return d;
        },
        QrCodeItemDialog::kDefaultDuration);
}

} // namespace
