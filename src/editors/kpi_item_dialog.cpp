/*
 * Edits a key figure whose values come from a published Google Sheets CSV: it hands its texts,
 * defaults and two readers of stored fields to SheetItemDialog, and turns the values that come
 * back into an item.
 */
#include "editors/kpi_item_dialog.h"

QCoro::Task<std::optional<PlaylistItem>> KpiItemDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new KpiItemDialog(std::move(initial), dialogParent(context)));
}

// Designated initializers must follow the order in which the struct declares its members. The two
// lambdas tell the shared dialog where this kind of item keeps its address and label.
KpiItemDialog::KpiItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : SheetItemDialog(
        std::move(initial), parent,
        {.addTitle = QStringLiteral("Ajouter un chiffre-clé"),
         .editTitle = QStringLiteral("Modifier le chiffre-clé"),
         .previewText = QStringLiteral("Chiffre-clé"),
         .labelField = QStringLiteral("Texte affiché en attendant la 1ère valeur (optionnel)"),
         .labelHint = QStringLiteral("Ex. Chiffre-clé"),
         .defaultDuration = kDefaultDuration,
         .photoPrefix = QStringLiteral("kpi_bg_"),
         .help = QStringLiteral(
             "Dans Google Sheets : Fichier → Partager → Publier sur le web → format CSV. Prévoyez deux colonnes "
             "\"titre\" et \"valeur\" (une ligne par chiffre à afficher — ex. \"Couverts réservés ce soir, 42\"). "
             "Modifiez la valeur dans le Sheet à tout moment : l'écran la reprend automatiquement, sans qu'il soit "
             "besoin de renvoyer le programme."),
         .storedUrl = [](const PlaylistItem& item) { return item.kpiSheetCsvUrl(); },
         .storedLabel = [](const PlaylistItem& item) { return item.kpiLabel(); }})
{
}

// The item is built from v alone and nothing is taken over from the initial item, so a field left
// out here would be lost when editing.
PlaylistItem KpiItemDialog::build(const Values& v) const
{
    return PlaylistItem::kpi({.id = v.id,
                              .durationSec = v.durationSec,
                              .bgColor = v.bgColor,
                              .textColor = v.textColor,
                              .kpiSheetCsvUrl = v.url,
                              .kpiLabel = v.label,
                              .localFilePath = v.localFilePath});
}
