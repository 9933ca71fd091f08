/*
 * Runs the editor of a birthdays item: a stored item is read into a list model and form members,
 * the list is edited, imported or exported, and a save builds a new item from them. The long steps
 * (reading, merging, building the item) work on copies in the background. The flags busy_,
 * merging_ and saving_ decide which actions may start, and refresh() shows them on the buttons and
 * the list. The dialog may close or be deleted during a wait, so its coroutines hold a QPointer to
 * it and check that before touching members again.
 */
#include "editors/birthdays_dialog.h"

#include "editors/birthday_import_dialog.h"
#include "editors/birthday_people_model.h"
#include "editors/birthday_people_view.h"
#include "editors/birthday_person_dialog.h"
#include "models/birthday_table.h"
#include "models/birthdays_settings.h"
#include "platform/background_work.h"
#include "platform/file_selector.h"
#include "platform/plugin_registry.h"
#include "services/birthday_list_io.h"
#include "services/birthday_photos.h"
#include "ui/busy_dialog.h"
#include "ui/card.h"
#include "ui/dialogs.h"
#include "ui/limited_text_edit.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "utils/exception_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using Json = nlohmann::ordered_json;

// A pixelSize of 0 or an invalid colour leaves the label's default in place. Plain text format
// keeps characters such as "<" from being taken as markup.
QLabel* plainLabel(const QString& text, QWidget* parent, int pixelSize = 0, const QColor& color = {})
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (pixelSize > 0) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    if (color.isValid())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

}  // namespace

QCoro::Task<std::optional<PlaylistItem>> BirthdaysDialog::show(QWidget* context, std::optional<PlaylistItem> initial,
                                                               bool round)
{
    // A new item has no list to read, so the dialog opens without the background step.
    if (!initial)
        co_return co_await run(new BirthdaysDialog(std::nullopt, round, dialogParent(context)));
    // Tens of thousands of people take a while to read and sort.
    QPointer<QWidget> guard(context);
    // The lambda takes a copy, because initial is needed again after the wait, when it is moved
    // into the dialog.
    auto reading = runInBackground([initial] { return readStored(initial); });
    Stored stored = co_await std::move(reading);
    // A null context is accepted. Only a context that was given and has been deleted during the
    // wait ends the call with no item.
    if (context && !guard)
        co_return std::nullopt;
    co_return co_await run(new BirthdaysDialog(std::move(initial), round, dialogParent(context), std::move(stored)));
}

// Static and free of widgets, so show() can run it on a worker, while the public constructor runs
// it on the calling thread.
BirthdaysDialog::Stored BirthdaysDialog::readStored(const std::optional<PlaylistItem>& initial)
{
    Stored stored;
    stored.cfg = initial ? initial->moduleConfig() : Json::object();
    // Must come before "people" is nulled below, since it reads the same map. Nulling the value
    // instead of erasing the key keeps the key's place in the ordered map.
    stored.settings = BirthdaysSettings::read(
        stored.cfg, initial ? BirthdayPhotos::usable(BirthdaysSettings::storedFiles(*initial)) : QHash<QString, QString>());
    // The people are held once, as records: a save writes the list anew, in
    // the place the stored map gave it.
    if (stored.cfg.is_object() && stored.cfg.contains("people"))
        stored.cfg["people"] = nullptr;
    return stored;
}

BirthdaysDialog::BirthdaysDialog(std::optional<PlaylistItem> initial, bool round, QWidget* parent)
    : BirthdaysDialog(initial, round, parent, readStored(initial))
{
}

