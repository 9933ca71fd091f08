/*
 * Edits a waiting-queue item: its queues with their ticket letters, its desks with their arrows,
 * and the display settings around them. The constructor loads the stored configuration into
 * members and builds the form. Rows and sub-dialogs change those members and then call changed(),
 * while refresh() brings the widgets in line with them. The sub-dialogs are awaited, so each
 * method checks after its wait that the editor still exists and is open before it touches a list.
 * save() writes the members over a copy of the configuration loaded at the start.
 */
#include "editors/queue_dialog.h"

#include "editors/name_dialog.h"
#include "editors/service_settings.h"
#include "models/module_items.h"
#include "ui/choice_chip.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/theme.h"
#include "utils/dispose_later.h"
#include "utils/json_members.h"
#include "widgets/arrow_badge.h"
#include "widgets/arrow_picker_dialog.h"
#include "widgets/light_dark_picker.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using Json = nlohmann::ordered_json;

namespace {

// The letters a queue can be given, in the order offered. Once all eight are used, freeLetters()
// is empty and no queue can be added.
const QStringList kLetters{"A", "B", "C", "D", "E", "F", "G", "H"};

// Lists the widgets in layout order. A spacer or a nested layout would give a null pointer here,
// so the two lists must hold widgets only.
QList<QWidget*> widgetsOf(const QVBoxLayout* list)
{
    QList<QWidget*> widgets;
    for (int i = 0; i < list->count(); ++i)
        widgets << list->itemAt(i)->widget();
    return widgets;
}

// The round badge of a queue's letter.
QLabel* letterBadge(const QString& letter, QWidget* parent)
{
    auto* badge = new QLabel(letter, parent);
    badge->setTextFormat(Qt::PlainText);
    badge->setAlignment(Qt::AlignCenter);
    // The radius of 16 px in the style below is half of this side, which turns the square into a
    // circle. Change the two together.
    badge->setFixedSize(32, 32);
    const ColorScheme& scheme = Theme::scheme();
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 16px; font-weight: bold;")
                             .arg(scheme.primaryContainer.name(), scheme.onPrimaryContainer.name()));
    return badge;
}

// The sub-dialog of a queue: its ticket letter among the free ones and its
// optional name.
class QueueEntryDialog : public MessageDialog {
public:
    // `selected` must be one of `letters`: otherwise no chip shows as selected although letter()
    // returns it.
    QueueEntryDialog(QWidget* parent, const QString& title, const QStringList& letters, const QString& selected,
                     const QString& name)
        : MessageDialog(parent, title), letter_(selected)
    {
        auto* lettersLabel = new QLabel(QStringLiteral("Lettre des tickets"), this);
        lettersLabel->setTextFormat(Qt::PlainText);
        lettersLabel->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
        contentLayout()->addWidget(lettersLabel);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        for (const QString& letter : letters) {
            auto* chip = new ChoiceChip(letter, QString(), this);
            chip->setAccessibleName(letter);
            // The letter is captured by value, since the loop variable is gone when the click
            // comes.
            connect(chip, &QAbstractButton::clicked, this, [this, letter] {
                letter_ = letter;
                showSelection();
            });
            chips_.append(chip);
            row->addWidget(chip);
        }
        row->addStretch(1);
        contentLayout()->addLayout(row);
        auto* caption = new QLabel(QStringLiteral("Nom de la file (facultatif)"), this);
        caption->setTextFormat(Qt::PlainText);
        field_ = new QLineEdit(name, this);
        field_->setPlaceholderText(QStringLiteral("Ex. Consultations"));
        field_->setAccessibleName(caption->text());
        // QLineEdit cuts its text down to a new maximum length. Raising the limit to the length of
        // the given name keeps a longer stored name whole.
        field_->setMaxLength(qMax(QueueDialog::kQueueNameLength, int(name.size())));
        caption->setBuddy(field_);
        contentLayout()->addWidget(caption);
        contentLayout()->addWidget(field_);
        addButton(QStringLiteral("Annuler"), QDialog::Rejected);
        addButton(QStringLiteral("OK"), QDialog::Accepted, true);
        connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
        showSelection();
    }

