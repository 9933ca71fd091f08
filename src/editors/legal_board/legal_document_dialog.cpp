/*
 * Edits the title, rubric, start and display period of one legal document and gives back a changed
 * copy. The constructor builds the lasting widgets once (size banner, title, rubric list, error
 * line), while refresh() rebuilds the part that depends on start_, duration_ and lastDay_. Clicks
 * there change those members, often through applyDuration(), and then refresh(), so the members
 * and not the chips hold the state; the title is read from its field in result(). show() waits for
 * the dialog through legalDialogResult(), and done() holds back an acceptance whose last day comes
 * before the start.
 */
#include "editors/legal_board/legal_document_dialog.h"

#include "editors/legal_board/legal_dialog_result.h"
#include "editors/legal_board/legal_editor_texts.h"
#include "models/legal_duration.h"
#include "ui/retire_widget.h"
#include "ui/choice_chip.h"
#include "ui/date_time_pickers.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/material_button.h"
#include "ui/text_label.h"
#include "utils/app_clock.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTime>
#include <QVBoxLayout>

namespace {

// Pads with a zero, so five minutes past eight reads "08:05" on the schedule chip and not "8:5".
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Drops the seconds, so 14:37:52 becomes 14:37:00. The starts that pickStart() builds are whole
// minutes too.
QDateTime nowToTheMinute()
{
    const QDateTime now = AppClock::now();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
}

// pickStart() offers the days between these two bounds; kLastDay also closes the range of
// pickLastDay().
const QDate kFirstStartDay(2020, 1, 1);
const QDate kLastDay(2100, 1, 1);

}  // namespace

// document_ is declared before the members that copy from it, so rubricId_, start_ and lastDay_
// read the document after it has been moved in. Moving them above document_ in the class would
// make them read an unbuilt object.
LegalDocumentDialog::LegalDocumentDialog(QWidget* parent, LegalDocument document, QList<LegalRubric> rubrics,
                                         PathOf pathOf, bool isNew)
    : MessageDialog(parent, isNew ? QStringLiteral("Nouveau document") : QStringLiteral("Modifier le document")),
      document_(std::move(document)),
      rubrics_(std::move(rubrics)),
      pathOf_(std::move(pathOf)),
      isNew_(isNew),
      rubricId_(document_.rubricId),
      start_(document_.publishedAt),
      now_(isNew),
      lastDay_(document_.lastDay)
{
    setObjectName(QStringLiteral("documentDialog"));
    setMaximumWidth(640);
    setMinimumWidth(600);  // the content area and the margins
    // A new document takes the duration code of its rubric, but lastDay_ is left as it came in:
    // the caller must already have worked it out from the same default, as addDocument() does. A
    // stored document carries no code, only a last day or none, so it opens as "until" or "none".
    if (isNew_) {
        const LegalRubric* rubric = chosenRubric();
        duration_ = rubric ? rubric->defaultDuration : QStringLiteral("2m");
    } else {
        duration_ = lastDay_ ? QStringLiteral("until") : QStringLiteral("none");
    }

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);

    auto* banner = new QLabel(QStringLiteral("✓ ") + legalSizeLabel(document_.sizeBytes) +
                                  QStringLiteral(" : pourra être envoyé par e-mail depuis la borne"),
                              content);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setTextFormat(Qt::PlainText);
    banner->setWordWrap(true);
    banner->setStyleSheet(
        QStringLiteral("QLabel { background: #DFF3E4; color: #17663A; border-radius: 8px; padding: 8px 10px; }"));
    column->addWidget(banner);

    auto* titleCaption = new QLabel(QStringLiteral("Titre affiché sur la borne"), content);
    titleCaption->setTextFormat(Qt::PlainText);
    column->addWidget(titleCaption);
    title_ = new QLineEdit(document_.title, content);
    title_->setObjectName(QStringLiteral("title"));
    title_->setAccessibleName(QStringLiteral("Titre affiché sur la borne"));
    titleCaption->setBuddy(title_);
    column->addWidget(title_);

    auto* rubricCaption = new QLabel(QStringLiteral("Rubrique"), content);
    rubricCaption->setTextFormat(Qt::PlainText);
    column->addWidget(rubricCaption);
    rubric_ = new QComboBox(content);
    rubric_->setObjectName(QStringLiteral("rubric"));
    rubric_->setAccessibleName(QStringLiteral("Rubrique"));
    rubricCaption->setBuddy(rubric_);
    for (const LegalRubric& r : std::as_const(rubrics_)) {
        const QString label = pathOf_ ? pathOf_(r) : r.name;
        // A long rubric path is cut at 460 pixels so that it cannot widen the list; the whole path
        // stays in the tooltip. The rubric's id travels as the item's data, which the handler
        // below reads back.
        rubric_->addItem(fontMetrics().elidedText(label, Qt::ElideRight, 460), r.id);
        rubric_->setItemData(rubric_->count() - 1, label, Qt::ToolTipRole);
    }
    // findData() gives -1 for a rubric that is not in the list, and the first entry is then shown.
    rubric_->setCurrentIndex(std::max(0, rubric_->findData(rubricId_)));
    column->addWidget(rubric_);
    // Connected after the list is filled and set, because filling a combo box already emits this
    // signal, and the handler's refresh() needs error_ and dynamicHost_, which are made further
    // down.
    connect(rubric_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        rubricId_ = rubric_->itemData(index).toString();
        // For a new document, choosing a rubric also applies its default duration, replacing one
        // picked by hand. An existing document keeps its period and only has its chips rebuilt,
        // since the rubric's own custom duration may be among them.
        if (isNew_) {
            if (const LegalRubric* rubric = chosenRubric()) {
                applyDuration(rubric->defaultDuration);
                return;
            }
        }
        refresh();
    });

    // The slot for the widget that refresh() replaces. The error line sits outside it, so a
    // message survives a rebuild.
    dynamicHost_ = new QVBoxLayout;
    dynamicHost_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(dynamicHost_);

    error_ = ::textLabel(QString(), TextRole::Error, content);
    error_->setObjectName(QStringLiteral("error"));
    error_->hide();
    column->addWidget(error_);
    column->addStretch(1);

    area->setWidget(content);
    area->setMinimumWidth(520);
    area->setMinimumHeight(460);
    contentLayout()->addWidget(area);

    addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    addButton(isNew_ ? QStringLiteral("Ajouter") : QStringLiteral("Enregistrer"), QDialog::Accepted, true);
    // Comes last, as it reads the members and widgets set above.
    refresh();
}