// The stored values go into the members before the rows are built, because addChips, addSwitch and
// addColorRow are given the addresses of those members. The title depends on both arguments: a new
// round item gives "Ajouter : Anniversaires (rond)", an existing ordinary one just
// "Anniversaires".
BirthdaysDialog::BirthdaysDialog(std::optional<PlaylistItem> initial, bool round, QWidget* parent, Stored read)
    : ItemEditorDialog(parent, initial,
                       {.title = (initial ? QString() : QStringLiteral("Ajouter : "))
                            + (round ? QStringLiteral("Anniversaires (rond)") : QStringLiteral("Anniversaires")),
                        .submitText = QStringLiteral("Enregistrer"),
                        .contentWidth = kContentWidth}),
      round_(round), model_(new BirthdayPeopleModel(this))
{
    const ColorScheme& s = Theme::scheme();
    // Const and shared, so the save's worker can read the map without a copy and keep it alive
    // even if the dialog is deleted first.
    cfg_ = std::make_shared<const Json>(std::move(read.cfg));
    const BirthdaysSettings& stored = read.settings;
    model_->setPeople(stored.people);
    weekend_ = stored.weekend;
    nameStyle_ = stored.nameStyle;
    yearStyle_ = stored.yearStyle;
    bg_ = stored.background;

    QWidget* owner = content();
    form()->addWidget(plainLabel(
        QStringLiteral("Le jour J, l'écran affiche le prénom, le service et votre petit mot. Les autres jours, "
                       "l'élément est simplement sauté. L’année de naissance est facultative et ne s’affiche que si "
                       "vous le choisissez ; avec l’accord des personnes concernées."),
        owner, 12, s.onSurfaceVariant));

    // The card of the file round trip.
    auto* card = new Card(owner);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 12, 16, 8);
    cardLayout->setSpacing(6);
    auto* cardTitle = plainLabel(QStringLiteral("Beaucoup de personnes ?"), card);
    QFont bold = cardTitle->font();
    bold.setBold(true);
    cardTitle->setFont(bold);
    cardLayout->addWidget(cardTitle);
    cardLayout->addWidget(plainLabel(QStringLiteral("1. Enregistrez le fichier modèle (Prénom, Nom, Date, Service).\n"
                                                    "2. Remplissez-le dans Excel ou Google Sheets.\n"
                                                    "3. Importez-le : la liste se remplit, et reste modifiable ici."),
                                     card, 12));
    auto* cardButtons = new QHBoxLayout;
    export_ = new MaterialButton(QStringLiteral("Fichier modèle"), MaterialButton::Kind::Text, card);
    export_->setIconName(QStringLiteral("download"));
    // The returned task is dropped here and in the other click handlers. A QCoro coroutine goes on
    // without it, which is why those methods must guard against the dialog's deletion themselves.
    connect(export_, &QPushButton::clicked, this, [this] { exportList(); });
    import_ = new MaterialButton(QStringLiteral("Importer"), MaterialButton::Kind::Text, card);
    import_->setIconName(QStringLiteral("upload"));
    import_->setAccessibleName(import_->text());
    connect(import_, &QPushButton::clicked, this, [this] { importList(); });
    cardButtons->addWidget(export_);
    cardButtons->addWidget(import_);
    cardButtons->addStretch(1);
    cardLayout->addLayout(cardButtons);
    form()->addWidget(card);

    // Starts empty; refresh() writes the text from the size of the model.
    count_ = plainLabel(QString(), owner, 12, s.onSurfaceVariant);
    form()->addWidget(count_);
    empty_ = plainLabel(QStringLiteral("Aucune personne pour l’instant."), owner);
    QFont italic = empty_->font();
    italic.setItalic(true);
    empty_->setFont(italic);
    form()->addWidget(empty_);
    view_ = new BirthdayPeopleView(model_, owner);
    view_->setTabAnchor(import_);
    connect(view_, &BirthdayPeopleView::editRequested, this, [this](qsizetype position) { edit(position); });
    connect(view_, &BirthdayPeopleView::removeRequested, this, [this](qsizetype position) { remove(position); });
    form()->addWidget(view_);

    addPerson_ = new MaterialButton(QStringLiteral("Ajouter une personne"), MaterialButton::Kind::Text, owner);
    addPerson_->setIconName(QStringLiteral("person_add"));
    addPerson_->setAccessibleName(addPerson_->text());
    // Called without a position, edit() works on a new person.
    connect(addPerson_, &QPushButton::clicked, this, [this] { edit(); });
    form()->addWidget(addPerson_, 0, Qt::AlignLeft);

    addCaption(QStringLiteral("Nom affiché"));
    addChips({{QStringLiteral("Prénom"), QStringLiteral("first")},
              {QStringLiteral("Prénom + initiale"), QStringLiteral("initial")},
              {QStringLiteral("Prénom et nom"), QStringLiteral("full")}},
             &nameStyle_);

    auto* messageCaption = plainLabel(QStringLiteral("Petit mot"), owner);
    form()->addWidget(messageCaption);
    message_ = new LimitedTextEdit(stored.message, kMessageMaxLength, owner);
    message_->setAccessibleName(QStringLiteral("Petit mot"));
    message_->setTabChangesFocus(true);
    // Room for two lines of text plus 16 pixels: a line spacing of 17 gives a height of 50.
    message_->setFixedHeight(message_->fontMetrics().lineSpacing() * 2 + 16);
    connect(message_, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    form()->addWidget(message_);
    messageCounter_ = plainLabel(QString(), owner, 11, s.onSurfaceVariant);
    messageCounter_->setAlignment(Qt::AlignRight);
    form()->addWidget(messageCounter_);

    addCaption(QStringLiteral("Année de naissance à l’écran"));
    addChips({{QStringLiteral("Ne pas l’afficher"), QStringLiteral("none")},
              {QStringLiteral("L’âge (30 ans)"), QStringLiteral("age")},
              {QStringLiteral("L’année (1995)"), QStringLiteral("year")}},
             &yearStyle_);
    addNote(QStringLiteral("Seulement pour les personnes dont l’année est indiquée ; par défaut, jamais affichée."));

    addSwitch(QStringLiteral("Week-end : fêter le vendredi"),
              QStringLiteral("Les anniversaires du samedi et du dimanche s’affichent le vendredi, avec leur jour "
                             "(« samedi 8 »)."),
              &weekend_);
    addColorRow(QStringLiteral("Fond"), &bg_);
    addDurationRow({.label = QStringLiteral("Durée d'affichage (secondes)"),
                    .fallback = BirthdaysSettings::kDefaultDurationSec,
                    .rule = DurationRule::InfoModule});
    // Must stay last: refresh() uses the buttons, labels, list view and message field without null
    // checks, so they all have to exist by then.
    changed();
}

