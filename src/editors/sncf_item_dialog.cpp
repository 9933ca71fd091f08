/*
 * Edits a station board around one piece of state, picked_. While it is empty the search panel
 * shows and saving is refused; once it is set the card replaces the panel. Handlers write picked_
 * or theme_ first and call changed() afterwards, and save() builds a departures or arrivals item
 * from the same arguments, depending on arrivals_.
 */
#include "editors/sncf_item_dialog.h"

#include "editors/search_pick_panel.h"
#include "editors/search_sources.h"
#include "widgets/module_theme_picker.h"

#include <QVBoxLayout>

QCoro::Task<std::optional<PlaylistItem>> SncfItemDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new SncfItemDialog(std::move(initial), dialogParent(context)));
}

SncfItemDialog::SncfItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : SncfItemDialog(std::move(initial), parent,
                     {.addTitle = QStringLiteral("Ajouter les départs SNCF"),
                      .editTitle = QStringLiteral("Modifier les départs SNCF"),
                      .help = QStringLiteral("Affiche les prochains départs de la gare, mis à jour automatiquement "
                                             "par l'écran — pas besoin de renvoyer le programme pour les garder à "
                                             "jour."),
                      .arrivals = false})
{
}

// `initial` is copied to the base, not moved, because the body still reads it.
SncfItemDialog::SncfItemDialog(std::optional<PlaylistItem> initial, QWidget* parent, const Board& board)
    : ItemEditorDialog(parent, initial, {.title = initial ? board.editTitle : board.addTitle, .contentWidth = 400}),
      arrivals_(board.arrivals)
{
    // An empty stored id counts as no station, so the dialog opens on the search. A station stored
    // without a label is shown as "Gare".
    if (initial && initial->stopAreaId() && !initial->stopAreaId()->isEmpty())
        picked_ = StationCandidate(*initial->stopAreaId(), initial->stationLabel().value_or(QStringLiteral("Gare")));
    theme_ = ModuleThemePicker::normalize(initial ? initial->theme() : std::nullopt);

    QWidget* owner = form()->parentWidget();
    panel_ = new SearchPickPanel({.label = QStringLiteral("Gare"),
                                  .hint = QStringLiteral("Ex. Paris Gare de Lyon"),
                                  .icon = QStringLiteral("train"),
                                  .emptyMessage = QStringLiteral("Aucune gare trouvée pour cette recherche."),
                                  .focusWhenShown = true},
                                 SearchSources::stations, owner);
    connect(panel_, &SearchPickPanel::picked, this, [this](int index) {
        // Take the result before clearing the list, since the index refers to that list.
        picked_ = panel_->resultAt<StationCandidate>(index);
        panel_->clearResults();
        changed();
    });
    form()->addWidget(panel_);
    card_ = new PickedCard(QStringLiteral("train"), owner);
    connect(card_, &PickedCard::changeRequested, this, [this] {
        // With no station picked the panel comes back, emptied of the results of the last search.
        picked_.reset();
        panel_->clearResults();
        changed();
    });
    form()->addWidget(card_);

    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = 15});
    themePicker_ = new ModuleThemePicker(theme_, [this](const QString& value) {
        theme_ = value;
        changed();
    }, std::nullopt, owner);
    form()->addWidget(themePicker_);
    addNote(board.help);
    // Comes last because refresh() uses the panel, the card and the theme picker, which must exist
    // by then.
    changed();
}

void SncfItemDialog::refresh()
{
    // Both depend on picked_ alone, so exactly one of panel and card is set visible.
    panel_->setVisible(!picked_);
    card_->setVisible(picked_.has_value());
    if (picked_)
        card_->setEntry(picked_->name());
    themePicker_->setValue(theme_);
}

void SncfItemDialog::save()
{
    // Reads picked_ without a test: call it only while canSave() holds.
    const PlaylistItem::SncfArgs args{
        .id = initialId(),
        .durationSec = durationSec(),
        .stopAreaId = picked_->id(),
        .stationLabel = picked_->name(),
        .theme = theme_,
    };
    finishWith(arrivals_ ? PlaylistItem::sncfArrivals(args) : PlaylistItem::sncf(args));
}
