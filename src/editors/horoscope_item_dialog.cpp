/*
 * Edits an existing horoscope item, whose duration and theme are the only values to set. The theme
 * lives in theme_, shared by address with the picker, and refresh() shows it again after a change.
 */
#include "editors/horoscope_item_dialog.h"

#include "editors/bound_theme_picker.h"
#include "widgets/module_theme_picker.h"

#include <QLabel>
#include <QVBoxLayout>

QCoro::Task<std::optional<PlaylistItem>> HoroscopeItemDialog::show(QWidget* context, PlaylistItem item)
{
    return run(new HoroscopeItemDialog(std::move(item), dialogParent(context)));
}

HoroscopeItemDialog::HoroscopeItemDialog(PlaylistItem item, QWidget* parent)
    : ItemEditorDialog(parent, item, {.title = QStringLiteral("Modifier l'horoscope"), .contentWidth = 400})
{
    // Normalized before the picker is bound to it, so the picker starts from a theme it knows.
    theme_ = ModuleThemePicker::normalize(item.theme());
    QLabel* intro = makeNote(QStringLiteral("✨ Affiche les 12 signes du zodiaque, mis à jour chaque jour et traduits "
                                            "automatiquement en français — rien d'autre à choisir."),
                             content(), 12);
    form()->addWidget(intro);
    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = kDefaultDuration});
    themePicker_ = makeBoundThemePicker(&theme_, [this] { changed(); }, std::nullopt, content());
    form()->addWidget(themePicker_);
    // Takes up the spare height, which keeps the rows together at the top.
    form()->addStretch(1);
    changed();
}

void HoroscopeItemDialog::refresh()
{
    themePicker_->setValue(theme_);
}

void HoroscopeItemDialog::save()
{
    finishWith(PlaylistItem::horoscope({.id = initialId(), .durationSec = durationSec(), .theme = theme_}));
}