const QList<BirthdayEntry>& BirthdaysDialog::people() const
{
    return model_->people();
}

QPlainTextEdit* BirthdaysDialog::messageField() const
{
    return message_;
}

QList<ListRow*> BirthdaysDialog::personRows() const
{
    return view_->rows();
}

// An empty list cannot be saved. A running export (busy_) does not block saving, since it works on
// rows copied beforehand.
bool BirthdaysDialog::canSave() const
{
    return !model_->isEmpty() && !merging_ && !saving_;
}

void BirthdaysDialog::refresh()
{
    export_->setText(model_->isEmpty() ? QStringLiteral("Fichier modèle") : QStringLiteral("Exporter la liste"));
    export_->setAccessibleName(export_->text());
    // An export blocks only the two file buttons, whereas a merge or a save also locks the list
    // and the add button, because the people must not change under them.
    const bool locked = merging_ || saving_;
    export_->setEnabled(!busy_ && !locked);
    import_->setEnabled(!busy_ && !locked);
    addPerson_->setEnabled(!locked);
    view_->setEnabled(!locked);
    count_->setText(QStringLiteral("Personnes (") + QString::number(model_->size()) + u')');
    empty_->setVisible(model_->isEmpty());
    // size() counts UTF-16 units: "Bonne fête" shows 10/90, and an emoji outside the basic plane,
    // such as a cake, counts as 2.
    messageCounter_->setText(QStringLiteral("%1/%2").arg(message_->toPlainText().size()).arg(kMessageMaxLength));
}