    const QString& letter() const { return letter_; }
    QString name() const { return field_->text().trimmed(); }

private:
    // Every chip is compared with letter_, so choosing one also deselects the one chosen before.
    void showSelection()
    {
        for (ChoiceChip* chip : std::as_const(chips_))
            chip->setSelected(chip->text() == letter_);
    }

    QString letter_;
    QList<ChoiceChip*> chips_;
    QLineEdit* field_;
};

}  // namespace

// The durations offered for a call, in seconds. The constructor checks a stored value against this
// list, and refresh() uses the position in it as the index in the box, so the box must be filled
// in the same order.
const QList<int>& QueueDialog::callDurations()
{
    static const QList<int> durations{10, 15, 20, 30, 45, 60};
    return durations;
}

QCoro::Task<std::optional<PlaylistItem>> QueueDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new QueueDialog(std::move(initial), dialogParent(context)));
}

QueueDialog::QueueDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier la file d'attente")
                                         : QStringLiteral("File d'attente"),
                        .submitText = QStringLiteral("Enregistrer"),
                        .contentWidth = 460})
{
    // The configuration is kept whole: save() starts from it, so members that this editor does not
    // handle survive an edit.
    cfg_ = initial ? initial->serviceConfig() : Json::object();
    if (initial) {
        queues_ = ServiceSettings::objects(cfg_, "queues");
        desks_ = ServiceSettings::objects(cfg_, "desks");
    } else {
        // A new item starts with one queue and two desks, so it can be saved at once.
        queues_ = {Json{{"letter", "A"}, {"name", "Accueil"}}};
        desks_ = {Json{{"name", "Guichet 1"}}, Json{{"name", "Guichet 2"}}};
    }
    theme_ = ServiceSettings::theme(cfg_);
    sound_ = ServiceSettings::flag(cfg_, "sound", true);
    band_ = ServiceSettings::flag(cfg_, "band", true);
    const std::optional<qint64> call = jsonNumberMember(cfg_, "callSeconds");
    // The range is tested before the conversion to int, so that a huge stored number cannot wrap
    // round to a listed one. A stored 20 is kept; 25 is in range but not offered, so it gives the
    // default, as do 0, 90 and a missing value.
    callSeconds_ = call && *call > 0 && *call <= 60 && callDurations().contains(int(*call)) ? int(*call)
                                                                                         : kDefaultCallSeconds;

    addNote(QStringLiteral(
        "L’écran de la salle d’attente affiche le numéro appelé en très grand (« ding » et clignotement), le "
        "guichet et sa flèche, les appels précédents et les numéros qui attendent ; avec plusieurs guichets, une "
        "case par guichet. Tickets pris à la borne (élément « Borne à tickets ») ou rouleau de tickets. Les "
        "guichets appellent depuis l’appli : bouton « Guichet » de l’accueil. Remise à zéro chaque matin."));
    title_ = addTextRow(QStringLiteral("Titre (facultatif)"), QStringLiteral("Numéro appelé"), ServiceSettings::text(cfg_, "title"));
    themePicker_ = new LightDarkPicker(theme_, [this](const QString& value) {
        theme_ = value;
        changed();
    }, content());
    form()->addWidget(themePicker_);
    // The switches get the addresses of sound_ and band_, which is why both are loaded before the
    // form is built.
    addSwitch(QStringLiteral("« Ding » à chaque appel"), QStringLiteral("Le numéro appelé clignote aussi."), &sound_);

    auto* callLabel = new QLabel(QStringLiteral("Durée de l’écran d’appel"), content());
    callLabel->setTextFormat(Qt::PlainText);
    callBox_ = new QComboBox(content());
    callBox_->setAccessibleName(callLabel->text());
    for (const int seconds : callDurations()) {
        QString text = QString::number(seconds) + QStringLiteral(" secondes");
        if (seconds == kDefaultCallSeconds)
            text += QStringLiteral(" (conseillé)");
        // The seconds are stored as the entry's data, so the handler below does not have to parse
        // the text.
        callBox_->addItem(text, seconds);
    }
    callLabel->setBuddy(callBox_);
    form()->addWidget(callLabel);
    form()->addWidget(callBox_);
    QLabel* callNote = addNote(QStringLiteral(
        "Avec d’autres éléments dans le programme : chaque appel passe devant tout pendant ce temps."));
    // The note is held to two lines and 2 px: with a line spacing of 17 px, that makes 36 px. The
    // box below carries the full text as its accessible description.
    callNote->setMaximumHeight(callNote->fontMetrics().lineSpacing() * 2 + 2);
    callBox_->setAccessibleDescription(callNote->text());
    connect(callBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means no selection. Its data would convert to 0 and be stored as the duration.
        if (index < 0)
            return;
        callSeconds_ = callBox_->itemData(index).toInt();
        changed();
    });

    addSwitch(QStringLiteral("Bandeau des numéros en bas"),
              QStringLiteral("Pendant les autres éléments : derniers appelés et prochains numéros (jamais de nom), "
                             "à la place du bandeau d’actualités."),
              &band_);

    // Both headings start empty; refresh() writes them with the current counts.
    queuesHeading_ = addCaption(QString());
    queueList_ = new QVBoxLayout;
    queueList_->setSpacing(0);
    form()->addLayout(queueList_);
    addQueue_ = new MaterialButton(QStringLiteral("Ajouter une file"), MaterialButton::Kind::Text, content());
    addQueue_->setIconName(QStringLiteral("add"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(addQueue_, &QAbstractButton::clicked, this, [this] { editQueue(std::nullopt); });
    form()->addWidget(addQueue_, 0, Qt::AlignLeft);

    desksHeading_ = addCaption(QString());
    deskList_ = new QVBoxLayout;
    deskList_->setSpacing(0);
    form()->addLayout(deskList_);
    addDesk_ = new MaterialButton(QStringLiteral("Ajouter un guichet"), MaterialButton::Kind::Text, content());
    addDesk_->setIconName(QStringLiteral("add"));
    connect(addDesk_, &QAbstractButton::clicked, this, [this] { editDesk(std::nullopt); });
    form()->addWidget(addDesk_, 0, Qt::AlignLeft);

    addDurationRow({.label = QStringLiteral("Durée d'affichage (secondes)"),
                    .fallback = kDefaultDuration,
                    .help = QStringLiteral("Seul élément du programme : l’écran reste sur la file.")});
    // This must stay last, since refresh() uses the picker, the box, the headings, the lists and
    // the buttons made above.
    changed();
}

qint64 QueueDialog::durationSeconds() const
{
    const qint64 seconds = durationSec();
    return ServiceSettings::atLeastOr(seconds, kMinDuration, kDefaultDuration);
}

QList<QWidget*> QueueDialog::queueRows() const
{
    return widgetsOf(queueList_);
}

QList<QWidget*> QueueDialog::deskRows() const
{
    return widgetsOf(deskList_);
}

bool QueueDialog::canSave() const
{
    // removeFrom() keeps the last entry of a list, so an empty one can only come from a stored
    // item.
    return !queues_.isEmpty() && !desks_.isEmpty();
}

void QueueDialog::refresh()
{
    themePicker_->setValue(theme_);
    {
        // Without the blocker, setting the index would run the handler of currentIndexChanged,
        // which calls changed() from within this refresh.
        const QSignalBlocker block(callBox_);
        callBox_->setCurrentIndex(int(callDurations().indexOf(callSeconds_)));
    }
    queuesHeading_->setText(QStringLiteral("Files (") + QString::number(queues_.size()) + QStringLiteral(")"));
    desksHeading_->setText(QStringLiteral("Guichets (") + QString::number(desks_.size()) + QStringLiteral(")"));
    addQueue_->setEnabled(queues_.size() < kMaxQueues);
    addDesk_->setEnabled(desks_.size() < kMaxDesks);
    // The rows are made again only when a list differs from what they show. A change to another
    // setting leaves them in place, along with the keyboard focus they may hold.
    if (!shown_ || shown_->first != queues_ || shown_->second != desks_)
        rebuildRows();
}

// Replaces the rows of both lists. Each row captures its index when made, so after a removal the
// later ones would act on the wrong entry: with entry 0 of three gone, the old entry 2 is now
// entry 1.
void QueueDialog::rebuildRows()
{
    shown_ = qMakePair(queues_, desks_);
    for (QVBoxLayout* list : {queueList_, deskList_}) {
        // takeAt() hands over the layout item but not its widget, so each is disposed of
        // separately.
        while (QLayoutItem* item = list->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                // The click being handled may come from a button inside this very row. Deleting
                // the row at once would destroy the sender during its own signal.
                widget->deleteLater();
            }
            delete item;
        }
    }
    for (int i = 0; i < queues_.size(); ++i) {
        const QString letter = ServiceSettings::text(queues_.at(i), "letter");
        const QString name = ServiceSettings::text(queues_.at(i), "name");
        // A queue without a name is shown by its letter, for example "File B".
        auto* row = new ListRow(QString(), name.isEmpty() ? QStringLiteral("File ") + letter : name, QString(),
                                content());
        row->setLeadingWidget(letterBadge(letter, row));
        auto* remove = new IconButton(QStringLiteral("close"), QStringLiteral("Retirer"), row);
        // Disabled on the last remaining queue, in step with the check in removeFrom().
        remove->setEnabled(queues_.size() >= 2);
        row->setTrailingWidget(remove);
        connect(row, &QAbstractButton::clicked, this, [this, i] { editQueue(i); });
        connect(remove, &QAbstractButton::clicked, this, [this, i] { removeFrom(queues_, i); });
        queueList_->addWidget(row);
    }
    for (int i = 0; i < desks_.size(); ++i) {
        const QString name = ServiceSettings::text(desks_.at(i), "name");
        const std::optional<QString> arrow = jsonTextMember(desks_.at(i), "arrow");
        auto* row = new ListRow(QString(), name, QString(), content());
        // The arrow button and the remove button share one holder, because the row is given a
        // single trailing widget.
        auto* trailing = new QWidget(row);
        auto* buttons = new QHBoxLayout(trailing);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(4);
        auto* direction = new QToolButton(trailing);
        direction->setAutoRaise(true);
        direction->setFixedSize(36, 36);
        direction->setAccessibleName(QStringLiteral("Direction : ") + arrowName(arrow));
        direction->setToolTip(direction->accessibleName());
        // A badge of 32 px at offset 2 sits centred in the 36 px button. It lets mouse events
        // through, so that a click on the arrow reaches the button below.
        auto* badge = new ArrowBadge(arrow, 32, direction);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->move(2, 2);
        auto* remove = new IconButton(QStringLiteral("close"), QStringLiteral("Retirer"), trailing);
        remove->setEnabled(desks_.size() >= 2);
        buttons->addWidget(direction);
        buttons->addWidget(remove);
        row->setTrailingWidget(trailing);
        connect(row, &QAbstractButton::clicked, this, [this, i] { editDesk(i); });
        connect(direction, &QAbstractButton::clicked, this, [this, i] { pickArrow(i); });
        connect(remove, &QAbstractButton::clicked, this, [this, i] { removeFrom(desks_, i); });
        deskList_->addWidget(row);
    }
    // The focus order can be set only now that both lists hold their new rows.
    orderFocus();
}

