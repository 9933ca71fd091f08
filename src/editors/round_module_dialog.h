#pragma once

#include "models/playlist_item.h"
#include "editors/round_dialog_base.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>

#include <nlohmann/json.hpp>

#include <optional>

class ChoiceChip;
class ColorPickerField;
class FlowLayout;
class IconButton;
class ListRow;
class MaterialButton;
class QComboBox;
class QLabel;
class QLineEdit;
class SwitchRow;

// The editor of the round-screen modules that have no editor of their own:
// "round_countdown", "round_kpi", "round_reviews", "round_qr",
// "round_message", "round_brand", "round_stock", "round_finance" and
// "round_horoscope". The module chooses the form, the rule that enables
// "Enregistrer", the settings written and the preview. Settings it does not
// handle are saved back untouched; a brand logo travels in the item's
// "_legalFiles".
class RoundModuleDialog : public RoundDialogBase {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // A pick of the search block: a Google place (id, name, address) or a
    // stock symbol (symbol, instrument name, symbol " — " country).
    struct Found {
        QString id;
        QString name;
        QString detail;

        bool operator==(const Found&) const = default;
    };

    struct Currency {
        QString code;
        QString label;
    };
    // The nine base currencies, the 21 currencies and the 6 cryptos that the
    // currency module offers, in the order shown.
    static const QList<Currency>& baseCurrencies();
    static const QList<Currency>& currencies();
    static const QList<Currency>& cryptos();
    static constexpr int kMaxCodes = 6;
    static constexpr int kMaxResults = 6;

    // The text settings of each module, in order (none for the others).
    static QStringList textKeys(const QString& rawType);

    struct Palette {
        QColor background;
        QColor ink;
        QColor accent;
    };
    // The default colours of a module.
    static Palette palette(const QString& rawType);

    // Opens the editor of `rawType` over `context`, on `initial` or for a new
    // module; completes with the saved item, or none when cancelled or
    // dismissed. A new item has the empty id.
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, QString rawType,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    RoundModuleDialog(QString rawType, std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    // ---- State ---------------------------------------------------------------
    const QString& rawType() const { return rawType_; }
    // The current text of a text setting's field; empty for a key without one.
    QString text(const QString& key) const;
    QColor background() const { return bg_; }
    QColor ink() const { return ink_; }
    QColor accent() const { return accent_; }
    bool autoBackground() const { return autoBg_; }
    bool rotate() const { return rotate_; }
    QString theme() const { return theme_; }
    const std::optional<QString>& logo() const { return logo_; }
    const std::optional<QString>& logoPath() const { return logoPath_; }
    const QStringList& chosenCurrencies() const { return currencies_; }
    const QStringList& chosenCryptos() const { return crypto_; }
    QString base() const { return base_; }
    QString mode() const { return mode_; }
    const std::optional<QString>& target() const { return target_; }
    QTime dailyTime() const { return dailyTime_; }
    const std::optional<Found>& found() const { return found_; }
    const QList<Found>& results() const { return results_; }
    bool isSearching() const { return searching_; }
    const std::optional<QString>& searchNote() const { return searchNote_; }

    bool canSave() const;
    // The once target written "dd/MM/yyyy HH:mm"; none without a readable one.
    std::optional<QString> onceLabel() const;
    // The daily time written "HH:mm".
    QString dailyLabel() const;
    // The settings the module would be saved with (before the built-in key).
    Json settings() const;

    // ---- Controls ------------------------------------------------------------
    // The field of a text setting; nullptr for a key the module does not have.
    QLineEdit* field(const QString& key) const { return fields_.value(key); }
    QLineEdit* searchField() const { return query_; }
    MaterialButton* searchButton() const { return searchButton_; }
    QLabel* searchNoteLabel() const { return searchNoteLabel_; }
    QList<ListRow*> resultRows() const { return resultRows_; }
    QWidget* foundCard() const { return foundCard_; }
    IconButton* changeButton() const { return changeButton_; }
    MaterialButton* targetButton() const { return targetButton_; }
    ListRow* logoRow() const { return logoRow_; }
    MaterialButton* logoButton() const { return logoButton_; }
    IconButton* removeLogoButton() const { return removeLogo_; }
    QComboBox* baseBox() const { return baseBox_; }
    QLabel* baseHelp() const { return baseHelp_; }
    QLabel* currenciesHeading() const { return currenciesHeading_; }
    QLabel* cryptosHeading() const { return cryptosHeading_; }
    // The chip of a currency or crypto code; nullptr for another code.
    ChoiceChip* codeChip(const QString& code) const { return codeChips_.value(code); }
    QLabel* missingCodeNote() const { return missingCodeNote_; }

protected:
    void save() override;
    void refresh() override;

private:
    void buildForm();
    void addSearchFields(const QString& label, const QString& hint);
    void addLogoPicker();
    void addCurrencyChoice();
    void addThemeChips(const QList<QPair<QString, QString>>& chips);
    void addModeChips();
    SwitchRow* addSwitch(const QString& title, const QString& subtitle, bool* target);
    void rebuildResults();

    QCoro::Task<void> search();
    QCoro::Task<void> pickLogo();
    QCoro::Task<void> pickOnce();
    QCoro::Task<void> pickDaily();
    void toggleCode(QStringList* list, const QString& code);
    void setBase(const QString& code);

    void refreshPreview();
    QString shownCurrency() const;

    QString rawType_;
    std::optional<PlaylistItem> initial_;
    Json cfg_;
    QColor bg_;
    QColor ink_;
    QColor accent_;
    bool autoBg_;
    bool rotate_;
    QString theme_;
    std::optional<QString> logo_;
    std::optional<QString> logoPath_;
    QStringList currencies_;
    QStringList crypto_;
    QString base_ = QStringLiteral("EUR");
    QString mode_;
    std::optional<QString> target_;
    QTime dailyTime_{18, 0};
    std::optional<Found> found_;
    QList<Found> results_;
    bool searching_ = false;
    std::optional<QString> searchNote_;

    // The picture of the logo, read again when its path changes.
    QString logoImagePath_;
    QImage logoImage_;

    QMap<QString, QLineEdit*> fields_;
    QList<QPair<ChoiceChip*, QString>> modeChips_;
    QList<QPair<ChoiceChip*, QString>> themeChips_;
    QList<QPair<SwitchRow*, bool*>> switches_;
    ColorPickerField* bgRow_ = nullptr;
    MaterialButton* targetButton_ = nullptr;
    QWidget* searchRow_ = nullptr;
    QLineEdit* query_ = nullptr;
    MaterialButton* searchButton_ = nullptr;
    QLabel* searchNoteLabel_ = nullptr;
    QWidget* resultsBox_ = nullptr;
    QList<ListRow*> resultRows_;
    QWidget* foundCard_ = nullptr;
    QLabel* foundName_ = nullptr;
    QLabel* foundDetail_ = nullptr;
    IconButton* changeButton_ = nullptr;
    ListRow* logoRow_ = nullptr;
    QLabel* logoThumb_ = nullptr;
    MaterialButton* logoButton_ = nullptr;
    IconButton* removeLogo_ = nullptr;
    QComboBox* baseBox_ = nullptr;
    QLabel* baseHelp_ = nullptr;
    QLabel* currenciesHeading_ = nullptr;
    QLabel* cryptosHeading_ = nullptr;
    QMap<QString, ChoiceChip*> codeChips_;
    QLabel* missingCodeNote_ = nullptr;
};
