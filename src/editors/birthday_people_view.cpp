#include "editors/birthday_people_view.h"

#include "editors/birthday_avatar.h"
#include "editors/birthday_people_model.h"
#include "platform/background_work.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {

QLabel* singleLine(QWidget* parent, const QColor& color = {})
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    if (color.isValid())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

}  // namespace

// One person: avatar, name in bold, department, year in a lighter grey, then
// the date and the remove button. Made once and bound to a person at a time.
class BirthdayPeopleView::PersonRow : public ListRow {
public:
    explicit PersonRow(QWidget* parent) : ListRow(QString(), QString(), QString(), parent)
    {
        const ColorScheme& s = Theme::scheme();
        auto* leading = new QWidget(this);
        auto* layout = new QHBoxLayout(leading);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        avatar = new QLabel(leading);
        avatar->setFixedSize(2 * kAvatarRadius, 2 * kAvatarRadius);
        layout->addWidget(avatar);
        layout->addSpacing(6);
        name = singleLine(leading);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        layout->addWidget(name);
        team = singleLine(leading);
        layout->addWidget(team);
        year = singleLine(leading, s.outline);
        layout->addWidget(year);
        setLeadingWidget(leading);

        auto* trailing = new QWidget(this);
        auto* end = new QHBoxLayout(trailing);
        end->setContentsMargins(0, 0, 0, 0);
        end->setSpacing(4);
        date = singleLine(trailing);
        end->addWidget(date);
        remove = new IconButton(QStringLiteral("close"), QStringLiteral("Retirer"), trailing);
        end->addWidget(remove);
        setTrailingWidget(trailing);
        // The compact rows of the editor's column.
        QWidget::layout()->setContentsMargins(0, 6, 0, 6);
    }

    qsizetype position = -1;
    std::optional<QString> photoPath;
    bool photoShown = false;
    QLabel* avatar;
    QLabel* name;
    QLabel* team;
    QLabel* year;
    QLabel* date;
    IconButton* remove;
};

BirthdayPeopleView::BirthdayPeopleView(BirthdayPeopleModel* model, QWidget* parent)
    : LazyRowList(parent), model_(model), photos_(kPhotoCacheEntries)
{
    setSource(this);
    setRecycling(true);
    setRowNavigation(true);
    setAccessibleName(QStringLiteral("Personnes"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    placeholder_ = BirthdayAvatar::placeholder(kAvatarRadius);

    // Every row has the height of one made for a sample person.
    {
        PersonRow sample(nullptr);
        sample.name->setText(QStringLiteral("Ninon"));
        sample.team->setText(QStringLiteral(" · Atelier"));
        sample.date->setText(QStringLiteral("7 nov."));
        rowHeight_ = std::max(sample.sizeHint().height(), sample.minimumHeight());
    }

    connect(model_, &QAbstractItemModel::modelReset, this, &LazyRowList::reset);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &LazyRowList::reset);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &LazyRowList::reset);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &LazyRowList::reset);
    connect(model_, &QAbstractItemModel::dataChanged, this, &LazyRowList::reset);
    reset();
}

BirthdayPeopleView::~BirthdayPeopleView() = default;

QList<ListRow*> BirthdayPeopleView::rows() const
{
    QList<ListRow*> list;
    for (QWidget* row : builtRows())
        list.append(static_cast<PersonRow*>(row));
    return list;
}

ListRow* BirthdayPeopleView::personRow(qsizetype position) const
{
    return static_cast<PersonRow*>(rowWidget(int(position)));
}

IconButton* BirthdayPeopleView::removeButtonOf(ListRow* row)
{
    return row ? static_cast<PersonRow*>(row)->remove : nullptr;
}

ListRow* BirthdayPeopleView::showRow(qsizetype position)
{
    ensureRowVisible(int(position));
    return personRow(position);
}

int BirthdayPeopleView::rowCount() const
{
    return int(model_->size());
}

QString BirthdayPeopleView::rowKey(int row) const
{
    return QString::number(row);
}

QString BirthdayPeopleView::rowSignature(int row) const
{
    const BirthdayEntry& person = model_->people()[row];
    return BirthdayPeopleModel::describe(person) + QChar(0) + person.fullName() + QChar(0)
        + person.photoPath.value_or(QString());
}

int BirthdayPeopleView::estimatedRowHeight(int, int) const
{
    return rowHeight_;
}

QWidget* BirthdayPeopleView::buildRow(int row, QWidget* parent)
{
    PersonRow* widget = makePersonRow(parent);
    bind(widget, row);
    return widget;
}