// A plain function that returns the task of legalDialogResult(): the arguments are moved into the
// dialog before any waiting starts, and that helper deletes the dialog once it has closed.
QCoro::Task<std::optional<LegalDocument>> LegalDocumentDialog::show(QWidget* parent, LegalDocument document,
                                                                    QList<LegalRubric> rubrics, PathOf pathOf,
                                                                    bool isNew)
{
    auto* dialog = new LegalDocumentDialog(parent, std::move(document), std::move(rubrics), std::move(pathOf), isNew);
    return legalDialogResult<LegalDocument>(dialog);
}

// Falls back on the first rubric when the id is unknown and gives null only for an empty list. The
// pointer leads into rubrics_, which this dialog does not change after construction.
const LegalRubric* LegalDocumentDialog::chosenRubric() const
{
    for (const LegalRubric& r : rubrics_) {
        if (r.id == rubricId_)
            return &r;
    }
    return rubrics_.isEmpty() ? nullptr : &rubrics_.first();
}

// Splits the presets around the custom codes, so that "until" and "none" stay at the end whatever
// is inserted before them.
QList<std::pair<QString, QString>> LegalDocumentDialog::durationChoices() const
{
    QList<std::pair<QString, QString>> before;
    QList<std::pair<QString, QString>> after;
    for (const LegalDuration::Preset& preset : LegalDuration::presets()) {
        if (preset.code == QLatin1String("until") || preset.code == QLatin1String("none"))
            after.append({preset.code, preset.label});
        else
            before.append({preset.code, preset.label});
    }
    QStringList extra;
    // Searched by id here rather than through chosenRubric(), whose fallback would offer the
    // default of a rubric that is not the chosen one.
    for (const LegalRubric& r : rubrics_) {
        if (r.id == rubricId_) {
            extra.append(r.defaultDuration);
            break;
        }
    }
    extra.append(duration_);
    QStringList added;
    // A code that is a preset already has its chip, and one that does not parse gets none. When
    // the rubric's default and the current duration are the same custom code, it is added once.
    for (const QString& code : std::as_const(extra)) {
        if (added.contains(code) || LegalDuration::isPreset(code) || !LegalDuration::parse(code))
            continue;
        added.append(code);
        before.append({code, LegalDuration::label(code)});
    }
    return before + after;
}

// "none" clears the last day, "until" keeps the one already set, and any other code counts it anew
// from start_. The "until" chip does not come this way but through pickLastDay(); in this dialog
// "until" arrives here as a rubric's default, and a missing date is then proposed from the "2m"
// duration.
void LegalDocumentDialog::applyDuration(const QString& code)
{
    duration_ = code;
    if (code == QLatin1String("none")) {
        lastDay_.reset();
    } else if (code == QLatin1String("until")) {
        if (!lastDay_)
            lastDay_ = LegalDuration::lastDay(start_, QStringLiteral("2m"));
    } else {
        lastDay_ = LegalDuration::lastDay(start_, code);
    }
    refresh();
}

