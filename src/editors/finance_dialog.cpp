/*
 * Builds, runs and saves the editor for a finance playlist item. The constructor reads the stored
 * settings into member fields, lays out the form and ends with changed(). From then on the
 * handlers for chips, quotes, base currency and theme alter those fields and call changed(), while
 * refresh() derives headings, rows, chips and visibility from the fields. Quotes arrive through
 * the search panel and addStock(), codes through toggle(). On saving, save() writes the fields
 * over a copy of the original settings, so that copy must stay untouched during editing.
 */
#include "editors/finance_dialog.h"

#include "editors/search_pick_panel.h"
#include "editors/search_sources.h"
#include "models/module_items.h"
#include "models/stock_candidate.h"
#include "ui/retire_widget.h"
#include "ui/choice_chip.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/snack_bar.h"
#include "utils/color_utils.h"
#include "widgets/header_options.h"
#include "widgets/light_dark_picker.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using Json = nlohmann::ordered_json;

namespace {

const QString kDefaultTitle = QStringLiteral("Marchés du jour");
// Serves as the fallback colour and as the mark of "no custom background": a stored text equal to
// it leaves the switch off.
const QString kDefaultBgText = QStringLiteral("#0A1A2E");
const QColor kErrorRed = QColor::fromRgb(0xC6, 0x28, 0x28);
// Longest label of a quote, used both by addStock() for names that come from the search and by
// rename() as the limit given to the text prompt.
constexpr int kMaxLabel = 24;

// A missing key and a value of another type both give nullopt, so callers handle a damaged setting
// like an absent one. The type test must come before get<std::string>(), which throws on anything
// but a string.
std::optional<QString> textAt(const Json& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The codes of a stored list: its texts trimmed and in upper case, empty ones
// dropped; anything but an array gives none.
QStringList codesAt(const Json& map, const char* key)
{
    QStringList codes;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_array())
        return codes;
    for (const Json& entry : *it) {
        if (!entry.is_string())
            continue;
        // " usd " becomes "USD", the form in which the choice lists hold their codes; without this
        // hasCode() would take it for an unknown currency. Repeated codes are kept here, which is
        // why later removals use removeAll().
        const QString code = QString::fromStdString(entry.get<std::string>()).trimmed().toUpper();
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

// Reads the quotes one by one and skips an entry that is no object or has no symbol, rather than
// rejecting the whole list.
QList<FinanceDialog::Stock> stocksAt(const Json& map)
{
    QList<FinanceDialog::Stock> stocks;
    const auto it = map.find("stocks");
    if (it == map.end() || !it->is_array())
        return stocks;
    for (const Json& entry : *it) {
        if (!entry.is_object())
            continue;
        const std::optional<QString> symbol = textAt(entry, "symbol");
        if (!symbol || symbol->isEmpty())
            continue;
        const std::optional<QString> label = textAt(entry, "label");
        // The label falls back to the symbol, so a row always has a text: {"symbol": "MC.PA"}
        // gives the label "MC.PA". The values follow the order of the fields in Stock, label
        // first; both are QString, so swapping them would still compile.
        stocks.append({label && !label->isEmpty() ? *label : symbol->trimmed(), *symbol});
    }
    return stocks;
}

Json jsonCodes(const QStringList& codes)
{
    // Starting from an explicit array makes an empty list save as [], where a default Json would
    // stay null.
    Json list = Json::array();
    for (const QString& code : codes)
        list.push_back(code.toStdString());
    return list;
}

// The comparison is exact, upper and lower case included.
bool hasCode(const QList<FinanceDialog::Choice>& choices, const QString& code)
{
    return std::any_of(choices.begin(), choices.end(), [&](const auto& c) { return c.code == code; });
}

}  // namespace

// The currencies that may serve as reference. The list is built on the first call and lives until
// the program ends, so callers may keep the reference.
const QList<FinanceDialog::Choice>& FinanceDialog::baseChoices()
{
    static const QList<Choice> choices{
        {"EUR", QStringLiteral("Euro (€)")},         {"USD", QStringLiteral("Dollar US")},
        {"GBP", QStringLiteral("Livre sterling")},   {"CHF", QStringLiteral("Franc suisse")},
        {"CAD", QStringLiteral("Dollar canadien")},  {"MAD", QStringLiteral("Dirham marocain")},
        {"TND", QStringLiteral("Dinar tunisien")},   {"DZD", QStringLiteral("Dinar algérien")},
        {"XOF", QStringLiteral("Franc CFA")},
    };
    return choices;
}

// The currencies offered as chips. Each code of baseChoices() is found here too, so whichever
// reference is picked, refresh() has a chip to hide. Keep that true when adding a base currency.
const QList<FinanceDialog::Choice>& FinanceDialog::currencyChoices()
{
    static const QList<Choice> choices{
        {"EUR", QStringLiteral("Euro")},
        {"USD", QStringLiteral("Dollar US")},
        {"GBP", QStringLiteral("Livre sterling")},
        {"CHF", QStringLiteral("Franc suisse")},
        {"JPY", QStringLiteral("Yen")},
        {"CAD", QStringLiteral("Dollar canadien")},
        {"AUD", QStringLiteral("Dollar australien")},
        {"CNY", QStringLiteral("Yuan")},
        {"MAD", QStringLiteral("Dirham marocain")},
        {"TND", QStringLiteral("Dinar tunisien")},
        {"DZD", QStringLiteral("Dinar algérien")},
        {"XOF", QStringLiteral("Franc CFA")},
        {"SEK", QStringLiteral("Couronne suédoise")},
        {"NOK", QStringLiteral("Couronne norvégienne")},
        {"DKK", QStringLiteral("Couronne danoise")},
        {"PLN", QStringLiteral("Zloty")},
        {"TRY", QStringLiteral("Livre turque")},
        {"BRL", QStringLiteral("Réal brésilien")},
        {"INR", QStringLiteral("Roupie indienne")},
        {"XAU", QStringLiteral("Or (once)")},
        {"XAG", QStringLiteral("Argent (once)")},
    };
    return choices;
}

// Six entries, as many as kMaxPerColumn: a click on one of these chips can meet the limit only
// when the stored list also brought in other codes or repeated ones.
const QList<FinanceDialog::Choice>& FinanceDialog::cryptoChoices()
{
    static const QList<Choice> choices{
        {"BTC", QStringLiteral("Bitcoin")}, {"ETH", QStringLiteral("Ether")},  {"SOL", QStringLiteral("Solana")},
        {"XRP", QStringLiteral("XRP")},     {"USDT", QStringLiteral("Tether")}, {"USDC", QStringLiteral("USD Coin")},
    };
    return choices;
}

// A plain function, not a coroutine: the dialog is built before show() returns, and the caller
// gets the task of run() to await.
QCoro::Task<std::optional<PlaylistItem>> FinanceDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new FinanceDialog(std::move(initial), dialogParent(context)));
}

