/*
 * Builds the sheet in which the operator picks what to add, and runs it as a coroutine that yields
 * the pick. The content widget keeps two pieces of state, the search text and the key of the open
 * category, and rebuild() derives the list of lines from them after every change. A click on a
 * category line changes the open key and rebuilds; a click on an entry line emits chosen(), which
 * showAddItemSheet() turns into the sheet's result as an int and then back into an AddItemChoice.
 * Ordinary sheets also share the open key through a static, so the next one starts where the last
 * one was left.
 */
#include "widgets/add_item_sheet.h"

#include "ui/bottom_sheet.h"
#include "ui/list_row.h"
#include "ui/material_icons.h"
#include "ui/theme.h"
#include "widgets/icon_badge.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QColor kNewInk(0xFF2C5D8A);
const QColor kNewGround(0xFFE3EEF8);

// Plain text keeps Qt from reading markup in a title or subtitle. Mouse events pass through the
// label, so a press on the words reaches the button beneath it.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The colour is written into the style sheet at the time of the call, so a label made earlier
// keeps its grey if the scheme changes. It also replaces any style sheet the label already had.
void setGrey(QLabel* label)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
}

// One entry of the catalogue: its badge, its title (with the "nouveau" label
// when it is new) and its subtitle.
class EntryLine : public QAbstractButton {
public:
    EntryLine(const AddItemEntry& entry, const QColor& color, bool indent, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("addItemEntry"));
        setProperty("choice", int(entry.choice));
        // The button's own text is never painted, since paintEvent() leaves it out; the child
        // labels show the title.
        setText(entry.title);
        setAccessibleName(entry.title);
        setAccessibleDescription(entry.subtitle);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

        auto* row = new QHBoxLayout(this);
        // Entries under an open category are indented to 32; search results stand without a
        // category line and start at 16.
        row->setContentsMargins(indent ? 32 : 16, 8, 16, 8);
        row->setSpacing(14);
        auto* badge = new IconBadge(entry.icon, color, 34, nullptr, this);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(badge, 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        auto* title = plainLabel(entry.title, this);
        QFont titleFont = title->font();
        titleFont.setWeight(QFont::Medium);
        title->setFont(titleFont);
        titleRow->addWidget(title, 0);
        if (entry.isNew) {
            auto* badgeNew = plainLabel(QStringLiteral("nouveau"), this);
            badgeNew->setObjectName(QStringLiteral("newLabel"));
            QFont f = badgeNew->font();
            f.setPointSizeF(8.25);  // 11 px
            f.setBold(true);
            badgeNew->setFont(f);
            badgeNew->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px;"
                                                   " padding: 1px 7px; }")
                                        .arg(kNewInk.name(), kNewGround.name()));
            titleRow->addWidget(badgeNew, 0, Qt::AlignVCenter);
        }
        titleRow->addStretch(1);
        texts->addLayout(titleRow);
        auto* subtitle = plainLabel(entry.subtitle, this);
        subtitle->setWordWrap(true);
        setGrey(subtitle);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // Paints only the state of the button, beneath the child widgets that carry the content.
    // Pressed wins over hovered: a line held down under the pointer gets the 0.12 overlay, not
    // 0.08, and an idle one gets none.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const ColorScheme& s = Theme::scheme();
        const double overlay = isDown() ? 0.12 : (underMouse() ? 0.08 : 0.0);
        if (overlay > 0.0) {
            QColor c = s.onSurface;
            c.setAlphaF(overlay);
            painter.fillRect(rect(), c);
        }
        if (hasFocus()) {
            painter.setPen(QPen(s.secondary, 2));
            // A pen 2 wide reaches 1 to each side of its line, so the rectangle is drawn 1 inside
            // the edge to avoid being clipped.
            painter.drawRect(rect().adjusted(1, 1, -1, -1));
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Return and Enter click the line at once and go no further; other keys, Space included,
        // keep the base class's handling.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Theme::scheme().outlineVariant.name()));
    return line;
}

}  // namespace

// Returned by reference because toggleCategory() writes through it. An empty optional means that
// no category is open, which is also remembered after the operator closes one.
std::optional<QString>& AddItemSheet::lastOpenCategory()
{
    static std::optional<QString> key;
    return key;
}

