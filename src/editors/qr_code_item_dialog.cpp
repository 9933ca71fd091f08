/*
 * Edits a QR code item and shows its code while the address is typed. The form writes into the
 * fields and the two colour members; refresh() passes the address to the preview, and save()
 * builds the item from the same sources. One test, isWebAddress(), decides both whether saving is
 * possible and whether a code is drawn.
 */
#include "editors/qr_code_item_dialog.h"

#include "editors/qr_code_preview.h"
#include "utils/color_utils.h"

#include <QLineEdit>
#include <QVBoxLayout>

QCoro::Task<std::optional<PlaylistItem>> QrCodeItemDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new QrCodeItemDialog(std::move(initial), dialogParent(context)));
}

bool QrCodeItemDialog::isWebAddress(const QString& text)
{
    const QString address = text.trimmed();
    return address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"));
}

// `initial` is copied to the base class, not moved, because the title and the body still read it.
QrCodeItemDialog::QrCodeItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier le QR code") : QStringLiteral("Ajouter un QR code"),
                        .contentWidth = 400})
{
    const PlaylistItem::Fields f = initial ? initial->fields() : PlaylistItem::Fields{};
    bgColor_ = colorFromHex(f.bgColor, Qt::black);
    textColor_ = colorFromHex(f.textColor, Qt::white);

    // The standard text stands in only for a label that is absent. A stored empty label stays
    // empty.
    label_ = addTextRow(QStringLiteral("Texte affiché au-dessus du QR"), QStringLiteral("Ex. Découvrez notre carte"),
                        f.qrLabel.value_or(QStringLiteral("Découvrez notre carte")));
    url_ = addTextRow(QStringLiteral("Adresse (lien)"), QStringLiteral("https://exemple.fr/menu"),
                      f.qrUrl.value_or(QString()));
    url_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    code_ = new QrCodePreview(content());
    form()->addWidget(code_, 0, Qt::AlignHCenter);

    addBackgroundPhotoRow(QStringLiteral("qrcode_bg_"), BackgroundPhotoRow::Look::Thumbnail);
    // The rows get the addresses of the colour members, which save() reads later.
    addColorRow(QStringLiteral("Couleur de fond"), &bgColor_);
    addColorRow(QStringLiteral("Couleur du texte"), &textColor_);
    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = kDefaultDuration});
    addNote(QStringLiteral("Le QR est toujours généré en noir sur blanc pour rester scannable, quelles que soient les "
                           "couleurs choisies ci-dessus (elles ne changent que le fond et le texte)."));
    form()->addStretch(1);
    // This comes last because refresh() needs url_ and code_.
    changed();
}

bool QrCodeItemDialog::canSave() const
{
    return isWebAddress(url_->text());
}

void QrCodeItemDialog::refresh()
{
    // An address that cannot be saved is passed as empty text, so the preview falls back to its
    // placeholder.
    code_->setText(canSave() ? url_->text().trimmed() : QString());
}

void QrCodeItemDialog::save()
{
    finishWith(PlaylistItem::qrCode({.id = initialId(),
                                     .durationSec = durationSec(),
                                     .bgColor = colorToHex(bgColor_),
                                     .textColor = colorToHex(textColor_),
                                     .qrLabel = label_->text().trimmed(),
                                     .qrUrl = url_->text().trimmed(),
                                     .localFilePath = photoPath()}));
}