void QueueDialog::orderFocus()
{
    // Rows made now come last in the focus chain, after the duration field:
    // they are put back where they are shown, the queues before « Ajouter une
    // file », the desks before « Ajouter un guichet ».
    const auto inRows = [this](QWidget* w) {
        for (QWidget* row : queueRows() + deskRows()) {
            if (row == w || row->isAncestorOf(w))
                return true;
        }
        return false;
    };
    // Rows just dropped are hidden and wait for their deletion.
    const auto dropped = [](QWidget* w) { return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide); };
    // Walks back from the add button to the last control before the queue rows, where the new
    // order is attached. Coming round to the add button itself ends the search, so the loop stops
    // even when nothing else qualifies.
    QWidget* previous = addQueue_->previousInFocusChain();
    while (previous != addQueue_ && (previous->focusPolicy() == Qt::NoFocus || dropped(previous) || inRows(previous)))
        previous = previous->previousInFocusChain();
    // Links a widget behind `previous` and makes it the new end of the chain, hence the capture by
    // reference. A widget that takes no focus is passed over and leaves the end where it was.
    const auto chain = [&previous](QWidget* next) {
        if (next->focusPolicy() == Qt::NoFocus)
            return;
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    const auto chainRows = [&chain](const QList<QWidget*>& rows) {
        for (QWidget* row : rows) {
            // The row comes before the controls inside it, so Tab leads from a desk to its own
            // buttons and then to the next desk.
            chain(row);
            for (QWidget* inner : row->findChildren<QWidget*>())
                chain(inner);
        }
    };
    chainRows(queueRows());
    chain(addQueue_);
    chainRows(deskRows());
    chain(addDesk_);
}