void BirthdaysDialog::remove(qsizetype position)
{
    // The flags are tested here as well as on the widgets, because the method is public and can be
    // called without them. A position outside the list is ignored.
    if (merging_ || saving_ || position < 0 || position >= model_->size())
        return;
    model_->removeAt(position);
    changed();
}

QCoro::Task<void> BirthdaysDialog::edit(std::optional<qsizetype> position)
{
    if (merging_ || saving_ || (position && (*position < 0 || *position >= model_->size())))
        co_return;
    QPointer<BirthdaysDialog> self(this);
    // Copies the record, as people() refers into the model, which may change while the person
    // editor is open.
    const std::optional<BirthdayEntry> current = position ? std::optional(people()[*position]) : std::nullopt;
    auto editing = BirthdayPersonDialog::show(this, current);
    const std::optional<BirthdayEntry> result = co_await std::move(editing);
    // The flags are read again because a merge or a save may have begun during the wait; the typed
    // result is then dropped.
    if (!self || !self->isOpen() || !result || merging_ || saving_)
        co_return;
    model_->put(position, *result);
    changed();
}

QCoro::Task<void> BirthdaysDialog::importList()
{
    if (busy_)
        co_return;
    QPointer<BirthdaysDialog> self(this);
    auto importing = BirthdayImportDialog::show(this);
    const std::optional<QList<BirthdayEntry>> imported = co_await std::move(importing);
    // An empty import ends like a cancelled one, so "Remplacer" can never be offered with nothing
    // to put in the list's place.
    if (!self || !self->isOpen() || !imported || imported->isEmpty())
        co_return;

    bool replace = false;
    // Asked only when there are people to replace. With an empty list, replace stays false and the
    // import counts as an addition.
    if (!model_->isEmpty()) {
        // Starting at 1 keeps the answers apart from 0, which is QDialog::Rejected in Qt.
        enum Answer { Cancel = 1, Add = 2, Replace = 3 };
        auto* question = new MessageDialog(
            this, QString::number(imported->size()) + QStringLiteral(" personne(s) trouvée(s)"),
            QStringLiteral("Remplacer la liste actuelle (fichier mis à jour), ou ajouter ces personnes à la liste ?"));
        question->addButton(QStringLiteral("Annuler"), Cancel);
        question->addButton(QStringLiteral("Ajouter"), Add);
        question->addButton(QStringLiteral("Remplacer"), Replace, true);
        QPointer<MessageDialog> guard(question);
        const int answer = co_await awaitDialog(question);
        // The question was created with this dialog as parent and may be gone along with it, hence
        // the guard before deleting it.
        if (guard)
            guard->deleteLater();
        if (!self || !self->isOpen() || (answer != Add && answer != Replace))
            co_return;
        replace = answer == Replace;
    }
    // Checked anew, since an export or a save may have started while the import dialog or the
    // question was open.
    if (busy_ || merging_ || saving_)
        co_return;
    // A long list is merged and sorted off the window's thread; the list
    // takes no other change meanwhile.
    merging_ = true;
    changed();
    // The worker gets its own QList values. They are implicitly shared, so capturing them copies
    // no records.
    auto merging = runInBackground(
        [current = people(), imported = *imported, replace] { return mergeBirthdays(current, imported, replace); });
    BirthdayMerge merge = co_await std::move(merging);
    if (!self)
        co_return;
    merging_ = false;
    // Closed during the merge: the merged list is discarded and the model keeps its former people,
    // but the flag is still cleared.
    if (!self->isOpen()) {
        changed();
        co_return;
    }
    model_->setPeople(std::move(merge.people));
    changed();
    // A replacement reports the size of the whole new list, an addition the number the merge says
    // it added, which need not be the number imported.
    snack(replace ? QStringLiteral("Liste remplacée : ") + QString::number(model_->size()) + QStringLiteral(" personne(s).")
                  : QString::number(merge.added) + QStringLiteral(" personne(s) ajoutée(s)."));
}

