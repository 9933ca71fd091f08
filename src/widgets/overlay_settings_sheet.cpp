/*
 * Lets the operator edit a programme's logo, clock and news ticker in a form, and hands back a
 * complete new overlay. The constructor copies the given overlay into members, the handlers change
 * those members and call refresh(), and result() puts a new overlay together from them. The custom
 * ticker address is the exception: it lives only in its text field. showOverlaySettingsSheet()
 * places the form in a bottom sheet, waits for it to close and returns the saved overlay, or none
 * when it was dismissed. The caller's overlay is not written to.
 */
#include "widgets/overlay_settings_sheet.h"

#include "models/rss_presets.h"
#include "platform/file_picker.h"
#include "platform/plugin_registry.h"
#include "services/media_store.h"
#include "ui/bottom_sheet.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/snack_bar.h"
#include "ui/switch_row.h"
#include "ui/theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int kPreview = 56;

// The logo as a 56 × 56 square with rounded corners: the picture fitted whole
// inside it on a light grey ground, or a grey crossed-out picture when there
// is no logo or its file cannot be read.
class LogoPreview : public QWidget {
public:
    explicit LogoPreview(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(kPreview, kPreview);
        setAccessibleName(QStringLiteral("Logo client"));
    }

    // refresh() calls this on each change in the form, down to a key typed in the address field,
    // so the file is read only when the path differs. A file replaced under the same path is not
    // read again.
    void setPath(const std::optional<QString>& path)
    {
        if (path == path_)
            return;
        path_ = path;
        // Cleared first, so a missing or unreadable file leaves a null image, which paintEvent()
        // takes as the sign to draw the icon.
        image_ = QImage();
        if (path_ && !path_->isEmpty() && QFileInfo(*path_).isFile()) {
            QImageReader reader(*path_);
            // Applies the orientation stored in the picture, so a photo taken with the device
            // turned shows upright.
            reader.setAutoTransform(true);
            image_ = reader.read();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        // Set before the ground and the picture are drawn, so that both get the rounded corners.
        painter.setClipPath(clip);
        painter.fillRect(rect(), QColor(0, 0, 0, 20));
        if (!image_.isNull()) {
            // A picture of 400 × 200 is scaled to 56 × 28 and drawn at x 0, y 14, leaving equal
            // grey bands above and below.
            const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
            const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
            painter.drawImage(target, image_);
        } else {
            // The 24-pixel icon starts at (56 - 24) / 2 = 16 on both axes.
            MaterialIcons::paint(&painter, QRect((width() - 24) / 2, (height() - 24) / 2, 24, 24),
                                 QStringLiteral("image_not_supported"), QColor(0x9E, 0x9E, 0x9E));
        }
    }

private:
    std::optional<QString> path_ = QString();  // differs from every path given, none included
    QImage image_;
};

// The text is set as plain because a QLabel otherwise guesses the format and could take some
// characters for markup.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(16);
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    // The colour is taken from the theme once, when the label is made.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    return label;
}

// The style removes the frame's own border, so what shows is the one-pixel background in the
// outline colour.
QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: %1; border: none;")
                            .arg(Theme::scheme().outlineVariant.name()));
    return line;
}

} // namespace

// The pattern is what the overlay stores; the caption is only shown. The combo box is filled in
// this order and its index is used in this list. If a pattern is changed here, overlays stored
// with the old one show as the first entry.
const QList<OverlaySettingsSheet::ClockFormat>& OverlaySettingsSheet::clockFormats()
{
    static const QList<ClockFormat> formats{
        {QStringLiteral("HH:mm"), QStringLiteral("24h — 14:30")},
        {QStringLiteral("HH:mm:ss"), QStringLiteral("24h avec secondes — 14:30:05")},
        {QStringLiteral("dd/MM HH:mm"), QStringLiteral("Avec la date — 15/09 14:30")},
    };
    return formats;
}

