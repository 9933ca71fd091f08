/*
 * Runs the dialog for one rubric. The name and subtitle stay in their text fields, while the
 * picto, picture, background, colour, duration and parent are plain members; a click on a picto,
 * chip or swatch writes its member and calls refresh(), which draws the preview and the choices
 * anew from those members. result() joins the fields and the members into a fresh LegalRubric, and
 * show() passes that on to the caller as an awaitable task. The picture and custom duration
 * choices are coroutines, which check that the dialog still exists before they write to it.
 */
#include "editors/legal_board/legal_rubric_dialog.h"

#include "editors/legal_board/legal_choice_button.h"
#include "editors/legal_board/legal_dialog_result.h"
#include "editors/legal_board/legal_editor_texts.h"
#include "editors/legal_board/legal_icon_tile.h"
#include "editors/legal_board/legal_swatch.h"
#include "models/legal_duration.h"
#include "models/legal_palette.h"
#include "models/legal_picto.h"
#include "ui/retire_widget.h"
#include "ui/choice_chip.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/material_button.h"
#include "utils/color_utils.h"
#include "widgets/picto_glyph.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// One pictogram of the grid: a 38 x 38 square rounded by 9.
class PictoButton : public LegalChoiceButton {
public:
    // The chosen mark and colour are given once: after a click refresh() makes new buttons instead
    // of updating these.
    PictoButton(const LegalPicto& picto, bool chosen, QColor chosenColor, QWidget* parent)
        : LegalChoiceButton(parent), id_(picto.id), chosenColor_(chosenColor)
    {
        setFixedSize(38, 38);
        setToolTip(picto.label);
        setAccessibleName(picto.label);
        setChosen(chosen);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QString id() const { return id_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset is half the 2.5 pen, so the outer edge of the chosen border falls on the
        // widget's own edge and isn't clipped: 38 - 2 x 1.25 leaves a path 35.5 wide.
        const QRectF r = QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25);
        QPainterPath path;
        path.addRoundedRect(r, 9, 9);
        p.fillPath(path, isChosen() ? chosenColor_ : QColor(0xEE, 0xF1, 0xF4));
        if (isChosen())
            p.strokePath(path, QPen(QColor(0x2C, 0x63, 0x8A), 2.5));
        if (hasFocus())
            p.strokePath(path, QPen(QColor(0x2C, 0x63, 0x8A), 1, Qt::DashLine));
        // The 24 x 24 glyph is centred: 7 + 24 + 7 = 38, the fixed size set in the constructor. A
        // change of that size needs new offsets here.
        PictoGlyph::paint(&p, QRectF(7, 7, 24, 24), id_, isChosen() ? QColor(Qt::white) : QColor(0x3D, 0x4C, 0x58));
    }

private:
    QString id_;
    // The rubric's current colour, so that the chosen picto previews the tile.
    QColor chosenColor_;
};

// Plain text format keeps Qt from reading markup into a label; the weight is changed on a copy of
// the label's font, so its family and size stay.
QLabel* semibold(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}


}  // namespace

