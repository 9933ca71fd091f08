/*
 * Edits a stock playlist item. The constructor copies the stored item into members and builds the
 * form over them, and save() turns those members into a new item. The members hold the state:
 * handlers write them and then call changed(), while refresh() derives from them what the widgets
 * show. The search panel and the picked card take turns on screen, depending on whether a quote is
 * selected.
 */
#include "editors/stock_item_dialog.h"

#include "editors/search_pick_panel.h"
#include "editors/search_sources.h"
#include "utils/color_utils.h"
#include "widgets/header_options.h"
#include "widgets/module_theme_picker.h"

#include <QVBoxLayout>

namespace {

// Starting point of the background colour row when the item stores no colour. It reaches a saved
// item only if the custom background switch is on.
const QColor kDefaultBg = QColor::fromRgb(0x10, 0x18, 0x20);

}  // namespace

QCoro::Task<std::optional<PlaylistItem>> StockItemDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new StockItemDialog(std::move(initial), dialogParent(context)));
}

StockItemDialog::StockItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier le cours de bourse")
                                         : QStringLiteral("Ajouter un cours de bourse"),
                        .contentWidth = 400})
{
    // An item without a symbol, or with an empty one, leaves selected_ empty, so canSave() stays
    // false until a quote is picked. A missing label falls back to the symbol: "AAPL" without a
    // label is shown as "AAPL".
    if (initial && initial->stockSymbol() && !initial->stockSymbol()->isEmpty()) {
        const QString symbol = *initial->stockSymbol();
        selected_ = StockCandidate(symbol, initial->stockLabel().value_or(symbol), QString());
    }
    theme_ = ModuleThemePicker::normalize(initial ? initial->theme() : std::nullopt);
    headerLogo_ = headerFlag(initial, kHeaderLogoKey);
    headerClock_ = headerFlag(initial, kHeaderClockKey);
    // The item has no separate on/off field for its colours: the presence of a stored colour is
    // what turns the switch on.
    customBg_ = initial && initial->bgColor().has_value();
    bg_ = colorFromHex(initial ? initial->bgColor() : std::nullopt, kDefaultBg);
    customText_ = initial && initial->textColor().has_value();
    text_ = colorFromHex(initial ? initial->textColor() : std::nullopt, Qt::white);

    QWidget* owner = form()->parentWidget();
    panel_ = new SearchPickPanel({.label = QStringLiteral("Entreprise ou titre"),
                                  .hint = QStringLiteral("Ex. LVMH, Total, Apple"),
                                  .icon = QStringLiteral("show_chart"),
                                  .emptyMessage = QStringLiteral("Aucun titre trouvé pour cette recherche."),
                                  .focusWhenShown = true},
                                 SearchSources::quotes, owner);
    connect(panel_, &SearchPickPanel::picked, this, [this](int index) {
        // The candidate is read by its index in the result list, so this has to come before
        // clearResults().
        selected_ = panel_->resultAt<StockCandidate>(index);
        panel_->clearResults();
        changed();
    });
    form()->addWidget(panel_);
    card_ = new PickedCard(QStringLiteral("show_chart"), owner);
    connect(card_, &PickedCard::changeRequested, this, [this] {
        // Emptying selected_ also makes canSave() false, so the item can't be saved between
        // dropping one quote and picking the next.
        selected_.reset();
        panel_->clearResults();
        changed();
    });
    form()->addWidget(card_);

    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = 10});

    themePicker_ = new ModuleThemePicker(
        theme_, [this](const QString& value) {
            theme_ = value;
            changed();
        },
        QStringLiteral("La photo de l'entreprise reste en fond ; les couleurs choisies ci-dessous restent prioritaires."),
        owner);
    form()->addWidget(themePicker_);

    // The option rows get the addresses of the members, which is why both flags are loaded before
    // the form is built.
    header_ = addHeaderOptions(&headerLogo_, &headerClock_);

    addSwitch(QStringLiteral("Couleur de fond personnalisée"),
              QStringLiteral("Sinon, l'écran choisit automatiquement une photo de l'entreprise (ou, à défaut, un "
                             "dégradé selon la tendance du jour)."),
              &customBg_);
    // The row added before endSection() belongs to this section, which refresh() hides as a whole
    // while customBg_ is off.
    bgSection_ = beginSection();
    addColorRow(QStringLiteral("Couleur de fond"), &bg_);
    endSection();
    addSwitch(QStringLiteral("Couleur de texte personnalisée"),
              QStringLiteral("Sinon, le texte reste blanc (comportement par défaut)."), &customText_);
    textSection_ = beginSection();
    addColorRow(QStringLiteral("Couleur de texte"), &text_);
    endSection();

    addNote(QStringLiteral("Affiche le cours du titre, mis à jour par l'écran toutes les heures environ (quota "
                           "gratuit Alpha Vantage très limité) — un cours différé, pas du temps réel à la seconde "
                           "près."));
    // Comes last because refresh() uses the panel, card, picker and section pointers without
    // checking them, and they have no value before this constructor sets them.
    changed();
}

void StockItemDialog::refresh()
{
    panel_->setVisible(!selected_);
    card_->setVisible(selected_.has_value());
    if (selected_)
        card_->setEntry(selected_->instrumentName(), selected_->symbol());
    themePicker_->setValue(theme_);
    bgSection_->setVisible(customBg_);
    textSection_->setVisible(customText_);
}

// Requires a selected quote, since selected_ is dereferenced unchecked; canSave() states that
// condition. A colour whose switch is off is saved as absent, whatever bg_ or text_ still holds,
// so reopening such an item starts again from the default colour.
void StockItemDialog::save()
{
    const PlaylistItem item = PlaylistItem::stock({
        .id = initialId(),
        .durationSec = durationSec(),
        .bgColor = customBg_ ? std::optional<QString>(colorToHex(bg_)) : std::nullopt,
        .textColor = customText_ ? std::optional<QString>(colorToHex(text_)) : std::nullopt,
        .stockSymbol = selected_->symbol(),
        .stockLabel = selected_->instrumentName(),
        .theme = theme_,
    });
    // The clock flag goes before the logo flag here, the reverse of the addHeaderOptions() call.
    // Both are bool, so the compiler would not notice a swap.
    finishWith(withHeaderFlags(item, headerClock_, headerLogo_));
}
