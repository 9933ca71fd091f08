/*
 * Holds what the information-module editors share: the settings read at opening, the two header
 * flags and the way the result is built. A subclass copies config(), changes its own keys and
 * hands the copy to finishModule().
 */
#include "editors/info_module_dialog.h"

#include "models/module_items.h"
#include "ui/switch_row.h"
#include "widgets/header_options.h"

#include <QVBoxLayout>

InfoModuleDialog::InfoModuleDialog(QWidget* parent, std::optional<PlaylistItem> initial, bool round,
                                   const QString& title)
    : ItemEditorDialog(parent, initial,
                       {.title = (initial ? QString() : QStringLiteral("Ajouter : ")) + title,
                        .submitText = QStringLiteral("Enregistrer")}),
      round_(round),
      cfg_(initial ? initial->moduleConfig() : Json::object()),
      headerLogo_(headerFlag(initial, kHeaderLogoKey)),
      headerClock_(headerFlag(initial, kHeaderClockKey))
{
    // Settings that are not a JSON object are dropped, because setting a key on an array or a
    // number would throw in the subclasses.
    if (!cfg_.is_object())
        cfg_ = Json::object();
}

HeaderOptions* InfoModuleDialog::addHeaderOptions()
{
    headerOptions_ = ItemEditorDialog::addHeaderOptions(&headerLogo_, &headerClock_);
    return headerOptions_;
}

QLineEdit* InfoModuleDialog::addModuleDurationRow(qint64 fallback, const QString& help)
{
    return addDurationRow({.label = QStringLiteral("Durée d'affichage (secondes)"),
                           .fallback = fallback,
                           .rule = DurationRule::InfoModule,
                           .help = help});
}

void InfoModuleDialog::finishModule(const Json& settings, const QString& rawType)
{
    const PlaylistItem item = infoModuleItem(settings, durationSec(), initial(), rawType);
    // A round module gets both flags off, whatever the members hold. The clock comes before the
    // logo here, the reverse of addHeaderOptions().
    finishWith(withHeaderFlags(item, !round_ && headerClock_, !round_ && headerLogo_));
}