AddItemSheet::AddItemSheet(bool round, QWidget* parent) : QWidget(parent), round_(round)
{
    // A round sheet starts from its own fixed key and ignores the remembered one, just as
    // toggleCategory() doesn't store what happens in it.
    open_ = round ? std::optional<QString>(QStringLiteral("round")) : lastOpenCategory();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Ajouter un élément"), this);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignHCenter);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(12);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Rechercher un module…"));
    search_->setAccessibleName(QStringLiteral("Rechercher un module…"));
    search_->addAction(MaterialIcons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition)
        ->setText(QStringLiteral("Rechercher"));
    clear_ = search_->addAction(MaterialIcons::icon(QStringLiteral("clear")), QLineEdit::TrailingPosition);
    clear_->setText(QStringLiteral("Effacer la recherche"));
    clear_->setToolTip(QStringLiteral("Effacer"));
    clear_->setVisible(false);
    search_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 6px 4px;"
                                          " background: %2; }"
                                          "QLineEdit:focus { border: 2px solid %3; }")
                               .arg(Theme::scheme().outline.name(), Theme::scheme().surfaceContainerLowest.name(),
                                    Theme::scheme().primary.name()));
    auto* searchBox = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(16, 0, 16, 8);
    searchLayout->addWidget(search_);
    layout->addWidget(searchBox);

    lines_ = new QWidget(this);
    linesLayout_ = new QVBoxLayout(lines_);
    linesLayout_->setContentsMargins(0, 0, 0, 0);
    linesLayout_->setSpacing(0);
    layout->addWidget(lines_);

    noMatch_ = new QLabel(QStringLiteral("Aucun module ne correspond."), this);
    noMatch_->setTextFormat(Qt::PlainText);
    noMatch_->setAlignment(Qt::AlignHCenter);
    noMatch_->setContentsMargins(16, 24, 16, 24);
    setGrey(noMatch_);
    layout->addWidget(noMatch_);

    note_ = new QLabel(round ? QStringLiteral("Photos et vidéos remplissent aussi le cercle. Les autres modules sont "
                                              "masqués : pensés pour un écran rectangulaire, ils auraient leurs bords "
                                              "coupés sur un écran rond.")
                             : QStringLiteral("Écran rond : choisissez « Format de l'écran : rond » dans le programme "
                                              "pour voir les modules qui lui sont destinés."),
                       this);
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setContentsMargins(16, 12, 16, 4);
    QFont small = note_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    note_->setFont(small);
    setGrey(note_);
    layout->addWidget(note_);
    layout->addStretch(1);

    // Typing and the clear action share one path: clearing the field changes its text, which
    // triggers rebuild(). The first call comes last because it uses the search field, the clear
    // action, the lines' layout and the no-match label.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(clear_, &QAction::triggered, search_, &QLineEdit::clear);
    rebuild();
}

AddItemSheet::~AddItemSheet() = default;

// Goes through the layout and not through the children of lines_, because rebuild() takes old
// lines out of the layout at once while they stay children until their deferred deletion. Dividers
// fail the cast, and the object name separates categories from entries.
QList<QAbstractButton*> AddItemSheet::categoryLines() const
{
    QList<QAbstractButton*> result;
    for (int i = 0; i < linesLayout_->count(); ++i) {
        auto* b = qobject_cast<QAbstractButton*>(linesLayout_->itemAt(i)->widget());
        if (b && b->objectName() == QStringLiteral("addItemCategory"))
            result.append(b);
    }
    return result;
}

QList<QAbstractButton*> AddItemSheet::entryLines() const
{
    QList<QAbstractButton*> result;
    for (int i = 0; i < linesLayout_->count(); ++i) {
        auto* b = qobject_cast<QAbstractButton*>(linesLayout_->itemAt(i)->widget());
        if (b && b->objectName() == QStringLiteral("addItemEntry"))
            result.append(b);
    }
    return result;
}

// The choice is copied into the handler because the entry may belong to the temporary list of
// search results, which is gone when rebuild() returns, long before a click.
QAbstractButton* AddItemSheet::addEntryLine(const AddItemEntry& entry, const QColor& color, bool indent)
{
    auto* line = new EntryLine(entry, color, indent, lines_);
    const AddItemChoice choice = entry.choice;
    connect(line, &QAbstractButton::clicked, this, [this, choice] { emit chosen(choice); });
    linesLayout_->addWidget(line);
    return line;
}

