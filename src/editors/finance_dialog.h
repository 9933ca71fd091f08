/*
 * Declares the finance editor, which callers open through the static show() and whose result they
 * await. Its fields fall into two groups: the edited values, which the handlers change, and
 * pointers to widgets, which refresh() updates from those values. The public accessors only read
 * this state; edits go through the private handlers.
 */
#pragma once

#include "editors/item_editor_dialog.h"

#include <nlohmann/json.hpp>

#include <QColor>
#include <QStringList>

class ChoiceChip;
class HeaderOptions;
class LightDarkPicker;
class QComboBox;
class QLabel;
class QVBoxLayout;
class SearchPickPanel;

// The editor of the finance module (information module "finance"): a title,
// up to 4 quotes found by the symbol search, up to 6 currencies against a
// reference currency, up to 6 crypto assets, the theme, the background and
// the header options. Settings keys it does not know survive a save.
class FinanceDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    // Used for the heading, for hiding the search and for refusing a further quote.
    static constexpr int kMaxStocks = 4;
    // Applies to the currencies and to the crypto assets separately.
    static constexpr int kMaxPerColumn = 6;

    struct Stock {
        QString label;
        QString symbol;
        // Lets showStocks() compare whole lists; a field added to Stock takes part automatically.
        bool operator==(const Stock&) const = default;
    };
    struct Choice {
        QString code;
        QString name;
    };
    static const QList<Choice>& baseChoices();
    static const QList<Choice>& currencyChoices();
    static const QList<Choice>& cryptoChoices();

    // This name hides QWidget::show() inside the class; the using-declaration that follows makes
    // it callable again.
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial);
    using QWidget::show;

    FinanceDialog(std::optional<PlaylistItem> initial, QWidget* parent);

    const QList<Stock>& stocks() const { return stocks_; }
    const QStringList& currencies() const { return currencies_; }
    const QStringList& crypto() const { return crypto_; }
    const QString& base() const { return base_; }

    SearchPickPanel* searchPanel() const { return panel_; }
    QComboBox* baseBox() const { return baseBox_; }
    QLabel* stocksHeading() const { return stocksHeading_; }
    QLabel* currenciesHeading() const { return currenciesHeading_; }
    QLabel* cryptoHeading() const { return cryptoHeading_; }
    QLabel* baseNote() const { return baseNote_; }
    QLabel* emptyNote() const { return emptyNote_; }
    QWidget* stockRows() const { return stockRows_; }
    // The chip of a currency or crypto code (nullptr when there is none).
    ChoiceChip* currencyChip(const QString& code) const { return currencyChips_.value(code); }
    ChoiceChip* cryptoChip(const QString& code) const { return cryptoChips_.value(code); }
    LightDarkPicker* themePicker() const { return themePicker_; }
    HeaderOptions* headerOptions() const { return header_; }

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    void addStock(int resultIndex);
    QCoro::Task<void> rename(int index);
    void toggle(QStringList* list, const QString& code);
    QLabel* section(const QString& text);
    QWidget* chipRow(const QList<Choice>& choices, const QStringList& extra, QHash<QString, ChoiceChip*>* chips,
                     QStringList* list);
    void showStocks();

    // The settings as read, always an object; save() copies them and overwrites the keys it edits.
    nlohmann::ordered_json cfg_;
    QLineEdit* title_;
    QList<Stock> stocks_;
    // The list the current rows were built from.
    QList<Stock> shownStocks_;
    // False until the first build, which therefore runs even when both lists are empty.
    bool stocksShown_ = false;
    QStringList currencies_;
    QStringList crypto_;
    // Always one of the codes in baseChoices(), and not contained in currencies_.
    QString base_;
    QString theme_;
    bool headerLogo_;
    bool headerClock_;
    // Decides whether save() writes bg_ or removes the key.
    bool customBg_;
    QColor bg_;

    SearchPickPanel* panel_;
    QLabel* stocksHeading_;
    QWidget* stockRows_;
    QVBoxLayout* stockList_;
    QLabel* currenciesHeading_;
    QComboBox* baseBox_;
    QLabel* baseNote_;
    // Filled once by chipRow() and keyed by code; hidden chips stay in it.
    QHash<QString, ChoiceChip*> currencyChips_;
    QLabel* cryptoHeading_;
    QHash<QString, ChoiceChip*> cryptoChips_;
    LightDarkPicker* themePicker_;
    HeaderOptions* header_;
    QWidget* bgSection_;
    QLabel* emptyNote_;
};