QCoro::Task<void> BirthdaysDialog::exportList()
{
    if (busy_)
        co_return;
    QPointer<BirthdaysDialog> self(this);
    // Rows and emptiness are taken before the file selector opens. Later edits therefore do not
    // reach the file, and the closing message matches what was written.
    const QList<QStringList> rows = birthdayExportRows(people());
    const bool empty = model_->isEmpty();
    // Set before the first wait, so a second call returns at once.
    busy_ = true;
    refresh();
    // Declared outside the try block so that the handler can close the box if writing fails.
    BusyDialog* busyDialog = nullptr;
    try {
        QList<FileTypeGroup> groups;
        groups.append(FileTypeGroup{QStringLiteral("CSV"), QStringList{QStringLiteral("csv")}});
        auto choosing = PluginRegistry::instance().fileSelector().saveFile(
            QStringLiteral("anniversaires.csv"), std::move(groups), QStringLiteral("csv"),
            QStringLiteral("Enregistrer la liste des anniversaires"));
        const std::optional<QString> path = co_await std::move(choosing);
        if (!self)
            co_return;
        // No path means the selector was cancelled; control then falls through to the release of
        // busy_ at the end.
        if (path) {
            busyDialog = new BusyDialog(this, QStringLiteral("Enregistrement…"));
            busyDialog->open();
            co_await BirthdayListIo::writeFile(*path, rows);
            if (!self)
                co_return;
            busyDialog->finish();
            busyDialog->deleteLater();
            // Cleared so that an exception thrown after this point does not make the handler
            // finish the box a second time.
            busyDialog = nullptr;
            if (self->isOpen())
                snack(empty ? QStringLiteral("Modèle enregistré : ouvrez-le dans Excel ou Google Sheets, remplissez-le, "
                                             "puis « Importer ».")
                            : QStringLiteral("Liste enregistrée : complétez-la dans Excel ou Google Sheets, puis "
                                             "« Importer »."));
        }
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        if (!self)
            co_return;
        // The box exists only if the failure came after a path was chosen; an error from the
        // selector itself arrives here without one.
        if (busyDialog) {
            busyDialog->finish();
            busyDialog->deleteLater();
        }
        if (self->isOpen())
            snack(QStringLiteral("Enregistrement impossible : ") + text);
    }
    // Reached after success, cancellation and failure alike, so the file buttons come back in each
    // case while the dialog exists.
    busy_ = false;
    refresh();
}

void BirthdaysDialog::snack(const QString& text)
{
    SnackBar::show(this, text);
}

void BirthdaysDialog::save()
{
    // A second request while the item is being made is ignored, so one save cannot overlap
    // another.
    if (!saving_)
        saveInBackground();
}

QCoro::Task<void> BirthdaysDialog::saveInBackground()
{
    // The form is read into a plain record before the wait, so the worker touches no widget and
    // later typing does not alter the item being built.
    BirthdaysSettings settings;
    settings.people = people();
    settings.message = message_->toPlainText();
    settings.weekend = weekend_;
    settings.nameStyle = nameStyle_;
    settings.yearStyle = yearStyle_;
    settings.background = bg_;
    saving_ = true;
    changed();
    QPointer<BirthdaysDialog> self(this);
    // Everything the worker needs is captured by value, never through this, so it can finish even
    // if the dialog is deleted.
    auto building = runInBackground(
        [settings = std::move(settings), cfg = cfg_, duration = durationSec(), initial = initial(), round = round_] {
            return settings.toItem(*cfg, duration, initial, round);
        });
    PlaylistItem item = co_await std::move(building);
    if (!self)
        co_return;
    saving_ = false;
    // The finished item is dropped here, so that a cancelled editor does not deliver a result.
    if (!self->isOpen()) {  // cancelled meanwhile
        changed();
        co_return;
    }
    finishWith(std::move(item));
}
