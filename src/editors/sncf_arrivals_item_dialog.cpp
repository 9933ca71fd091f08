/*
 * Opens the station dialog for arrivals, passing its own titles, help text and arrivals flag to
 * the protected constructor of the base, which builds the form.
 */
#include "editors/sncf_arrivals_item_dialog.h"

QCoro::Task<std::optional<PlaylistItem>> SncfArrivalsItemDialog::show(QWidget* context,
                                                                      std::optional<PlaylistItem> initial)
{
    return run(new SncfArrivalsItemDialog(std::move(initial), dialogParent(context)));
}

// The flag makes the inherited save() create an sncfArrivals item; picking, theme and duration
// work as they do for departures.
SncfArrivalsItemDialog::SncfArrivalsItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : SncfItemDialog(std::move(initial), parent,
                     {.addTitle = QStringLiteral("Ajouter les arrivées SNCF"),
                      .editTitle = QStringLiteral("Modifier les arrivées SNCF"),
                      .help = QStringLiteral("Affiche les prochaines arrivées de la gare, mises à jour "
                                             "automatiquement par l'écran — pas besoin de renvoyer le programme "
                                             "pour les garder à jour."),
                      .arrivals = true})
{
}
