/*
 * Builds the form for choosing a news feed and turns the choice into a playlist item. The choice
 * lives in selectedUrl_, which holds a preset's address or the kCustom marker; a radio button that
 * turns on writes it, and refresh() brings the buttons and the custom section back in line with
 * it. canSave() and save() read the choice through effectiveUrl() and effectiveLabel(), which
 * switch between the preset and the two text fields.
 */
#include "editors/rss_item_dialog.h"

#include "models/rss_presets.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

const QString RssItemDialog::kCustom = QStringLiteral("__custom__");

namespace {

// The first preset whose address is `url`; none when no preset has it.
std::optional<RssPreset> presetOf(const std::optional<QString>& url)
{
    // An item without an address matches no preset, so the constructor opens it on the custom
    // choice.
    if (!url)
        return std::nullopt;
    for (const RssPreset& preset : rssPresets()) {
        if (preset.url == *url)
            return preset;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<PlaylistItem>> RssItemDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new RssItemDialog(std::move(initial), dialogParent(context)));
}

// `initial` is passed to the base without std::move, because the title and the fields below still
// read it.
RssItemDialog::RssItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier les actualités")
                                         : QStringLiteral("Ajouter des actualités"),
                        .contentWidth = 400})
{
    const PlaylistItem::Fields f = initial ? initial->fields() : PlaylistItem::Fields{};
    const std::optional<RssPreset> matched = initial ? presetOf(f.feedUrl) : std::nullopt;
    // A new item, or one whose address is no longer among the presets, starts on the custom row.
    selectedUrl_ = matched ? matched->url : kCustom;

    QWidget* owner = content();
    auto* heading = new QLabel(QStringLiteral("Source du flux"), owner);
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(13);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    form()->addWidget(heading);

    group_ = new QButtonGroup(this);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(2);
    // rows_ and rowValues_ grow together, so one index means the same choice in both; refresh()
    // relies on that.
    auto addChoice = [&](const QString& label, const QString& value) {
        auto* row = new QRadioButton(label, owner);
        row->setAccessibleName(label);
        group_->addButton(row);
        rows->addWidget(row);
        rows_.append(row);
        rowValues_.append(value);
        // Follows the state change, whatever made it (pointer, keyboard,
        // accessible action).
        connect(row, &QRadioButton::toggled, this, [this, value](bool on) {
            // Choosing another row also toggles the old one off, which is ignored. The equality
            // test stops the setChecked() in refresh() from calling changed() again.
            if (!on || selectedUrl_ == value)
                return;
            selectedUrl_ = value;
            changed();
        });
    };
    for (const RssPreset& preset : rssPresets())
        addChoice(preset.label, preset.url);
    addChoice(QStringLiteral("Lien personnalisé"), kCustom);
    form()->addLayout(rows);

    customSection_ = beginSection();
    // When a preset matched, both fields stay empty, so switching to the custom choice does not
    // show the preset's label and address as if typed by hand.
    customLabel_ = addTextRow(QStringLiteral("Nom de la source (optionnel)"), QStringLiteral("Ex. Actualités locales"),
                              matched ? QString() : f.feedLabel.value_or(QString()));
    customUrl_ = addTextRow(QStringLiteral("Adresse du flux RSS"), QStringLiteral("https://exemple.fr/rss.xml"),
                            matched ? QString() : f.feedUrl.value_or(QString()));
    customUrl_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    endSection();

    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = kDefaultDuration});
    addNote(QStringLiteral("L'écran récupère lui-même les derniers articles, régulièrement — pas besoin de renvoyer le "
                           "programme pour les garder à jour."));
    form()->addStretch(1);
    // By now the rows, the section and the fields that refresh() and canSave() read all exist.
    changed();
}

QString RssItemDialog::effectiveUrl() const
{
    return isCustom() ? customUrl_->text().trimmed() : selectedUrl_;
}

QString RssItemDialog::effectiveLabel() const
{
    if (isCustom()) {
        const QString label = customLabel_->text().trimmed();
        return label.isEmpty() ? QStringLiteral("Actualités") : label;
    }
    const std::optional<RssPreset> preset = presetOf(selectedUrl_);
    return preset ? preset->label : QString();
}

bool RssItemDialog::canSave() const
{
    return !effectiveUrl().isEmpty();
}

void RssItemDialog::refresh()
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        // Checking one row unchecks the previous one, since a button group is exclusive by
        // default.
        if (rowValues_.at(i) == selectedUrl_ && !rows_.at(i)->isChecked())
            rows_.at(i)->setChecked(true);
    }
    customSection_->setVisible(isCustom());
}

void RssItemDialog::save()
{
    finishWith(PlaylistItem::rss(
        {.id = initialId(), .durationSec = durationSec(), .feedUrl = effectiveUrl(), .feedLabel = effectiveLabel()}));
}
