/*
 * Edits a web page item in one of two modes, timed or touch, held in interactive_. The switch goes
 * through setInteractive(), which may also adapt the duration, and refresh() then rewrites the
 * duration's label and help for the mode. The typed address is never altered in its field: a note
 * shows the completed form, and save() stores that form.
 */
#include "editors/html_item_dialog.h"

#include "ui/switch_row.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kDurationLabel = QStringLiteral("Durée (secondes)");
const QString kTouchDurationLabel = QStringLiteral("Recharger après (secondes sans contact)");
const QString kHelp = QStringLiteral("Affichée plein écran sur l'écran ; le tactile fonctionne normalement (défilement, "
                                     "boutons, liens) si l'écran en est équipé, mais l'item change quand même au bout "
                                     "de la durée ci-dessus.");
const QString kTouchHelp = QStringLiteral("Tant que quelqu'un touche l'écran, la page reste affichée. Sans aucun "
                                          "contact pendant la durée ci-dessus (300s = 5 min conseillé), la page est "
                                          "rechargée avant de passer à l'item suivant, pour repartir propre pour la "
                                          "personne suivante.");

} // namespace

QCoro::Task<std::optional<PlaylistItem>> HtmlItemDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new HtmlItemDialog(std::move(initial), dialogParent(context)));
}

std::optional<QString> HtmlItemDialog::normalizedUrl(const QString& typed)
{
    const QString address = typed.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")))
        return address;
    return QStringLiteral("https://") + address;
}

HtmlItemDialog::HtmlItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier la page web")
                                         : QStringLiteral("Ajouter une page web")})
{
    interactive_ = initial && initial->htmlInteractive().value_or(false);

    url_ = addTextRow(QStringLiteral("Adresse du site (URL)"), QStringLiteral("www.exemple.fr"),
                      initial ? initial->url().value_or(QString()) : QString());
    url_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    openedAs_ = makeNote(QString(), content());
    form()->addWidget(openedAs_);

    // 16 above the switch, 8 between the switch, the duration and its help.
    form()->addSpacing(4);
    auto* touchRows = new QVBoxLayout;
    touchRows->setSpacing(8);
    form()->addLayout(touchRows);
    // addDurationRow() adds to the current form, so the form is pointed at the tighter nested
    // layout for the switch and the duration, then set back before the final stretch.
    QVBoxLayout* rows = form();
    setForm(touchRows);
    touch_ = new SwitchRow(QStringLiteral("Écran tactile — navigation libre"),
                           QStringLiteral("Le visiteur peut parcourir le site sans être coupé ; on ne passe à l'item "
                                          "suivant qu'après une période sans contact avec l'écran."),
                           content());
    touch_->setContentPadding(0);
    // Set before the signal is connected, so opening a touch item does not run setInteractive()
    // and change its stored duration.
    touch_->setChecked(interactive_);
    form()->addWidget(touch_);
    // refresh() sets the switch too, which emits toggled again. The comparison ends that round
    // trip, because interactive_ already holds the new value by then.
    connect(touch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != interactive_)
            setInteractive(on);
    });

    addDurationRow({.label = kDurationLabel, .fallback = kDefaultDuration, .help = kHelp, .helpGap = 8});
    setForm(rows);
    // The duration's label is recognised by its buddy, the duration field; refresh() needs it to
    // change the wording with the mode.
    for (QLabel* label : content()->findChildren<QLabel*>()) {
        if (label->buddy() == durationField())
            durationLabel_ = label;
    }
    form()->addStretch(1);
    changed();
    url_->setFocus();
}

void HtmlItemDialog::setInteractive(bool value)
{
    interactive_ = value;
    // Only the untouched default is replaced: "15" becomes "300", while "20" stays. Turning the
    // mode off again leaves the 300 in place.
    if (value && durationField() && durationField()->text().trimmed() == QLatin1String("15"))
        durationField()->setText(QString::number(kTouchDuration));
    changed();
}

bool HtmlItemDialog::canSave() const
{
    return normalizedUrl(url_->text()).has_value();
}

void HtmlItemDialog::refresh()
{
    const std::optional<QString> normalized = normalizedUrl(url_->text());
    const bool differs = normalized && *normalized != url_->text().trimmed();
    const QString note = differs ? QStringLiteral("Sera ouvert comme : ") + *normalized : QString();
    openedAs_->setText(note);
    openedAs_->setAccessibleName(note);
    openedAs_->setVisible(differs);
    touch_->setChecked(interactive_);
    const QString label = interactive_ ? kTouchDurationLabel : kDurationLabel;
    if (durationLabel_)
        durationLabel_->setText(label);
    // The accessible name follows the visible label, so a screen reader announces the meaning the
    // duration has in the current mode.
    if (durationField())
        durationField()->setAccessibleName(label);
    if (durationHelp()) {
        durationHelp()->setText(interactive_ ? kTouchHelp : kHelp);
        durationHelp()->setAccessibleName(durationHelp()->text());
    }
}

void HtmlItemDialog::save()
{
    finishWith(PlaylistItem::html({.id = initialId(),
                                   .durationSec = durationSec(),
                                   .url = normalizedUrl(url_->text()),
                                   .htmlInteractive = interactive_}));
}