// Empties the layout, then fills it either with search results or with the categories and the
// entries of the open one. It may run from the click of a line it is removing, so no line is
// destroyed directly here.
void AddItemSheet::rebuild()
{
    // Every line is made afresh; the search field keeps its focus.
    while (QLayoutItem* item = linesLayout_->takeAt(0)) {
        // Hiding takes the old line off the screen right away, although the widget lives on until
        // the event loop deletes it. The layout item is separate: takeAt() hands it over, and
        // deleting it leaves the widget alone.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Blanks alone count as no search: with "  " in the field the categories stay and the clear
    // action is hidden.
    const QString text = search_->text().trimmed();
    clear_->setVisible(!text.isEmpty());
    const QList<AddItemCategory>& all = categories();

    if (!text.isEmpty()) {
        const QList<AddItemEntry> found = AddItemCatalogue::matches(all, text);
        // A result doesn't say which category it came from, so its colour is looked up by choice.
        for (const AddItemEntry& entry : found)
            addEntryLine(entry, AddItemCatalogue::colorOf(all, entry.choice), false);
        noMatch_->setVisible(found.isEmpty());
        return;
    }
    noMatch_->hide();

    const ColorScheme& s = Theme::scheme();
    for (const AddItemCategory& category : all) {
        const QColor color = AddItemCatalogue::categoryColor(category.key);
        // An empty optional equals no key, so every category is then drawn closed.
        const bool isOpen = open_ == category.key;
        auto* line = new ListRow(QString(), category.title, QString(), lines_);
        line->setObjectName(QStringLiteral("addItemCategory"));
        line->setProperty("categoryKey", category.key);
        line->setTitleBold(true);
        line->setLeadingWidget(new IconBadge(category.icon, color, 40));
        auto* trailing = new QWidget;
        // Lets a click on the count or the arrow reach the category line.
        trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* trailingLayout = new QHBoxLayout(trailing);
        trailingLayout->setContentsMargins(0, 0, 0, 0);
        trailingLayout->setSpacing(4);
        auto* count = plainLabel(QString::number(category.entries.size()), trailing);
        count->setObjectName(QStringLiteral("entryCount"));
        setGrey(count);
        auto* arrow = new QLabel(trailing);
        arrow->setObjectName(isOpen ? QStringLiteral("arrowDown") : QStringLiteral("arrowRight"));
        // The device pixel ratio is passed along for displays with scaling.
        arrow->setPixmap(MaterialIcons::pixmap(isOpen ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                               s.onSurfaceVariant, 24, devicePixelRatioF()));
        trailingLayout->addWidget(count);
        trailingLayout->addWidget(arrow);
        line->setTrailingWidget(trailing);
        const QString key = category.key;
        connect(line, &QAbstractButton::clicked, this, [this, key] { toggleCategory(key); });
        linesLayout_->addWidget(line);
        if (isOpen) {
            for (const AddItemEntry& entry : category.entries)
                addEntryLine(entry, color, true);
        }
        // The divider closes the whole group, so with an open category it comes after the last
        // entry.
        linesLayout_->addWidget(divider(lines_));
    }
}

// One optional holds the open key, so opening a category closes the previous one: with "a" open, a
// click on "b" leaves only "b" open, and a second click on "b" leaves none. The key must be set
// before rebuild(), which reads it.
void AddItemSheet::toggleCategory(const QString& key)
{
    if (open_ == key)
        open_.reset();
    else
        open_ = key;
    if (!round_)
        lastOpenCategory() = open_;
    // The line clicked is only deleted later, once its click is over.
    rebuild();
}

// The result travels through the sheet as a QVariant holding the choice's integer value.
// Dismissal, or a value that is no valid choice, completes with none.
QCoro::Task<std::optional<AddItemChoice>> showAddItemSheet(QWidget* context, bool round)
{
    auto* sheet = new BottomSheet(context);
    sheet->setDragHandleVisible(true);
    auto* content = new AddItemSheet(round, sheet->content());
    sheet->contentLayout()->addWidget(content);
    QObject::connect(content, &AddItemSheet::chosen, sheet,
                     [sheet](AddItemChoice choice) { sheet->finishWith(QVariant(int(choice))); });
    const std::optional<QVariant> result = co_await sheet->awaitResult();
    // Deferred, since the click that finished the sheet may still be in progress inside it. The
    // content is part of the sheet and goes with it.
    sheet->deleteLater();
    if (!result)
        co_return std::nullopt;
    bool ok = false;
    // toInt() returns 0 when it fails, and 0 is media, so without the flag a failed conversion
    // would pass for a real choice.
    const int index = result->toInt(&ok);
    if (!ok || index < 0 || index >= addItemChoiceCount)
        co_return std::nullopt;
    co_return AddItemChoice(index);
}