// Without a rubric the dialog creates one, otherwise it edits a copy. The order matters: first the
// members that hold the choices, then the widgets, and refresh() last because it writes to the
// heading, the preview box and the confirm button.
LegalRubricDialog::LegalRubricDialog(QWidget* parent, std::optional<LegalRubric> rubric, const LegalFileMap* files,
                                     PickImage pickImage, QList<LegalRubric> candidateParents, bool hasChildren,
                                     std::optional<QString> proposedParentId)
    : MessageDialog(parent, QString()),
      rubric_(std::move(rubric)),
      files_(files),
      pickImage_(std::move(pickImage)),
      candidates_(std::move(candidateParents)),
      hasChildren_(hasChildren)
{
    setObjectName(QStringLiteral("rubricDialog"));
    setMaximumWidth(640);
    setMinimumWidth(600);  // the content area and the margins
    // A rubric that shows its own picture may carry no picto. It gets the default one here too, so
    // that the grid has a choice to mark if the operator goes back to the pictos.
    picto_ = rubric_ && rubric_->picto ? *rubric_->picto : QStringLiteral("megaphone");
    iconFile_ = rubric_ ? rubric_->iconFileName : std::nullopt;
    iconBg_ = rubric_ ? rubric_->iconBg : QStringLiteral("color");
    color_ = rubric_ ? rubric_->color : legalPaletteHex(QStringLiteral("marine"));
    duration_ = rubric_ ? rubric_->defaultDuration : QStringLiteral("2m");
    // An existing rubric counts as already chosen: renaming it leaves its picto and colour alone.
    pictoChosen_ = rubric_.has_value();
    // The proposed parent is taken up only if it is among the candidates; otherwise the rubric
    // starts on the home screen. The rubric's own parentId isn't read here, so a caller editing a
    // sub-folder has to pass its parent as the proposal.
    for (const LegalRubric& candidate : candidates_) {
        if (proposedParentId && candidate.id == *proposedParentId)
            parentId_ = candidate.id;
    }

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    // The content is 520 wide inside an area of at least 540: a vertical scroll bar of up to 20
    // fits beside it without a horizontal one appearing.
    content->setFixedWidth(520);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    name_ = new QLineEdit(rubric_ ? rubric_->name : QString(), content);
    name_->setObjectName(QStringLiteral("name"));
    name_->setPlaceholderText(QStringLiteral("Ex. Travaux"));
    column->addWidget(legalLabelled(QStringLiteral("Nom de la rubrique"), name_, content));
    subtitle_ = new QLineEdit(rubric_ ? rubric_->subtitle.value_or(QString()) : QString(), content);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    subtitle_->setPlaceholderText(QStringLiteral("Ex. Permis, déclarations"));
    column->addWidget(legalLabelled(QStringLiteral("Précision (facultative)"), subtitle_, content));

    place_ = new QComboBox(content);
    place_->setObjectName(QStringLiteral("place"));
    place_->addItem(QStringLiteral("À l'accueil de la borne"), QString());
    for (const LegalRubric& candidate : candidates_) {
        const QString text = QStringLiteral("Sous-dossier de « ") + candidate.name + QStringLiteral(" »");
        // A long name is cut to 480 pixels to keep the list within the content's width; the full
        // text stays readable as the tool tip, and the id travels as the item's data.
        place_->addItem(fontMetrics().elidedText(text, Qt::ElideRight, 480), candidate.id);
        place_->setItemData(place_->count() - 1, text, Qt::ToolTipRole);
    }
    // Set before the signal is connected below: the handler calls refresh(), which would use the
    // heading and the confirm button before they are made.
    place_->setCurrentIndex(parentId_ ? place_->findData(*parentId_) : 0);
    // Locked while the rubric has sub-folders, because moving it into another one would put them
    // on a third level. result() applies the same rule.
    place_->setEnabled(!hasChildren_);
    column->addWidget(legalLabelled(QStringLiteral("Emplacement sur la borne"), place_, content));
    placeNote_ = new QLabel(QStringLiteral("Elle contient des sous-dossiers : elle reste à l'accueil."), content);
    placeNote_->setTextFormat(Qt::PlainText);
    placeNote_->setWordWrap(true);
    placeNote_->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 138);"));
    placeNote_->setVisible(hasChildren_);
    column->addWidget(placeNote_);
    // The home entry has an empty id and becomes "no parent". The refresh is needed because the
    // title and the confirm text of a new rubric depend on whether it has one.
    connect(place_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString id = place_->itemData(index).toString();
        parentId_ = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        refresh();
    });

    auto* headingRow = new QHBoxLayout;
    iconHeading_ = semibold(QString(), content);
    headingRow->addWidget(iconHeading_, 1);
    iconPreviewBox_ = new QVBoxLayout;
    headingRow->addLayout(iconPreviewBox_);
    column->addLayout(headingRow);

    // Holds one widget, dynamic_, which refresh() replaces as a whole. The stretch after it keeps
    // the content at the top when the area is taller.
    dynamicHost_ = new QVBoxLayout;
    dynamicHost_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(dynamicHost_);
    column->addStretch(1);

    area->setWidget(content);
    area->setMinimumWidth(540);
    area->setMinimumHeight(420);
    contentLayout()->addWidget(area);

    addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    // Made without a text: refresh() names it after what confirming will do.
    confirm_ = addButton(QString(), QDialog::Accepted, true);
    confirm_->setObjectName(QStringLiteral("confirm"));

    connect(name_, &QLineEdit::textChanged, this, &LegalRubricDialog::onNameChanged);
    if (!rubric_)
        name_->setFocus();
    refresh();
}

// Not a coroutine itself, so the dialog is already open when the caller receives the task. `files`
// is kept as a bare pointer and read at later refreshes: the map has to outlive the dialog.
QCoro::Task<std::optional<LegalRubric>> LegalRubricDialog::show(QWidget* parent, std::optional<LegalRubric> rubric,
                                                                const LegalFileMap* files, PickImage pickImage,
                                                                QList<LegalRubric> candidateParents, bool hasChildren,
                                                                std::optional<QString> proposedParentId)
{
    auto* dialog = new LegalRubricDialog(parent, std::move(rubric), files, std::move(pickImage),
                                         std::move(candidateParents), hasChildren, std::move(proposedParentId));
    dialog->open();
    if (!dialog->rubric_)
        dialog->name_->setFocus();
    return legalDialogResult<LegalRubric>(dialog);
}