// Nothing changes until a day is picked, so cancelling keeps the former duration. Days before the
// start cannot be picked here; a last day that is too early comes about when the start is moved
// later.
QCoro::Task<void> LegalDocumentDialog::pickLastDay()
{
    QPointer<LegalDocumentDialog> self(this);
    const QDate startDay = start_.date();
    // Without a last day the picker opens 30 days after the start: 1 March gives 31 March. A last
    // day that the start has passed is raised to the start, to stay in the picker's range.
    QDate initial = lastDay_ ? *lastDay_ : startDay.addDays(30);
    if (initial < startDay)
        initial = startDay;
    QCoro::Task<std::optional<QDate>> picker = pickDate(this, initial, startDay, kLastDay,
                                                        QStringLiteral("Dernier jour d'affichage"),
                                                        QStringLiteral("Valider"));
    const std::optional<QDate> picked = co_await std::move(picker);
    if (!self || !picked)
        co_return;
    duration_ = QStringLiteral("until");
    lastDay_ = *picked;
    refresh();
}

// Asks for the day, then the time. Cancelling the day changes nothing, while cancelling only the
// time keeps the picked day and starts at 8:00. The dialog may be gone after either wait, so self
// is checked before a member is touched.
QCoro::Task<void> LegalDocumentDialog::pickStart()
{
    QPointer<LegalDocumentDialog> self(this);
    const QDate initial = std::clamp(start_.date(), kFirstStartDay, kLastDay);
    const std::optional<QDate> day = co_await pickDate(this, initial, kFirstStartDay, kLastDay);
    if (!self || !day)
        co_return;
    const std::optional<QTime> time = co_await pickTime(this, QTime(start_.time().hour(), start_.time().minute()));
    if (!self)
        co_return;
    start_ = QDateTime(*day, time ? QTime(time->hour(), time->minute()) : QTime(8, 0));
    now_ = false;
    // A counted duration moves its last day along with the start. "until" and "none" leave it
    // alone: with a last day of 10 May and a start moved to 20 May, both dates stand and done()
    // refuses them.
    if (duration_ != QLatin1String("until") && duration_ != QLatin1String("none"))
        applyDuration(duration_);
    else
        refresh();
}

// Starts from the document as received, so the fields not edited here, such as its id and file
// name, pass through unchanged. A blank title becomes "Document".
LegalDocument LegalDocumentDialog::result() const
{
    LegalDocument d = document_;
    d.rubricId = rubricId_;
    const QString title = title_->text().trimmed();
    d.title = title.isEmpty() ? QStringLiteral("Document") : title;
    d.publishedAt = start_;
    d.lastDay = lastDay_;
    return d;
}

// Returning without calling the base keeps the dialog open with the message. Rejection is not
// checked, so cancelling works whatever the dates. A last day equal to the start day passes,
// because the last day is included.
void LegalDocumentDialog::done(int code)
{
    if (code == QDialog::Accepted && lastDay_ && *lastDay_ < start_.date()) {
        const QString text = QStringLiteral("Le dernier jour d'affichage (") + LegalDocument::frDay(*lastDay_) +
                             QStringLiteral(") est avant le début de la publication : le document ne serait "
                                            "jamais affiché. Choisissez une autre date.");
        error_->setText(text);
        error_->setAccessibleName(text);
        error_->show();
        return;
    }
    MessageDialog::done(code);
}