void QueueDialog::removeFrom(QList<Json>& list, int index)
{
    // The last entry stays: a queue display needs a queue and a desk.
    if (list.size() < 2 || index < 0 || index >= list.size())
        return;
    // `list` is queues_ or desks_ itself, so assigning to it changes the editor's state. changed()
    // must follow, so that the remaining rows are rebuilt with their new indexes.
    QList<Json> shorter = list;
    shorter.removeAt(index);
    list = shorter;
    changed();
}

// Gives the letters that no other queue uses, in the order of kLetters. The queue at `index` is
// left out of the count, so its own letter stays on offer: with A, B and C in use, index 1 gives
// B, D, E, F, G and H, while no index gives D to H.
QStringList QueueDialog::freeLetters(std::optional<int> index) const
{
    QStringList used;
    for (int i = 0; i < queues_.size(); ++i) {
        if (!index || i != *index)
            used << ServiceSettings::text(queues_.at(i), "letter");
    }
    QStringList free;
    for (const QString& letter : kLetters) {
        if (!used.contains(letter))
            free << letter;
    }
    return free;
}

// Edits the queue at `index`, or adds one when there is no index. An index outside the list does
// nothing.
QCoro::Task<void> QueueDialog::editQueue(std::optional<int> index)
{
    if (index && (*index < 0 || *index >= queues_.size()))
        co_return;
    const QStringList free = freeLetters(index);
    if (free.isEmpty())
        co_return;
    const QString current = index ? ServiceSettings::text(queues_.at(*index), "letter") : QString();
    // An edited queue keeps its letter if that is still on offer. A stored letter outside A to H,
    // or one that another queue also has, is replaced by the first free one. The test for an empty
    // list above is what makes first() valid.
    const QString selected = index && free.contains(current) ? current : free.first();
    // The sub-dialog is a child of this editor, so either may be gone after the wait. The
    // QPointers turn null when that happens.
    QPointer<QueueDialog> self(this);
    QPointer<QueueEntryDialog> dialog = new QueueEntryDialog(
        this, index ? QStringLiteral("Modifier la file") : QStringLiteral("Ajouter une file"), free, selected,
        index ? ServiceSettings::text(queues_.at(*index), "name") : QString());
    const int code = co_await awaitDialog(dialog);
    if (!dialog)
        co_return;
    // Letter and name are read before the dialog is given up for disposal.
    const Json entry{{"letter", dialog->letter().toStdString()}, {"name", dialog->name().toStdString()}};
    disposeLater(dialog);
    // `self` is tested first, because isOpen() is a call on this editor and needs it to exist.
    if (!self || !isOpen() || code != QDialog::Accepted)
        co_return;
    QList<Json> queues = queues_;
    // The index is checked again, since the list may have become shorter during the wait. If the
    // entry is gone, the list stays as it is and nothing is appended instead.
    if (index && *index < queues.size())
        queues[*index] = entry;
    else if (!index)
        queues.append(entry);
    queues_ = queues;
    changed();
}