// Controls take their starting state from the members. refresh() touches widgets of all sections,
// so it may run only when the last of them exists, at the end.
OverlaySettingsSheet::OverlaySettingsSheet(const ProgramOverlay& overlay, QWidget* parent)
    : QWidget(parent),
      enabled_(overlay.enabled),
      logoPath_(overlay.logoLocalPath),
      showClock_(overlay.showClock),
      clockFormat_(overlay.clockFormat),
      tickerEnabled_(overlay.newsTickerEnabled)
{
    // The ticker choice: the first preset with exactly the overlay's address,
    // else an address of the operator's own (also when there is none).
    QString customUrl;
    tickerSelectedUrl_ = kCustomTicker;
    const std::optional<QString>& feed = overlay.newsTickerFeedUrl;
    const QList<RssPreset>& presets = rssPresets();
    // The comparison is exact and an absent address matches nothing. A preset's address with one
    // more slash at the end therefore counts as custom and appears in the text field.
    const auto preset = std::find_if(presets.begin(), presets.end(),
                                     [&feed](const RssPreset& p) { return feed && p.url == *feed; });
    if (preset != presets.end())
        tickerSelectedUrl_ = preset->url;
    else
        customUrl = feed.value_or(QString());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 16);
    layout->setSpacing(8);

    // The overlay.
    layout->addWidget(heading(QStringLiteral("Superposition (logo + horloge)"), this));
    layout->addWidget(note(QStringLiteral("Affichée par-dessus les photos et vidéos de ce programme : logo en haut à "
                                          "gauche, heure en haut à droite."),
                           this));
    enabledSwitch_ = new SwitchRow(QStringLiteral("Activer la superposition"), QString(), this);
    // Set before the signal is connected. In the other order, a switch that starts on would call
    // refresh() while later widgets do not exist yet. The clock and ticker switches keep the same
    // order.
    enabledSwitch_->setChecked(enabled_);
    connect(enabledSwitch_, &SwitchRow::toggled, this, [this](bool on) {
        enabled_ = on;
        refresh();
    });
    layout->addWidget(enabledSwitch_);

    auto* logoRow = new QHBoxLayout;
    logoRow->setSpacing(12);
    logoPreview_ = new LogoPreview(this);
    logoRow->addWidget(logoPreview_, 0, Qt::AlignVCenter);
    auto* logoColumn = new QVBoxLayout;
    logoColumn->setSpacing(6);
    auto* logoLabel = new QLabel(QStringLiteral("Logo client"), this);
    logoLabel->setTextFormat(Qt::PlainText);
    QFont semiBold = logoLabel->font();
    semiBold.setWeight(QFont::DemiBold);
    logoLabel->setFont(semiBold);
    logoColumn->addWidget(logoLabel);
    auto* logoButtons = new QHBoxLayout;
    logoButtons->setSpacing(8);
    pickLogo_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, this);
    pickLogo_->setIconName(QStringLiteral("image"));
    connect(pickLogo_, &QPushButton::clicked, this, [this] { pickLogo(); });
    logoButtons->addWidget(pickLogo_);
    removeLogo_ = new MaterialButton(QStringLiteral("Retirer"), MaterialButton::Kind::Text, this);
    removeLogo_->setIconName(QStringLiteral("close"));
    connect(removeLogo_, &QPushButton::clicked, this, [this] { removeLogo(); });
    logoButtons->addWidget(removeLogo_);
    logoButtons->addStretch(1);
    logoColumn->addLayout(logoButtons);
    logoRow->addLayout(logoColumn, 1);
    layout->addLayout(logoRow);

    layout->addWidget(divider(this));

    // The clock.
    clockSwitch_ = new SwitchRow(QStringLiteral("Afficher l'heure"), QStringLiteral("En haut à droite"), this);
    clockSwitch_->setChecked(showClock_);
    connect(clockSwitch_, &SwitchRow::toggled, this, [this](bool on) {
        showClock_ = on;
        refresh();
    });
    layout->addWidget(clockSwitch_);
    // Holds the label and the box together, so refresh() hides both with one call.
    clockFormatRow_ = new QWidget(this);
    auto* clockFormatLayout = new QVBoxLayout(clockFormatRow_);
    clockFormatLayout->setContentsMargins(0, 0, 0, 0);
    clockFormatLayout->setSpacing(4);
    auto* clockFormatLabel = new QLabel(QStringLiteral("Format de l'heure"), clockFormatRow_);
    clockFormatLabel->setTextFormat(Qt::PlainText);
    clockFormatBox_ = new QComboBox(clockFormatRow_);
    clockFormatBox_->setAccessibleName(clockFormatLabel->text());
    clockFormatLabel->setBuddy(clockFormatBox_);
    for (const ClockFormat& format : clockFormats())
        clockFormatBox_->addItem(format.caption, format.pattern);
    // Only the operator's choice changes the format: a stored pattern that is
    // not offered shows as the first entry and is kept as it is.
    connect(clockFormatBox_, &QComboBox::activated, this, [this](int index) {
        // activated is not sent by setCurrentIndex(), so when refresh() selects the first entry
        // for a pattern that is not offered, this code does not run and the pattern is not
        // overwritten.
        if (index >= 0 && index < clockFormats().size())
            clockFormat_ = clockFormats()[index].pattern;
        refresh();
    });
    clockFormatLayout->addWidget(clockFormatLabel);
    clockFormatLayout->addWidget(clockFormatBox_);
    layout->addWidget(clockFormatRow_);

    layout->addWidget(divider(this));

    // The news ticker.
    layout->addWidget(heading(QStringLiteral("Bandeau d'actualités"), this));
    layout->addWidget(note(QStringLiteral("Titres qui défilent en bas de l'écran, par-dessus tous les éléments du "
                                          "programme — indépendant de la superposition ci-dessus."),
                           this));
    tickerSwitch_ = new SwitchRow(QStringLiteral("Activer le bandeau"), QString(), this);
    tickerSwitch_->setChecked(tickerEnabled_);
    connect(tickerSwitch_, &SwitchRow::toggled, this, [this](bool on) {
        tickerEnabled_ = on;
        refresh();
    });
    layout->addWidget(tickerSwitch_);

    tickerChoices_ = new QWidget(this);
    auto* choicesLayout = new QVBoxLayout(tickerChoices_);
    choicesLayout->setContentsMargins(8, 0, 0, 0);
    choicesLayout->setSpacing(0);
    auto* group = new QButtonGroup(tickerChoices_);
    group->setExclusive(true);
    // Adds a button and its value in the same step, so that one index fits both tickerButtons_ and
    // tickerValues_; tickerChoice() and refresh() depend on it. The handler inside copies value
    // because it outlives the constructor, whose locals this lambda only refers to.
    auto addChoice = [&](const QString& label, const QString& value) {
        auto* radio = new QRadioButton(label, tickerChoices_);
        radio->setAccessibleName(label);
        group->addButton(radio);
        choicesLayout->addWidget(radio);
        tickerButtons_.append(radio);
        tickerValues_.append(value);
        connect(radio, &QRadioButton::toggled, this, [this, value](bool on) {
            // A change of choice sends toggled twice, off for the old button and on for the new
            // one, and only the second counts. The equality test also ends the call that comes
            // back when refresh() checks a button itself.
            if (!on || tickerSelectedUrl_ == value)
                return;
            tickerSelectedUrl_ = value;
            refresh();
        });
    };
    for (const RssPreset& p : presets)
        addChoice(p.label, p.url);
    // Added after the presets, with kCustomTicker in the place of an address.
    addChoice(QStringLiteral("Lien personnalisé"), kCustomTicker);

    customTickerRow_ = new QWidget(tickerChoices_);
    auto* customLayout = new QVBoxLayout(customTickerRow_);
    customLayout->setContentsMargins(0, 4, 0, 0);
    customLayout->setSpacing(4);
    auto* customLabel = new QLabel(QStringLiteral("Adresse du flux RSS"), customTickerRow_);
    customLabel->setTextFormat(Qt::PlainText);
    // The field keeps its text while a preset is selected, so going back to the custom choice
    // finds the typed address again. Text given here does not mark the field as modified; only the
    // operator's edits do.
    customTickerField_ = new QLineEdit(customUrl, customTickerRow_);
    customTickerField_->setPlaceholderText(QStringLiteral("https://www.exemple.fr/actualites/rss.xml"));
    customTickerField_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    customTickerField_->setAccessibleName(customLabel->text());
    customLabel->setBuddy(customTickerField_);
    // Each edit must be looked at, because whether the save button is enabled depends on the
    // address.
    connect(customTickerField_, &QLineEdit::textChanged, this, [this] { refresh(); });
    customLayout->addWidget(customLabel);
    customLayout->addWidget(customTickerField_);
    choicesLayout->addWidget(customTickerRow_);
    layout->addWidget(tickerChoices_);

    // The actions.
    layout->addSpacing(16);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    cancel_ = new MaterialButton(QStringLiteral("Annuler"), MaterialButton::Kind::Text, this);
    connect(cancel_, &QPushButton::clicked, this, [this] { emit cancelled(); });
    actions->addWidget(cancel_);
    save_ = new MaterialButton(QStringLiteral("Valider"), MaterialButton::Kind::Filled, this);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    actions->addWidget(save_);
    layout->addLayout(actions);
    layout->addStretch(1);

    // The layout's 16-pixel side margins already indent the rows, so padding of their own would
    // put them out of line with the headings.
    for (SwitchRow* row : {enabledSwitch_, clockSwitch_, tickerSwitch_})
        row->setContentPadding(0);
    refresh();
}