void LegalDocumentDialog::refresh()
{
    // The message goes as soon as the dates agree again, without waiting for another try at
    // saving.
    if (error_->isVisible() && !(lastDay_ && *lastDay_ < start_.date()))
        error_->hide();
    // The choices are made anew below: the one that had the keyboard focus
    // gets it back.
    const QString focusKey = legalFocusKey(dynamic_);
    // Often reached from the click of a chip inside this very widget, so the old one must outlive
    // the running click. On the first call dynamic_ is still null.
    retireWidget(dynamic_);
    dynamic_ = new QWidget;
    auto* column = new QVBoxLayout(dynamic_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    column->addWidget(::textLabel(QStringLiteral("Publication"), TextRole::Semibold, dynamic_));
    auto* publication = new QWidget(dynamic_);
    publication->setObjectName(QStringLiteral("publication"));
    auto* publicationFlow = new FlowLayout(publication);
    publicationFlow->setContentsMargins(0, 0, 0, 0);
    auto* nowChip = new ChoiceChip(QStringLiteral("Maintenant"), {}, publication);
    nowChip->setProperty("focusKey", QStringLiteral("now"));
    nowChip->setSelected(now_);
    publicationFlow->addWidget(nowChip);
    connect(nowChip, &QPushButton::clicked, this, [this] {
        // The start is the minute of this click; a counted duration then runs from it.
        start_ = nowToTheMinute();
        now_ = true;
        if (duration_ != QLatin1String("until") && duration_ != QLatin1String("none"))
            applyDuration(duration_);
        else
            refresh();
    });
    const QString scheduled = now_ ? QStringLiteral("Programmer le…")
                                   : QStringLiteral("Le ") + LegalDocument::frDay(start_.date()) + QStringLiteral(" à ") +
                                         two(start_.time().hour()) + u':' + two(start_.time().minute());
    auto* laterChip = new ChoiceChip(scheduled, {}, publication);
    laterChip->setObjectName(QStringLiteral("scheduleChip"));
    laterChip->setProperty("focusKey", QStringLiteral("schedule"));
    laterChip->setSelected(!now_);
    publicationFlow->addWidget(laterChip);
    connect(laterChip, &QPushButton::clicked, this, [this] { pickStart(); });
    column->addWidget(publication);

    column->addWidget(::textLabel(QStringLiteral("Durée d'affichage"), TextRole::Semibold, dynamic_));
    auto* durations = new QWidget(dynamic_);
    durations->setObjectName(QStringLiteral("durations"));
    auto* durationFlow = new FlowLayout(durations);
    durationFlow->setContentsMargins(0, 0, 0, 0);
    // The list is a temporary that ends with the loop, so the click handler keeps its own copy of
    // the code.
    for (const auto& [code, label] : durationChoices()) {
        QString text = label;
        // Once chosen, the "until" chip shows its date in place of the general wording.
        if (code == QLatin1String("until") && duration_ == QLatin1String("until") && lastDay_)
            text = QStringLiteral("Jusqu'au ") + LegalDocument::frDay(*lastDay_);
        auto* chip = new ChoiceChip(text, {}, durations);
        chip->setProperty("code", code);
        chip->setProperty("focusKey", QStringLiteral("duration:") + code);
        chip->setSelected(code == duration_);
        durationFlow->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, code] {
            if (code == QLatin1String("until"))
                pickLastDay();
            else
                applyDuration(code);
        });
    }
    column->addWidget(durations);

    auto* box = new QFrame(dynamic_);
    box->setObjectName(QStringLiteral("lastDayBox"));
    box->setStyleSheet(QStringLiteral("#lastDayBox { border: 1px solid #D5DEE5; border-radius: 10px; }"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(::textLabel(QStringLiteral("Dernier jour d'affichage"), TextRole::Muted, box));
    QLabel* value = ::textLabel(lastDay_ ? LegalDocument::frDay(*lastDay_) + QStringLiteral(" inclus")
                                       : QStringLiteral("Aucun : reste affiché"),
                              TextRole::Semibold, box);
    value->setObjectName(QStringLiteral("lastDayValue"));
    texts->addWidget(value);
    row->addLayout(texts, 1);
    auto* choose = new MaterialButton(QStringLiteral("Choisir la date"), MaterialButton::Kind::Outlined, box);
    choose->setIconName(QStringLiteral("event"));
    choose->setProperty("focusKey", QStringLiteral("chooseLastDay"));
    connect(choose, &QPushButton::clicked, this, [this] { pickLastDay(); });
    row->addWidget(choose);
    boxLayout->addLayout(row);
    if (lastDay_) {
        auto* clear = new MaterialButton(QStringLiteral("Retirer la date de fin"), MaterialButton::Kind::Text, box);
        connect(clear, &QPushButton::clicked, this, [this] { applyDuration(QStringLiteral("none")); });
        boxLayout->addWidget(clear, 0, Qt::AlignLeft);
    }
    column->addWidget(box);

    QLabel* explanation = legalNote(
        lastDay_ ? QStringLiteral("Affiché jusqu'au ") + LegalDocument::frDay(*lastDay_) +
                       QStringLiteral(" inclus, puis retiré automatiquement de toutes les bornes.")
                 : QStringLiteral("Sans date de fin : le document reste affiché jusqu'à ce que vous le retiriez."),
        dynamic_);
    explanation->setObjectName(QStringLiteral("explanation"));
    column->addWidget(explanation);

    dynamicHost_->addWidget(dynamic_);
    // Shown at once, so that the control is visible when the focus goes back to it.
    dynamic_->show();
    legalRestoreFocus(dynamic_, focusKey);
}
