/*
 * Fits the shared sheet editor to menu-of-the-day items. The constructor hands SheetItemDialog the
 * texts, the default duration, the photo prefix and two functions that read the address and the
 * label out of a stored item. build() goes the other way and makes a playlist item from the edited
 * values.
 */
#include "editors/menu_item_dialog.h"

QCoro::Task<std::optional<PlaylistItem>> MenuItemDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new MenuItemDialog(std::move(initial), dialogParent(context)));
}

// storedUrl and storedLabel read the same two fields, menuSheetCsvUrl and menuLabel, that build()
// writes. Change both ends together, or an edited item loses its value when it is opened again.
MenuItemDialog::MenuItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : SheetItemDialog(
        std::move(initial), parent,
        {.addTitle = QStringLiteral("Ajouter un menu du jour"),
         .editTitle = QStringLiteral("Modifier le menu du jour"),
         .previewText = QStringLiteral("Menu du jour"),
         .labelField = QStringLiteral("Texte affiché en attendant (optionnel)"),
         .labelHint = QStringLiteral("Ex. Menu du jour"),
         .defaultDuration = kDefaultDuration,
         .photoPrefix = QStringLiteral("menu_bg_"),
         .help = QStringLiteral(
             "Dans Google Sheets : Fichier → Partager → Publier sur le web → format CSV (pas \"Page Web\"). Une "
             "colonne \"Jour\" est obligatoire (lundi, mardi, ...) : l'écran choisit tout seul la ligne du jour "
             "actuel, sans rien à faire de votre côté. Une colonne \"Service\" (Midi/Soir) est facultative, pour "
             "distinguer deux services par jour. Toutes les autres colonnes (Entrée, Plat, Prix, ou n'importe quel "
             "autre nom donné à vos colonnes) s'affichent automatiquement avec leur intitulé. Modifiez le Sheet à "
             "tout moment : l'écran reprend les nouvelles valeurs automatiquement."),
         .storedUrl = [](const PlaylistItem& item) { return item.menuSheetCsvUrl(); },
         .storedLabel = [](const PlaylistItem& item) { return item.menuLabel(); }})
{
}

PlaylistItem MenuItemDialog::build(const Values& v) const
{
    // Values go in as they come, with no trimming or range check here. The designated initialisers
    // must keep the order in which the fields are declared.
    return PlaylistItem::menu({.id = v.id,
                               .durationSec = v.durationSec,
                               .bgColor = v.bgColor,
                               .textColor = v.textColor,
                               .menuSheetCsvUrl = v.url,
                               .menuLabel = v.label,
                               .localFilePath = v.localFilePath});
}