// The parameter is passed to the base class without std::move because the title and the whole body
// still read it. Its presence also decides between stored values and the defaults for a new item.
FinanceDialog::FinanceDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Finance") : QStringLiteral("Ajouter : Finance"),
                        .submitText = QStringLiteral("Enregistrer"),
                        .contentWidth = 460})
{
    // The complete stored object is kept, not just the keys read below, since save() builds on it.
    cfg_ = initial ? initial->moduleConfig() : Json::object();
    // Anything but an object is replaced, because save() assigns by key and nlohmann::json throws
    // when a string key is used on an array or a text.
    if (!cfg_.is_object())
        cfg_ = Json::object();
    stocks_ = stocksAt(cfg_);
    const std::optional<QString> storedBase = textAt(cfg_, "base");
    // Only a code from baseChoices() is accepted. A stored "JPY" falls back to EUR even though it
    // is a valid chip, because the combo box has no entry for it.
    base_ = storedBase && hasCode(baseChoices(), *storedBase) ? *storedBase : QStringLiteral("EUR");
    // The default codes are for new items only. An existing item keeps its lists as stored, so a
    // column the user emptied does not fill up again when the item is reopened.
    if (initial) {
        currencies_ = codesAt(cfg_, "currencies");
        crypto_ = codesAt(cfg_, "crypto");
    } else {
        currencies_ = {"USD", "GBP", "CHF", "JPY"};
        crypto_ = {"BTC", "ETH", "SOL"};
    }
    // The reference currency is never one of the listed ones: a stored list
    // holding it would count it toward nothing and could never be saved as read.
    currencies_.removeAll(base_);
    const std::optional<QString> theme = textAt(cfg_, "theme");
    // An absent theme compares unequal to "light", so it becomes dark just like an unknown value.
    theme_ = theme == QStringLiteral("light") ? QStringLiteral("light") : QStringLiteral("dark");
    const std::optional<QString> storedBg = textAt(cfg_, "bg");
    customBg_ = storedBg && *storedBg != kDefaultBgText;
    bg_ = colorFromHex(storedBg, colorFromHex(kDefaultBgText));
    headerLogo_ = headerFlag(initial, kHeaderLogoKey);
    headerClock_ = headerFlag(initial, kHeaderClockKey);

    QWidget* owner = form()->parentWidget();
    form()->addWidget(makeNote(QStringLiteral("Trois colonnes : bourse, devises (1 € = …) et cryptomonnaies (prix en euros). Une "
                           "colonne vide n’est pas affichée. Taux du jour : Banque centrale européenne et sources "
                           "publiques ; cours de bourse différés."), owner, 12));
    const std::optional<QString> storedTitle = textAt(cfg_, "title");
    title_ = addTextRow(QStringLiteral("Titre"), QString(), storedTitle.value_or(kDefaultTitle));

    // The headings start empty because their texts carry counters, which refresh() writes.
    stocksHeading_ = section(QString());
    // The rows have a container of their own, so showStocks() can empty its layout without
    // touching the rest of the form.
    stockRows_ = new QWidget(owner);
    stockList_ = new QVBoxLayout(stockRows_);
    stockList_->setContentsMargins(0, 0, 0, 0);
    stockList_->setSpacing(0);
    form()->addWidget(stockRows_);
    panel_ = new SearchPickPanel({.label = QStringLiteral("Ajouter un titre ou un indice"),
                                  .hint = QStringLiteral("Ex. LVMH, TotalEnergies, Apple"),
                                  .icon = QStringLiteral("show_chart"),
                                  .emptyMessage = QStringLiteral("Aucun titre trouvé pour cette recherche."),
                                  .maxShown = 8},
                                 SearchSources::quotes, owner);
    // The panel reports a pick as an index into its current results; addStock() turns it back into
    // a candidate.
    connect(panel_, &SearchPickPanel::picked, this, &FinanceDialog::addStock);
    form()->addWidget(panel_);

    currenciesHeading_ = section(QString());
    baseBox_ = new QComboBox(owner);
    baseBox_->setAccessibleName(QStringLiteral("Devise de référence"));
    for (const Choice& c : baseChoices())
        baseBox_->addItem(c.name, c.code);
    baseBox_->setCurrentIndex(baseBox_->findData(base_));
    auto* baseLabel = new QLabel(QStringLiteral("Devise de référence"), owner);
    baseLabel->setBuddy(baseBox_);
    form()->addWidget(baseLabel);
    form()->addWidget(baseBox_);
    // Connected only after the box is filled and set. The first addItem() already moves the index
    // from -1 to 0, and the handler would then overwrite base_ with EUR and call changed() before
    // the widgets below exist.
    connect(baseBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString code = index >= 0 ? baseBox_->itemData(index).toString() : QString();
        base_ = code.isEmpty() ? QStringLiteral("EUR") : code;
        // Keeps the rule that the reference is not listed as well. The removal is final: with USD
        // and GBP listed, switching to USD and back to EUR leaves only GBP.
        currencies_.removeAll(base_);
        changed();
    });
    baseNote_ = addNote(QString());
    // Stored codes without a predefined chip get one of their own. They are collected now because
    // the chips are created once, here in the constructor.
    QStringList unknownCurrencies;
    for (const QString& code : currencies_) {
        if (!hasCode(currencyChoices(), code))
            unknownCurrencies.append(code);
    }
    // The address of currencies_ goes into the click handlers, which edit that member directly.
    form()->addWidget(chipRow(currencyChoices(), unknownCurrencies, &currencyChips_, &currencies_));

    cryptoHeading_ = section(QString());
    QStringList unknownCrypto;
    for (const QString& code : crypto_) {
        if (!hasCode(cryptoChoices(), code))
            unknownCrypto.append(code);
    }
    form()->addWidget(chipRow(cryptoChoices(), unknownCrypto, &cryptoChips_, &crypto_));

    themePicker_ = new LightDarkPicker(theme_, [this](const QString& value) {
        theme_ = value;
        changed();
    }, owner);
    form()->addWidget(themePicker_);
    header_ = addHeaderOptions(&headerLogo_, &headerClock_);
    addSwitch(QStringLiteral("Couleur de fond personnalisée"), QString(), &customBg_);
    // The colour row sits in a section so that refresh() can show or hide it along with the
    // switch.
    bgSection_ = beginSection();
    addColorRow(QStringLiteral("Fond"), &bg_);
    endSection();
    addDurationRow({.label = QStringLiteral("Durée d'affichage (secondes)"),
                    .fallback = 20,
                    .rule = DurationRule::InfoModule});

    emptyNote_ = new QLabel(QStringLiteral("Choisissez au moins un titre, une devise ou une cryptomonnaie."), owner);
    emptyNote_->setTextFormat(Qt::PlainText);
    emptyNote_->setWordWrap(true);
    emptyNote_->setAccessibleName(emptyNote_->text());
    QPalette red = emptyNote_->palette();
    red.setColor(QPalette::WindowText, kErrorRed);
    emptyNote_->setPalette(red);
    form()->addWidget(emptyNote_);
    // Must stay last: refresh() works on widgets from the whole form, and their pointers have no
    // value until the lines above have run.
    changed();
}