OverlaySettingsSheet::~OverlaySettingsSheet() = default;

// Spaces around a typed address are dropped, so one made only of spaces counts as empty. A
// preset's address is used as it is.
QString OverlaySettingsSheet::effectiveTickerUrl() const
{
    return tickerIsCustom() ? customTickerField_->text().trimmed() : tickerSelectedUrl_;
}

// Parts that are switched off keep their settings: with the ticker off the address is still
// returned, and so is the clock pattern with the clock off, ready for when they are switched on
// again. An empty address becomes none.
ProgramOverlay OverlaySettingsSheet::result() const
{
    const QString url = effectiveTickerUrl();
    // Designated initialisers must follow the order in which the fields are declared in
    // ProgramOverlay.
    return ProgramOverlay{
        .enabled = enabled_,
        .logoLocalPath = logoPath_,
        .showClock = showClock_,
        .clockFormat = clockFormat_,
        .newsTickerEnabled = tickerEnabled_,
        .newsTickerFeedUrl = url.isEmpty() ? std::nullopt : std::optional<QString>(url),
    };
}

// The custom choice is found under kCustomTicker, not under the address typed in the field.
QRadioButton* OverlaySettingsSheet::tickerChoice(const QString& url) const
{
    const qsizetype i = tickerValues_.indexOf(url);
    return i < 0 ? nullptr : tickerButtons_[i];
}

