#pragma once

#include "models/program_overlay.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class MaterialButton;
class QComboBox;
class QLineEdit;
class QRadioButton;
class SwitchRow;

// The content of the sheet that edits a programme's overlay: the overlay
// switch, the logo (picked through the platform's image picker and copied into
// the media folder), the clock and its format, and the news ticker with its
// feed (one of the presets or an address of the operator's own). "Valider"
// emits saved() with the new overlay, "Annuler" emits cancelled(). It stores
// nothing but the copy of a picked logo.
class OverlaySettingsSheet : public QWidget {
    Q_OBJECT
public:
    // The ticker choice that stands for an address typed by the operator.
    static inline const QString kCustomTicker = QStringLiteral("__custom__");

    struct ClockFormat {
        QString pattern;
        QString caption;
    };
    // "HH:mm", "HH:mm:ss" and "dd/MM HH:mm" with their captions, in this order.
    static const QList<ClockFormat>& clockFormats();

    explicit OverlaySettingsSheet(const ProgramOverlay& overlay, QWidget* parent = nullptr);
    ~OverlaySettingsSheet() override;

    bool overlayEnabled() const { return enabled_; }
    std::optional<QString> logoPath() const { return logoPath_; }
    bool showClock() const { return showClock_; }
    QString clockFormat() const { return clockFormat_; }
    bool tickerEnabled() const { return tickerEnabled_; }
    // The chosen preset's address, or kCustomTicker.
    QString tickerSelectedUrl() const { return tickerSelectedUrl_; }
    bool tickerIsCustom() const { return tickerSelectedUrl_ == kCustomTicker; }
    // The custom field's text trimmed when custom, else the preset's address.
    QString effectiveTickerUrl() const;
    // The overlay "Valider" gives.
    ProgramOverlay result() const;
    // True once the sheet was hidden with its sheet: a logo picked after that
    // is copied but no longer shown.
    bool isClosed() const { return closed_; }

    SwitchRow* enabledSwitch() const { return enabledSwitch_; }
    QWidget* logoPreview() const { return logoPreview_; }
    MaterialButton* pickLogoButton() const { return pickLogo_; }
    MaterialButton* removeLogoButton() const { return removeLogo_; }
    SwitchRow* clockSwitch() const { return clockSwitch_; }
    QComboBox* clockFormatBox() const { return clockFormatBox_; }
    SwitchRow* tickerSwitch() const { return tickerSwitch_; }
    // The radio button of a preset's address or of kCustomTicker; nullptr for
    // any other text.
    QRadioButton* tickerChoice(const QString& url) const;
    QLineEdit* customTickerField() const { return customTickerField_; }
    MaterialButton* cancelButton() const { return cancel_; }
    MaterialButton* saveButton() const { return save_; }

signals:
    void saved(const ProgramOverlay& overlay);
    void cancelled();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<void> pickLogo();
    void removeLogo();
    void save();
    void refresh();

    bool enabled_;
    std::optional<QString> logoPath_;
    bool showClock_;
    QString clockFormat_;
    bool tickerEnabled_;
    QString tickerSelectedUrl_;
    bool closed_ = false;

    SwitchRow* enabledSwitch_;
    QWidget* logoPreview_;
    MaterialButton* pickLogo_;
    MaterialButton* removeLogo_;
    SwitchRow* clockSwitch_;
    QWidget* clockFormatRow_;
    QComboBox* clockFormatBox_;
    SwitchRow* tickerSwitch_;
    QWidget* tickerChoices_;
    QList<QRadioButton*> tickerButtons_;  // the presets in order, then the custom choice
    QList<QString> tickerValues_;
    QWidget* customTickerRow_;
    QLineEdit* customTickerField_;
    MaterialButton* cancel_;
    MaterialButton* save_;
};

// Opens the bottom sheet (up to the window's full height) holding an
// OverlaySettingsSheet on `overlay`; completes with the new overlay on
// "Valider", none on "Annuler" or when the sheet is dismissed.
QCoro::Task<std::optional<ProgramOverlay>> showOverlaySettingsSheet(QWidget* context, ProgramOverlay overlay);