// Adds a bold heading at the current end of the form and returns it, so that refresh() can rewrite
// its counter.
QLabel* FinanceDialog::section(const QString& text)
{
    auto* heading = new QLabel(text, form()->parentWidget());
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    form()->addWidget(heading);
    return heading;
}

// Creates one chip per choice and per extra code, and records each in chips under its code. The
// selected state is not set here; refresh() does that from the list. The handlers keep the list
// pointer, so it must live as long as the dialog, which holds for the members passed in.
QWidget* FinanceDialog::chipRow(const QList<Choice>& choices, const QStringList& extra,
                                QHash<QString, ChoiceChip*>* chips, QStringList* list)
{
    auto* row = new QWidget(form()->parentWidget());
    auto* flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    auto add = [&](const QString& code, const QString& name) {
        auto* chip = new ChoiceChip(name, QString(), row);
        chip->setToolTip(code);
        chip->setAccessibleName(name);
        flow->addWidget(chip);
        chips->insert(code, chip);
        // The code is captured by value because the reference parameter is gone by the time of a
        // click.
        connect(chip, &QAbstractButton::clicked, this, [this, list, code] { toggle(list, code); });
    };
    for (const Choice& c : choices)
        add(c.code, c.name);
    // Codes of a stored item that are not among the choices: shown, so that
    // they can be taken out of the column.
    for (const QString& code : extra)
        add(code, code);
    return row;
}

