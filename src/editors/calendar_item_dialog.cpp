/*
 * Builds the form for adding or editing a calendar item and turns its fields into a PlaylistItem.
 * The constructor fills the rows from the given item, or from defaults when there is none, and
 * ends with changed() once the widgets exist. canSave() demands an agenda id, refresh() pushes the
 * stored theme back into the picker, and save() reads the fields and hands the finished item to
 * finishWith().
 */
#include "editors/calendar_item_dialog.h"

#include "editors/help_box.h"
#include "editors/bound_theme_picker.h"
#include "widgets/module_theme_picker.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QCoro::Task<std::optional<PlaylistItem>> CalendarItemDialog::show(QWidget* context,
                                                                  std::optional<PlaylistItem> initial)
{
    return run(new CalendarItemDialog(std::move(initial), dialogParent(context)));
}

// The item is passed to the base without a move because the title and the body still read it
// afterwards.
CalendarItemDialog::CalendarItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier le calendrier")
                                         : QStringLiteral("Ajouter un calendrier"),
                        .contentWidth = 420})
{
    // With no initial item the fields are default ones, so the value_or() fallbacks below decide
    // what the form shows, for example 5 events.
    const PlaylistItem::Fields f = initial ? initial->fields() : PlaylistItem::Fields{};
    theme_ = ModuleThemePicker::normalize(f.theme);

    calendarId_ = addTextRow(QStringLiteral("ID de l'agenda"), QStringLiteral("exemple@gmail.com"),
                             f.calendarId.value_or(QString()));
    form()->addWidget(makeHelpBox(
        QStringLiteral("Où le trouver : dans Google Agenda (sur ordinateur), Paramètres → cet agenda → \"Intégrer "
                       "l'agenda\" → \"ID de l'agenda\". Pensez aussi à autoriser \"Rendre disponible publiquement\" "
                       "dans \"Autorisations d'accès\" pour cet agenda, sinon l'écran ne pourra pas le lire."),
        content()));
    label_ = addTextRow(QStringLiteral("Nom affiché (facultatif)"), QStringLiteral("ex. Agenda du restaurant"),
                        f.calendarLabel.value_or(QString()));
    maxEvents_ = addTextRow(QStringLiteral("Nombre d'événements affichés"), QString(),
                            QString::number(f.maxEvents.value_or(kDefaultMaxEvents)));
    maxEvents_->setInputMethodHints(Qt::ImhDigitsOnly);
    addDurationRow({.label = QStringLiteral("Durée à l'écran (secondes)"), .fallback = kDefaultDuration});
    // The picker works on theme_ through its address, so theme_ has to be normalised before this
    // line and live as long as the picker.
    themePicker_ = makeBoundThemePicker(&theme_, [this] { changed(); }, std::nullopt, content());
    form()->addWidget(themePicker_);
    addNote(QStringLiteral("Affiche les prochains événements de l'agenda, mis à jour automatiquement par l'écran — pas "
                           "besoin de renvoyer le programme pour les garder à jour."));
    form()->addStretch(1);
    changed();
    calendarId_->setFocus();
}

bool CalendarItemDialog::canSave() const
{
    // An id of spaces only counts as missing; its form is not checked here.
    return !calendarId_->text().trimmed().isEmpty();
}

void CalendarItemDialog::refresh()
{
    themePicker_->setValue(theme_);
}

void CalendarItemDialog::save()
{
    // A blank label is stored as no label at all, and the form shows that as an empty field when
    // the item is reopened.
    const QString label = label_->text().trimmed();
    finishWith(PlaylistItem::calendar(
        {.id = initialId(),
         .durationSec = durationSec(),
         .calendarId = calendarId_->text().trimmed(),
         .calendarLabel = label.isEmpty() ? std::nullopt : std::optional<QString>(label),
         .maxEvents = readDuration(maxEvents_->text(), kDefaultMaxEvents, DurationRule::Ordinary),
         .theme = theme_}));
}