// Reads the current input without changing the dialog. An edited rubric keeps its id, by which the
// caller finds the one to replace; a new one gets a fresh id at each call, so two results of the
// same dialog are not the same rubric.
std::optional<LegalRubric> LegalRubricDialog::result() const
{
    const QString name = name_->text().trimmed();
    if (name.isEmpty())
        return std::nullopt;
    LegalRubric r;
    r.id = rubric_ ? rubric_->id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.name = name;
    const QString subtitle = subtitle_->text().trimmed();
    if (!subtitle.isEmpty())
        r.subtitle = subtitle;
    // A rubric carries either a picto or a picture. With a picture set, picto_ stays in the dialog
    // but is left out of the result.
    if (!iconFile_)
        r.picto = picto_;
    r.iconFileName = iconFile_;
    r.iconBg = iconBg_;
    r.color = color_;
    r.defaultDuration = duration_;
    // Drops even a parent that was proposed at the start, so a rubric with sub-folders stays on
    // the home screen.
    r.parentId = hasChildren_ ? std::nullopt : parentId_;
    return r;
}

// QDialog's accept() and reject() both come through here. The test trims like result() does, so a
// name of spaces blocks confirming while cancelling still goes through, and an accepted dialog has
// a rubric to give.
void LegalRubricDialog::done(int code)
{
    if (code == QDialog::Accepted && name_->text().trimmed().isEmpty())
        return;  // a rubric needs a name: the dialog stays open
    MessageDialog::done(code);
}

// Until a picto is clicked, the proposal follows the typing and may change with each letter. A
// text without a proposal keeps the picto and colour of the last one.
void LegalRubricDialog::onNameChanged(const QString& text)
{
    if (!pictoChosen_) {
        if (const std::optional<LegalPicto> proposal = LegalPicto::suggest(text)) {
            picto_ = proposal->id;
            // A colour name without a palette entry gives an empty text; the current colour is
            // then kept.
            const QString hex = legalPaletteHex(proposal->colorName);
            if (!hex.isEmpty())
                color_ = hex;
        }
    }
    refresh();  // the preview shows the name's initial when there is no pictogram
}

// Does nothing without a picking action. The dialog can be closed and destroyed while the picking
// is awaited, hence the guarded pointer; when no name comes back, the present picto or picture
// stays.
QCoro::Task<void> LegalRubricDialog::pickOwnImage()
{
    if (!pickImage_)
        co_return;
    QPointer<LegalRubricDialog> self(this);
    const std::optional<QString> name = co_await pickImage_();
    if (!self || !name)
        co_return;
    iconFile_ = *name;
    refresh();
}

// Asks for a number and a unit in a second dialog and stores them as one code. It starts from the
// current duration, so "2m" opens with 2 and "mois"; a code that doesn't parse opens with 3 and
// "mois".
QCoro::Task<void> LegalRubricDialog::pickCustomDuration()
{
    QPointer<LegalRubricDialog> self(this);
    int number = 3;
    QChar unit = u'm';
    if (const auto parsed = LegalDuration::parse(duration_)) {
        number = parsed->first;
        unit = parsed->second;
    }
    auto* dialog = new MessageDialog(this, QStringLiteral("Durée d'affichage"));
    dialog->setObjectName(QStringLiteral("customDuration"));
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(QString::number(number), dialog);
    field->setObjectName(QStringLiteral("number"));
    field->setAccessibleName(QStringLiteral("Nombre"));
    field->setPlaceholderText(QStringLiteral("Nombre"));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setFixedWidth(90);
    auto* units = new QComboBox(dialog);
    units->setObjectName(QStringLiteral("unit"));
    units->setAccessibleName(QStringLiteral("Unité"));
    units->addItem(QStringLiteral("jours"), QStringLiteral("d"));
    units->addItem(QStringLiteral("semaines"), QStringLiteral("w"));
    units->addItem(QStringLiteral("mois"), QStringLiteral("m"));
    // findData() gives -1 for a unit the list doesn't have; the first unit is then selected
    // instead of none.
    units->setCurrentIndex(std::max(0, units->findData(QString(unit))));
    row->addWidget(field);
    row->addWidget(units, 1);
    dialog->contentLayout()->addLayout(row);
    dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    MaterialButton* ok = dialog->addButton(QStringLiteral("Valider"), QDialog::Accepted, true);
    // Joins the number and the unit's letter, 6 and "semaines" giving "6w", and leaves the
    // accepted range to LegalDuration::parse. Both the state of the button and the final answer
    // come from here, so they can't disagree.
    const auto code = [field, units]() -> std::optional<QString> {
        bool isNumber = false;
        const int n = field->text().trimmed().toInt(&isNumber);
        if (!isNumber)
            return std::nullopt;
        const QString text = QString::number(n) + units->currentData().toString();
        if (!LegalDuration::parse(text))
            return std::nullopt;
        return text;
    };
    const auto update = [ok, code] { ok->setEnabled(code().has_value()); };
    connect(field, &QLineEdit::textChanged, dialog, update);
    connect(units, &QComboBox::currentIndexChanged, dialog, update);
    // Sets the button's first state, since the signals fire only on later changes.
    update();
    field->setFocus();
    field->selectAll();
    const QPointer<MessageDialog> shown(dialog);  // goes with this dialog when this one goes
    const int answer = co_await awaitDialog(dialog);
    // Both dialogs may have gone during the wait. This has to come before code(), which reads the
    // field and the list through bare pointers.
    if (!self || !shown)
        co_return;
    // Read before deleteLater(), while the input widgets are certain to exist.
    const std::optional<QString> chosen = answer == QDialog::Accepted ? code() : std::nullopt;
    shown->deleteLater();
    if (!chosen)
        co_return;
    duration_ = *chosen;
    refresh();
}