bool BirthdayPeopleView::updateRow(int row, QWidget* widget)
{
    bind(static_cast<PersonRow*>(widget), row);
    return true;
}

BirthdayPeopleView::PersonRow* BirthdayPeopleView::makePersonRow(QWidget* parent)
{
    auto* row = new PersonRow(parent);
    ++made_;
    row->setFixedHeight(rowHeight_);
    row->remove->setProperty("focusKey", QStringLiteral("remove"));
    connect(row, &QAbstractButton::clicked, this, [this, row] {
        if (row->position >= 0)
            emit editRequested(row->position);
    });
    connect(row->remove, &QAbstractButton::clicked, this, [this, row] {
        if (row->position >= 0)
            emit removeRequested(row->position);
    });
    return row;
}

void BirthdayPeopleView::bind(PersonRow* row, qsizetype position)
{
    const BirthdayEntry& person = model_->people()[position];
    row->position = position;
    row->name->setText(person.fullName());
    row->team->setText(person.team.isEmpty() ? QString() : QStringLiteral(" · ") + person.team);
    row->team->setVisible(!person.team.isEmpty());
    row->year->setText(person.year ? QStringLiteral(" · ") + QString::number(*person.year) : QString());
    row->year->setVisible(person.year.has_value());
    const QString date = model_->data(model_->index(int(position)), BirthdayPeopleModel::DateRole).toString();
    row->date->setText(date);
    row->setAccessibleName(BirthdayPeopleModel::describe(person));
    row->remove->setAccessibleDescription(person.fullName());
    row->photoPath = person.photoPath;
    row->avatar->setPixmap(avatarFor(position));
    row->photoShown = !person.photoPath || photos_.contains(*person.photoPath);
    // Its photo is decoded now that the row comes into view, as loads allow
    // (the others once a load ends).
    if (!row->photoShown && loading_.size() < kPhotoLoads && !loading_.contains(*person.photoPath)) {
        loading_.insert(*person.photoPath);
        loadPhoto(*person.photoPath);
    }
}


QPixmap BirthdayPeopleView::avatarFor(qsizetype position)
{
    const BirthdayEntry& person = model_->people()[position];
    if (person.photoPath) {
        if (const QPixmap* photo = photos_.object(*person.photoPath))
            return *photo;
        return placeholder_;
    }
    const QString letter = BirthdayAvatar::letterOf(person.name);
    auto found = letters_.constFind(letter);
    if (found == letters_.cend()) {
        if (letters_.size() >= 256)  // first names in many scripts: kept bounded
            letters_.clear();
        found = letters_.insert(letter, BirthdayAvatar::pixmap(std::nullopt, person.name, kAvatarRadius));
    }
    return *found;
}

void BirthdayPeopleView::requestPhotos()
{
    for (QWidget* widget : builtRows()) {
        auto* row = static_cast<PersonRow*>(widget);
        if (loading_.size() >= kPhotoLoads)
            return;
        if (row->photoShown || !row->photoPath || loading_.contains(*row->photoPath))
            continue;
        if (photos_.contains(*row->photoPath)) {
            row->avatar->setPixmap(*photos_.object(*row->photoPath));
            row->photoShown = true;
            continue;
        }
        loading_.insert(*row->photoPath);
        loadPhoto(*row->photoPath);
    }
}

QCoro::Task<void> BirthdayPeopleView::loadPhoto(QString path)
{
    QPointer<BirthdayPeopleView> self(this);
    auto decoding = runInBackground([path] { return BirthdayAvatar::photo(path, kAvatarRadius); });
    const QImage picture = co_await std::move(decoding);
    if (!self)
        co_return;
    loading_.remove(path);
    ++decoded_;
    // A photo that cannot be read shows the letter, as without a photo.
    QPixmap shown;
    for (QWidget* widget : builtRows()) {
        auto* row = static_cast<PersonRow*>(widget);
        if (row->photoPath != path)
            continue;
        if (shown.isNull()) {
            shown = picture.isNull() ? BirthdayAvatar::pixmap(std::nullopt, row->name->text(), kAvatarRadius)
                                     : QPixmap::fromImage(picture);
        }
        row->avatar->setPixmap(shown);
        row->photoShown = true;
    }
    if (!shown.isNull())
        photos_.insert(path, new QPixmap(shown));
    else if (!picture.isNull())
        photos_.insert(path, new QPixmap(QPixmap::fromImage(picture)));
    requestPhotos();
}