// Removal is tested before the limit, so a full column can still be reduced: with six codes,
// clicking a listed one leaves five, while clicking a seventh only shows the message. New codes go
// to the end, so the saved order is the order of the clicks.
void FinanceDialog::toggle(QStringList* list, const QString& code)
{
    QStringList copy = *list;
    if (copy.contains(code)) {
        copy.removeAll(code);
    } else if (copy.size() < kMaxPerColumn) {
        copy.append(code);
    } else {
        // The 6 in this text repeats kMaxPerColumn; change both together.
        SnackBar::show(this, QStringLiteral("6 au plus par colonne."), 4000);
        return;
    }
    *list = copy;
    changed();
}

// Adds the picked quote unless four are listed already or its symbol is among them. Labels are not
// compared, since the user can rename them. The search is cleared in either case, so a repeated
// pick just closes the results.
void FinanceDialog::addStock(int resultIndex)
{
    // Taken as a value before clearResults() empties the panel, because the label and symbol are
    // still needed.
    const StockCandidate found = panel_->resultAt<StockCandidate>(resultIndex);
    const bool listed = std::any_of(stocks_.begin(), stocks_.end(),
                                    [&](const Stock& s) { return s.symbol == found.symbol(); });
    if (stocks_.size() < kMaxStocks && !listed) {
        // A name of exactly 24 characters is kept; from 25 on the symbol is shown instead of a cut
        // name.
        const QString label = found.instrumentName().size() > kMaxLabel ? found.symbol() : found.instrumentName();
        QList<Stock> copy = stocks_;
        copy.append({label, found.symbol()});
        stocks_ = copy;
    }
    panel_->clearResults();
    panel_->field()->clear();
    changed();
}

