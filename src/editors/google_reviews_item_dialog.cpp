/*
 * Edits an item around one central value, business_: while it is empty the search panel shows, and
 * once a result is picked the card takes its place. The picking and change handlers, like the
 * theme callback, update their member first and then call changed(), and refresh() brings the
 * widgets in line with the members. Saving is possible only with a business, and save() builds the
 * item from the same members.
 */
#include "editors/google_reviews_item_dialog.h"

#include "editors/search_pick_panel.h"
#include "editors/search_sources.h"
#include "widgets/module_theme_picker.h"

#include <QLabel>
#include <QVBoxLayout>

QCoro::Task<std::optional<PlaylistItem>> GoogleReviewsItemDialog::show(QWidget* context,
                                                                       std::optional<PlaylistItem> initial)
{
    return run(new GoogleReviewsItemDialog(std::move(initial), dialogParent(context)));
}

GoogleReviewsItemDialog::GoogleReviewsItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier les avis Google")
                                         : QStringLiteral("Ajouter les avis Google"),
                        .contentWidth = 400})
{
    // An item without a place id, or with an empty one, opens on the search as a new one does. The
    // address stays empty here because save() stores only the id and the name.
    if (initial && initial->placeId() && !initial->placeId()->isEmpty())
        business_ = PlaceCandidate(*initial->placeId(), initial->businessName().value_or(QStringLiteral("Entreprise")),
                                   QString());
    theme_ = ModuleThemePicker::normalize(initial ? initial->theme() : std::nullopt);
    // Only 1, 2 and 4 have a chip, so any other stored count falls back to 1: a stored 3 gives
    // "1", a stored 4 stays "4".
    const qint64 stored = initial ? initial->reviewsPerPage().value_or(1) : 1;
    perPage_ = QString::number(stored == 2 || stored == 4 ? stored : 1);

    QWidget* owner = form()->parentWidget();
    panel_ = new SearchPickPanel({.label = QStringLiteral("Nom de l'entreprise"),
                                  .hint = QStringLiteral("Ex. Boulangerie Voubrelle Lyon"),
                                  .icon = QStringLiteral("storefront"),
                                  .emptyMessage = QStringLiteral("Aucune entreprise trouvée pour cette recherche.")},
                                 SearchSources::places, owner);
    // The result is taken before the list is cleared, since the index refers to that list.
    connect(panel_, &SearchPickPanel::picked, this, [this](int index) {
        business_ = panel_->resultAt<PlaceCandidate>(index);
        panel_->clearResults();
        changed();
    });
    form()->addWidget(panel_);
    card_ = new PickedCard(QStringLiteral("storefront"), owner);
    connect(card_, &PickedCard::changeRequested, this, [this] {
        business_.reset();
        panel_->clearResults();
        changed();
    });
    form()->addWidget(card_);

    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = 12});
    themePicker_ = new ModuleThemePicker(theme_, [this](const QString& value) {
        theme_ = value;
        changed();
    }, std::nullopt, owner);
    form()->addWidget(themePicker_);

    auto* heading = new QLabel(QStringLiteral("Avis affichés à la fois"), owner);
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    form()->addWidget(heading);
    // The chips work on perPage_ through its address, which is why the count is kept as text;
    // their values must match those the constructor accepts above.
    chips_ = addChips({{QStringLiteral("1 avis"), QStringLiteral("1")},
                       {QStringLiteral("2 avis côte à côte"), QStringLiteral("2")},
                       {QStringLiteral("4 avis côte à côte"), QStringLiteral("4")}},
                      &perPage_);
    addNote(QStringLiteral("Affiche la note et les avis Google de l'entreprise, mis à jour automatiquement par "
                           "l'écran — pas besoin de renvoyer le programme pour les garder à jour. Si l'entreprise a "
                           "moins d'avis que le nombre choisi, seuls les avis disponibles sont affichés."));
    // Comes last because refresh() uses the panel, the card and the theme picker, which must all
    // exist by then.
    changed();
}

void GoogleReviewsItemDialog::refresh()
{
    panel_->setVisible(!business_);
    card_->setVisible(business_.has_value());
    if (business_)
        card_->setEntry(business_->displayName(), business_->formattedAddress());
    themePicker_->setValue(theme_);
}

// Reads business_ without testing it, so it relies on canSave() being true.
void GoogleReviewsItemDialog::save()
{
    finishWith(PlaylistItem::googleReviews({
        .id = initialId(),
        .durationSec = durationSec(),
        .placeId = business_->id(),
        .businessName = business_->displayName(),
        .reviewsPerPage = perPage_.toLongLong(),
        .theme = theme_,
    }));
}
