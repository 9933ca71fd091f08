/*
 * Edits a road traffic item, which needs two places: an origin and a destination. One search panel
 * serves both ends, and whichever end is empty, origin first, decides what the panel asks for and
 * where a pick goes. Handlers change origin_ or destination_ and call changed(); refresh() then
 * matches the cards, the panel and its label to them. Each end keeps its own typed query, swapped
 * into the shared field by showQueryOf().
 */
#include "editors/traffic_item_dialog.h"

#include "editors/search_pick_panel.h"
#include "editors/search_sources.h"
#include "widgets/module_theme_picker.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Rebuilds a place from the stored fields. Without an id, or with an empty one, there is no place,
// even if a label exists; an id without a label gets the fallback as its name.
std::optional<PlaceCandidate> storedPlace(const std::optional<QString>& id, const std::optional<QString>& label,
                                          const QString& fallback)
{
    if (!id || id->isEmpty())
        return std::nullopt;
    return PlaceCandidate(*id, label.value_or(fallback), QString());
}

}  // namespace

QCoro::Task<std::optional<PlaylistItem>> TrafficItemDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new TrafficItemDialog(std::move(initial), dialogParent(context)));
}

TrafficItemDialog::TrafficItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier le trafic routier")
                                         : QStringLiteral("Ajouter le trafic routier"),
                        .contentWidth = 420})
{
    if (initial) {
        origin_ = storedPlace(initial->trafficOriginPlaceId(), initial->trafficOriginLabel(), QStringLiteral("Départ"));
        destination_ = storedPlace(initial->trafficDestinationPlaceId(), initial->trafficDestinationLabel(),
                                   QStringLiteral("Arrivée"));
    }
    theme_ = ModuleThemePicker::normalize(initial ? initial->theme() : std::nullopt);

    QWidget* owner = form()->parentWidget();
    originCard_ = new PickedCard(QStringLiteral("place"), owner);
    destinationCard_ = new PickedCard(QStringLiteral("place"), owner);
    form()->addWidget(originCard_);
    form()->addWidget(destinationCard_);
    panel_ = new SearchPickPanel({.label = QStringLiteral("Lieu de départ"),
                                  .hint = QStringLiteral("Ex. Lyon Part-Dieu, ou une adresse"),
                                  .icon = QStringLiteral("place"),
                                  .emptyMessage = QStringLiteral("Aucun lieu trouvé pour cette recherche."),
                                  .focusWhenShown = true},
                                 SearchSources::places, owner);
    form()->addWidget(panel_);
    connect(panel_, &SearchPickPanel::picked, this, [this](int index) {
        // Copied out before clearResults(), because the index refers to the current result list.
        const PlaceCandidate place = panel_->resultAt<PlaceCandidate>(index);
        // With both ends empty, the first pick sets the origin and the second the destination. If
        // only the origin was dropped, the pick refills it and the destination stays as it was.
        if (!origin_)
            origin_ = place;
        else
            destination_ = place;
        panel_->clearResults();
        panel_->setError(std::nullopt);
        changed();
    });
    connect(originCard_, &PickedCard::changeRequested, this, [this] {
        // Only this end is emptied. As the origin takes priority, the panel goes back to asking
        // for the departure even if the destination is empty too.
        origin_.reset();
        panel_->clearResults();
        panel_->setError(std::nullopt);
        changed();
    });
    connect(destinationCard_, &PickedCard::changeRequested, this, [this] {
        destination_.reset();
        panel_->clearResults();
        panel_->setError(std::nullopt);
        changed();
    });
    // textEdited is emitted for typing but not for setText(), so showQueryOf() can fill the field
    // without this handler storing the text again.
    connect(panel_->field(), &QLineEdit::textEdited, this, [this](const QString& text) {
        (searchingOrigin_ ? originQuery_ : destinationQuery_) = text;
    });

    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = 12});
    themePicker_ = new ModuleThemePicker(theme_, [this](const QString& value) {
        theme_ = value;
        changed();
    }, std::nullopt, owner);
    form()->addWidget(themePicker_);
    addNote(QStringLiteral("Affiche le temps de trajet actuel (avec l'impact du trafic en cours), mis à jour "
                           "automatiquement par l'écran toutes les 30 minutes environ. Module à réserver à un nombre "
                           "restreint d'écrans (quota Google limité, voir ARCHITECTURE.md §5)."));
    // Sets the label and searchingOrigin_ to match the loaded places before changed(), since
    // refresh() calls showQueryOf() only when the wanted end differs from searchingOrigin_.
    showQueryOf(!origin_);
    changed();
}

// Points the shared panel at one end. searchingOrigin_ records which one, and so decides which
// query later typing is stored in.
void TrafficItemDialog::showQueryOf(bool origin)
{
    searchingOrigin_ = origin;
    panel_->setLabel(origin ? QStringLiteral("Lieu de départ") : QStringLiteral("Lieu d'arrivée"));
    panel_->field()->setText(origin ? originQuery_ : destinationQuery_);
}

void TrafficItemDialog::refresh()
{
    originCard_->setVisible(origin_.has_value());
    if (origin_)
        originCard_->setEntry(origin_->displayName(), QStringLiteral("Départ"));
    destinationCard_->setVisible(destination_.has_value());
    if (destination_)
        destinationCard_->setEntry(destination_->displayName(), QStringLiteral("Arrivée"));
    const bool searching = !origin_ || !destination_;
    const bool origin = !origin_;
    // Switches only when the end really changes, so other refreshes, such as a new theme, leave
    // the field's text alone. With both places set, dropping the origin gives true against a
    // stored false, and the panel switches to the departure. Once both are set nothing is
    // switched, as the panel is hidden.
    if (searching && origin != searchingOrigin_)
        showQueryOf(origin);
    panel_->setVisible(searching);
    themePicker_->setValue(theme_);
}

// Requires both places, because origin_ and destination_ are dereferenced unchecked. The names are
// saved beside the ids, which lets storedPlace() show them again when the item is reopened.
void TrafficItemDialog::save()
{
    finishWith(PlaylistItem::traffic({
        .id = initialId(),
        .durationSec = durationSec(),
        .trafficOriginPlaceId = origin_->id(),
        .trafficOriginLabel = origin_->displayName(),
        .trafficDestinationPlaceId = destination_->id(),
        .trafficDestinationLabel = destination_->displayName(),
        .theme = theme_,
    }));
}