QCoro::Task<void> FinanceDialog::rename(int index)
{
    if (index < 0 || index >= stocks_.size())
        co_return;
    // The dialog can be destroyed while the prompt is open. The guard becomes null then, so it
    // must be tested before any member is touched.
    QPointer<FinanceDialog> self(this);
    const std::optional<QString> text = co_await askText(this, QStringLiteral("Nom affiché"), stocks_[index].label,
                                                         QStringLiteral("Annuler"), QStringLiteral("OK"), kMaxLabel);
    if (!self || !self->isOpen() || !text)
        co_return;
    const QString label = text->trimmed();
    // The list may have become shorter during the wait, so the index is checked again. A blank
    // answer keeps the old label.
    if (label.isEmpty() || index >= stocks_.size())
        co_return;
    QList<Stock> copy = stocks_;
    copy[index].label = label;
    stocks_ = copy;
    changed();
}

// Rebuilds the quote rows only if the list differs from the one last shown, so other changes, such
// as a chip click, leave the existing rows in place. Stock compares label and symbol, so a rename
// counts as a difference.
void FinanceDialog::showStocks()
{
    if (stocksShown_ && shownStocks_ == stocks_)
        return;
    stocksShown_ = true;
    shownStocks_ = stocks_;
    // takeAt() hands over the layout item, which has to be deleted here, and returns null once the
    // layout is empty. The widget goes to retireWidget() instead of being deleted outright,
    // because the change may have started in a click on a button inside that very row.
    while (QLayoutItem* item = stockList_->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    for (int i = 0; i < stocks_.size(); ++i) {
        auto* row = new ListRow(QStringLiteral("show_chart"), stocks_[i].label, stocks_[i].symbol, stockRows_);
        row->setAccessibleDescription(stocks_[i].symbol);
        auto* remove = new IconButton(QStringLiteral("close"), QStringLiteral("Retirer"), row);
        remove->setAccessibleDescription(stocks_[i].label);
        row->setTrailingWidget(remove);
        // The handlers hold the position, not the quote. That works because any change to stocks_
        // leads to new rows with new positions. The returned task is dropped: a QCoro task starts
        // at once and goes on without its handle.
        connect(row, &QAbstractButton::clicked, this, [this, i] { rename(i); });
        connect(remove, &QAbstractButton::clicked, this, [this, i] {
            // Guards against a click from a row that is older than the current list.
            if (i >= stocks_.size())
                return;
            QList<Stock> copy = stocks_;
            copy.removeAt(i);
            stocks_ = copy;
            changed();
        });
        stockList_->addWidget(row);
    }
}

// One filled column is enough. refresh() uses the same test for the red note, so the note and the
// permission to save cannot disagree.
bool FinanceDialog::canSave() const
{
    return !stocks_.isEmpty() || !currencies_.isEmpty() || !crypto_.isEmpty();
}

// Brings the widgets in line with the fields. It must not alter the edited values or set off a
// handler that calls changed(), which would lead back here.
void FinanceDialog::refresh()
{
    stocksHeading_->setText(QStringLiteral("Bourse (%1 sur %2)").arg(stocks_.size()).arg(kMaxStocks));
    showStocks();
    stockRows_->setVisible(!stocks_.isEmpty());
    // With four quotes listed the search disappears, and it returns once one is removed.
    panel_->setVisible(stocks_.size() < kMaxStocks);

    int listed = 0;
    for (const QString& code : currencies_)
        listed += code != base_ ? 1 : 0;
    currenciesHeading_->setText(QStringLiteral("Devises (%1 sur %2)").arg(listed).arg(kMaxPerColumn));
    const int baseIndex = baseBox_->findData(base_);
    if (baseBox_->currentIndex() != baseIndex) {
        // Without the blocker, setting the index would run the combo box handler and call
        // changed() from inside the refresh.
        const QSignalBlocker block(baseBox_);
        baseBox_->setCurrentIndex(baseIndex);
    }
    baseNote_->setText(base_ == QLatin1String("EUR")
                           ? QStringLiteral("Taux pour 1 € (ex. 1 € = 1,12 $) ; or, argent et cryptos en euros.")
                           : QStringLiteral("Prix de chaque devise, de l’or et des cryptos dans cette monnaie."));
    for (auto it = currencyChips_.begin(); it != currencyChips_.end(); ++it) {
        const bool known = hasCode(currencyChoices(), it.key());
        // The chip of the reference currency is hidden. An unlisted code is visible only while
        // selected: a stored "SGD" has a chip until it is clicked off, and then cannot be chosen
        // again in this dialog.
        it.value()->setVisible(it.key() != base_ && (known || currencies_.contains(it.key())));
        it.value()->setSelected(currencies_.contains(it.key()));
    }
    cryptoHeading_->setText(QStringLiteral("Cryptomonnaies (%1 sur %2)").arg(crypto_.size()).arg(kMaxPerColumn));
    for (auto it = cryptoChips_.begin(); it != cryptoChips_.end(); ++it) {
        const bool known = hasCode(cryptoChoices(), it.key());
        // The same rule as for currencies, but without a reference to leave out.
        it.value()->setVisible(known || crypto_.contains(it.key()));
        it.value()->setSelected(crypto_.contains(it.key()));
    }
    themePicker_->setValue(theme_);
    bgSection_->setVisible(customBg_);
    emptyNote_->setVisible(!canSave());
}

void FinanceDialog::save()
{
    // Works on a copy, so cfg_ still holds the settings as they were read.
    Json settings = cfg_;
    const QString title = title_->text().trimmed();
    // A blank title is replaced by the default instead of being stored empty.
    settings["title"] = (title.isEmpty() ? kDefaultTitle : title).toStdString();
    Json stocks = Json::array();
    for (const Stock& s : stocks_)
        stocks.push_back(Json{{"symbol", s.symbol.toStdString()}, {"label", s.label.toStdString()}});
    settings["stocks"] = std::move(stocks);
    QStringList currencies = currencies_;
    currencies.removeAll(base_);
    settings["currencies"] = jsonCodes(currencies);
    settings["crypto"] = jsonCodes(crypto_);
    settings["theme"] = theme_.toStdString();
    // EUR is what the constructor assumes when the key is absent, so it is not written. Erasing is
    // necessary because the copy may still hold an earlier reference such as "USD".
    if (base_ != QLatin1String("EUR"))
        settings["base"] = base_.toStdString();
    else
        settings.erase("base");
    // The same pattern as for the base: with the switch off, an earlier colour must leave the
    // copy, or the next opening would turn the switch on again.
    if (customBg_)
        settings["bg"] = colorToHex(bg_).toStdString();
    else
        settings.erase("bg");
    const PlaylistItem item = infoModuleItem(settings, durationSec(), initial(), QStringLiteral("finance"));
    finishWith(withHeaderFlags(item, headerClock_, headerLogo_));
}