// A hide that comes from the window system, such as minimising the window, is spontaneous and does
// not count as closing. pickLogo() reads closed_ after its waits, when the form may still exist
// inside a closed sheet.
void OverlaySettingsSheet::hideEvent(QHideEvent* event)
{
    // Hidden with its sheet: the sheet was closed, one way or another.
    if (!event->spontaneous())
        closed_ = true;
    QWidget::hideEvent(event);
}

// Waits twice, for the picker and then for the media store, and changes logoPath_ only when both
// succeeded and the sheet is still open. Until the second wait ends no member is touched, so the
// form is not tested after the first.
QCoro::Task<void> OverlaySettingsSheet::pickLogo()
{
    QPointer<OverlaySettingsSheet> self(this);
    std::optional<PickedFile> picked;
    try {
        picked = co_await PluginRegistry::instance().filePicker().pickImage(PickImageOptions{});
    } catch (const std::exception&) {
        // The picker failed: the logo stays as it was.
        co_return;
    }
    if (!picked)
        co_return;

    QString copy;
    try {
        // The time in milliseconds gives picks made at different moments different ids, so a new
        // logo does not take the id of the one the programme still uses.
        const QString id = QStringLiteral("overlay_logo_") + QString::number(QDateTime::currentMSecsSinceEpoch());
        copy = co_await MediaStore::persist(picked->path, id);
    } catch (const std::exception& e) {
        // The form may be gone or its sheet closed by now; the message then has no place to appear
        // and is dropped.
        if (self && !self->closed_)
            SnackBar::show(self, QString::fromUtf8(e.what()));
        co_return;
    }
    // Once the sheet has closed its result is settled, so a logo that arrives late is ignored.
    if (!self || self->closed_)
        co_return;
    logoPath_ = copy;
    refresh();
}