QCoro::Task<void> QueueDialog::editDesk(std::optional<int> index)
{
    if (index && (*index < 0 || *index >= desks_.size()))
        co_return;
    // The suggestion for a new desk counts on from the list: with two desks it reads "Guichet 3".
    const QString text = index ? ServiceSettings::text(desks_.at(*index), "name")
                               : QStringLiteral("Guichet ") + QString::number(desks_.size() + 1);
    const QString title = index ? QStringLiteral("Nom du guichet") : QStringLiteral("Ajouter un guichet");
    // NameDialog belongs to the window and not to this editor, so it can still complete after the
    // editor is gone.
    QPointer<QueueDialog> self(this);
    const std::optional<QString> name = co_await NameDialog::ask(this, title, QString(),
                                                                 QStringLiteral("Ex. Guichet 2, Bureau 3"), text,
                                                                 kDeskNameLength);
    if (!name || !self || !isOpen())
        co_return;
    QList<Json> desks = desks_;
    if (!index) {
        desks.append(Json{{"name", name->toStdString()}});
    } else if (*index < desks.size()) {
        // Only the name is written, so the desk keeps its arrow.
        desks[*index]["name"] = name->toStdString();
    }
    desks_ = desks;
    changed();
}

QCoro::Task<void> QueueDialog::pickArrow(int index)
{
    if (index < 0 || index >= desks_.size())
        co_return;
    const std::optional<QString> arrow = jsonTextMember(desks_.at(index), "arrow");
    const QString title =
        QStringLiteral("Direction de « ") + ServiceSettings::text(desks_.at(index), "name") + QStringLiteral(" »");
    QPointer<QueueDialog> self(this);
    // The answer has two levels: no pick means that the picker gave no decision and nothing
    // changes, while a pick without an arrow means that the desk is to have none.
    const std::optional<ArrowPick> pick = co_await showArrowPicker(this, arrow, title);
    if (!pick || !self || !isOpen() || index >= desks_.size())
        co_return;
    QList<Json> desks = desks_;
    // A desk without a direction is stored without the member "arrow", so the member is erased and
    // not set to an empty text.
    if (pick->arrow)
        desks[index]["arrow"] = pick->arrow->toStdString();
    else
        desks[index].erase("arrow");
    desks_ = desks;
    changed();
}

void QueueDialog::save()
{
    // The lists and settings replace their members in a copy of the loaded configuration, and
    // everything else in it is passed on unchanged.
    Json settings = cfg_;
    settings["queues"] = ServiceSettings::array(queues_);
    settings["desks"] = ServiceSettings::array(desks_);
    settings["theme"] = theme_.toStdString();
    settings["sound"] = sound_;
    settings["band"] = band_;
    settings["callSeconds"] = callSeconds_;
    // The title has no member of its own that follows the typing; it is read from its field only
    // here.
    ServiceSettings::setOptionalText(settings, "title", title_->text());
    finishWith(serviceModuleItem(settings, durationSeconds(), initial(), QStringLiteral("queue")));
}