// Brings everything that depends on the choices in line with the members. The text fields and the
// place list are left in place, so typing keeps its cursor although each letter of the name leads
// here.
void LegalRubricDialog::refresh()
{
    const bool isNew = !rubric_.has_value();
    const QString title = !isNew ? QStringLiteral("Modifier la rubrique")
                          : parentId_ ? QStringLiteral("Nouveau sous-dossier")
                                      : QStringLiteral("Nouvelle rubrique");
    titleLabel()->setText(title);
    titleLabel()->setVisible(true);
    setWindowTitle(title);
    confirm_->setText(!isNew      ? QStringLiteral("Enregistrer")
                      : parentId_ ? QStringLiteral("Créer le sous-dossier")
                                  : QStringLiteral("Créer la rubrique"));

    iconHeading_->setText(iconFile_ ? QStringLiteral("Image du client") : QStringLiteral("Picto"));
    // takeAt() hands over the layout item, which has to be deleted here; the widget inside is a
    // separate object and is retired on its own.
    while (QLayoutItem* item = iconPreviewBox_->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    // A picture name that isn't in the map leaves the path empty, and the tile is made without
    // one.
    std::optional<QString> picturePath;
    if (iconFile_) {
        if (const auto found = files_->find(*iconFile_); found != files_->end())
            picturePath = found->second;
    }
    auto* preview = new LegalIconTile(picto_, picturePath, iconBg_, colorFromHex(color_, QColor(0x2C5D8A)), 40,
                                      name_->text());
    preview->setObjectName(QStringLiteral("preview"));
    iconPreviewBox_->addWidget(preview);

    // The choices are made anew below: the one that had the keyboard focus
    // gets it back.
    const QString focusKey = legalFocusKey(dynamic_);
    // This may run inside the click of one of the old buttons; a plain delete would destroy the
    // sender while its signal is still being handled. The focus key has to be read before this,
    // from the old widget.
    retireWidget(dynamic_);
    dynamic_ = new QWidget;
    auto* column = new QVBoxLayout(dynamic_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    if (!iconFile_) {
        auto* grid = new QWidget(dynamic_);
        grid->setObjectName(QStringLiteral("pictoGrid"));
        auto* flow = new FlowLayout(grid, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        const QColor chosenColor = colorFromHex(color_, QColor(0x2C5D8A));
        for (const LegalPicto& picto : LegalPicto::all()) {
            auto* button = new PictoButton(picto, picto.id == picto_, chosenColor, grid);
            button->setProperty("focusKey", QStringLiteral("picto:") + picto.id);
            flow->addWidget(button);
            // The id is copied into the handler because the loop's reference is gone by the time
            // of a click. Setting pictoChosen_ ends the proposals made from the name.
            connect(button, &QAbstractButton::clicked, this, [this, id = picto.id] {
                picto_ = id;
                pictoChosen_ = true;
                refresh();
            });
        }
        column->addWidget(grid);
        auto* own = new MaterialButton(QStringLiteral("Utiliser mon image à la place d'un picto"),
                                       MaterialButton::Kind::Outlined, dynamic_);
        own->setIconName(QStringLiteral("image"));
        // The returned task is dropped on purpose: a QCoro coroutine runs on to its end without
        // its task object.
        connect(own, &QPushButton::clicked, this, [this] { pickOwnImage(); });
        column->addWidget(own, 0, Qt::AlignLeft);
    } else {
        column->addWidget(new QLabel(QStringLiteral("Fond de la tuile"), dynamic_));
        auto* chips = new QWidget(dynamic_);
        auto* flow = new FlowLayout(chips);
        flow->setContentsMargins(0, 0, 0, 0);
        const QList<std::pair<QString, QString>> modes{{QStringLiteral("color"), QStringLiteral("Couleur de la rubrique")},
                                                       {QStringLiteral("white"), QStringLiteral("Blanc")},
                                                       {QStringLiteral("none"), QStringLiteral("Image seule")}};
        for (const auto& [value, label] : modes) {
            auto* chip = new ChoiceChip(label, {}, chips);
            chip->setProperty("focusKey", QStringLiteral("background:") + value);
            chip->setSelected(iconBg_ == value);
            flow->addWidget(chip);
            connect(chip, &QPushButton::clicked, this, [this, value] {
                iconBg_ = value;
                refresh();
            });
        }
        column->addWidget(chips);
        auto* back = new MaterialButton(QStringLiteral("Revenir aux pictos"), MaterialButton::Kind::Text, dynamic_);
        // Only the dialog forgets the picture; its entry in the files stays. The grid comes back
        // with the picto held in picto_.
        connect(back, &QPushButton::clicked, this, [this] {
            iconFile_.reset();
            refresh();
        });
        column->addWidget(back, 0, Qt::AlignLeft);
    }

    column->addWidget(semibold(QStringLiteral("Couleur"), dynamic_));
    auto* swatches = new QWidget(dynamic_);
    swatches->setObjectName(QStringLiteral("swatches"));
    auto* swatchRow = new FlowLayout(swatches, 4, 4);
    swatchRow->setContentsMargins(0, 0, 0, 0);
    for (const LegalPaletteColor& colour : legalPalette()) {
        auto* swatch = new LegalSwatch(colorFromHex(colour.hex), QStringLiteral("Couleur ") + colour.name,
                                       QColor(0x2C, 0x63, 0x8A), 3, false, swatches);
        swatch->setProperty("focusKey", QStringLiteral("colour:") + colour.hex);
        // Compared as text, so a colour outside the palette leaves no swatch marked, and it is
        // kept until one is clicked.
        swatch->setChosen(colour.hex == color_);
        swatchRow->addWidget(swatch);
        connect(swatch, &QAbstractButton::clicked, this, [this, hex = colour.hex] {
            color_ = hex;
            refresh();
        });
    }
    column->addWidget(swatches);

    column->addWidget(semibold(QStringLiteral("Durée d'affichage par défaut"), dynamic_));
    auto* durations = new QWidget(dynamic_);
    durations->setObjectName(QStringLiteral("durations"));
    auto* durationFlow = new FlowLayout(durations);
    durationFlow->setContentsMargins(0, 0, 0, 0);
    for (const LegalDuration::Preset& preset : LegalDuration::presets()) {
        auto* chip = new ChoiceChip(preset.label, {}, durations);
        chip->setProperty("focusKey", QStringLiteral("duration:") + preset.code);
        chip->setSelected(duration_ == preset.code);
        durationFlow->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, code = preset.code] {
            duration_ = code;
            refresh();
        });
    }
    // A code that is no preset marks none of the chips above, so this last one is selected and
    // shows the duration in its own text. If the custom dialog returns a preset's code, that
    // preset's chip is marked instead.
    const bool custom = !LegalDuration::isPreset(duration_);
    auto* other = new ChoiceChip(custom ? QStringLiteral("Autre : ") + LegalDuration::label(duration_)
                                        : QStringLiteral("Autre durée…"),
                                 {}, durations);
    other->setObjectName(QStringLiteral("otherDuration"));
    other->setProperty("focusKey", QStringLiteral("duration:other"));
    other->setSelected(custom);
    durationFlow->addWidget(other);
    connect(other, &QPushButton::clicked, this, [this] { pickCustomDuration(); });
    column->addWidget(durations);

    dynamicHost_->addWidget(dynamic_);
    // Qt shows a widget added to a visible layout only in a later turn of the event loop. It is
    // shown now because a button has to be visible to take the focus back at once.
    dynamic_->show();
    legalRestoreFocus(dynamic_, focusKey);
}