// Only the path is forgotten, no file is deleted: if the operator cancels, the programme's overlay
// still names that file.
void OverlaySettingsSheet::removeLogo()
{
    logoPath_.reset();
    refresh();
}

void OverlaySettingsSheet::save()
{
    // Relies on the state that refresh() gave the button, so the rule about a missing address is
    // written in one place and also holds when save() is not reached through a click.
    if (!save_->isEnabled())
        return;
    emit saved(result());
}

// Brings the controls in line with the members and must follow each change of them. The switches
// are not set here, since the members take their values from them.
void OverlaySettingsSheet::refresh()
{
    const bool hasLogo = logoPath_.has_value();
    static_cast<LogoPreview*>(logoPreview_)->setPath(logoPath_);
    pickLogo_->setText(hasLogo ? QStringLiteral("Changer") : QStringLiteral("Choisir dans la galerie"));
    pickLogo_->setAccessibleName(pickLogo_->text());
    removeLogo_->setVisible(hasLogo);

    clockFormatRow_->setVisible(showClock_);
    // An unknown pattern leaves 0. HH:mm:ss selects entry 1, while a stored H:mm shows entry 0 and
    // clockFormat_ still holds H:mm.
    int formatIndex = 0;
    for (qsizetype i = 0; i < clockFormats().size(); ++i) {
        if (clockFormats()[i].pattern == clockFormat_)
            formatIndex = int(i);
    }
    clockFormatBox_->setCurrentIndex(formatIndex);

    tickerChoices_->setVisible(tickerEnabled_);
    const qsizetype selected = tickerValues_.indexOf(tickerSelectedUrl_);
    // The first call checks the starting choice, and the exclusive group unchecks the others.
    // After a click the button is already checked and nothing happens.
    if (selected >= 0 && !tickerButtons_[selected]->isChecked())
        tickerButtons_[selected]->setChecked(true);
    customTickerRow_->setVisible(tickerIsCustom());

    // An active ticker needs an address. With the ticker on and only spaces in the custom field,
    // saving is blocked; with the ticker off, an empty field does not matter.
    save_->setEnabled(!(tickerEnabled_ && effectiveTickerUrl().isEmpty()));
}

// The overlay is taken by value, so the coroutine has its own copy across the wait. Both ways out
// pass through the sheet: saved fills result and finishes it, cancelled rejects it.
QCoro::Task<std::optional<ProgramOverlay>> showOverlaySettingsSheet(QWidget* context, ProgramOverlay overlay)
{
    auto* sheet = new BottomSheet(context);
    sheet->setDragHandleVisible(true);
    sheet->setMaximumHeightFraction(1.0);
    auto* form = new OverlaySettingsSheet(overlay, sheet->content());
    sheet->contentLayout()->addWidget(form);
    // Settings changed in the sheet are the programme's unsaved work until
    // "Valider".
    sheet->setUnsavedInput([form, opened = form->result()] {
        // The comparison starts from the form's own first result, because result() trims the
        // address and turns an empty one into none, which could differ from the given overlay
        // before any edit. isModified() adds an address typed and then left for a preset, which
        // the result no longer shows.
        return form->result() != opened || form->customTickerField()->isModified();
    });
    // Shared by the coroutine and the slot, so the value exists as long as either of them needs
    // it.
    auto result = std::make_shared<std::optional<ProgramOverlay>>();
    QObject::connect(form, &OverlaySettingsSheet::saved, sheet, [sheet, result](const ProgramOverlay& saved) {
        *result = saved;
        // The sheet itself carries no value, only the fact that it was accepted. The overlay is
        // put in result beforehand, so it is there when the wait below ends.
        sheet->finishWith({});
    });
    QObject::connect(form, &OverlaySettingsSheet::cancelled, sheet, &QDialog::reject);
    const std::optional<QVariant> closed = co_await sheet->awaitResult();
    // Deleted later and not at once, because the coroutine can be resumed from within a signal of
    // the sheet that is still being handled.
    sheet->deleteLater();
    if (!closed)
        co_return std::nullopt;
    co_return *result;
}
