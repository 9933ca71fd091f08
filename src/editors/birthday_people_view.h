#pragma once

#include "ui/lazy_row_list.h"

#include <QCache>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QWidget>

class BirthdayPeopleModel;
class IconButton;
class ListRow;

// The people of the birthdays editor, one compact row each, inside the
// editor's scrolling column: a lazy row list keyed by position, whose row
// widgets are reused as the column scrolls and refilled in place when the
// model changes. Each row is a real button (a tap or Enter opens the person,
// its "Retirer" button removes it), reached with Tab from the control before
// the list and with the arrow keys, Page Up/Down, Home and End from row to
// row. Photos are decoded off the window's thread when their row comes into
// view, and kept in a bounded cache.
class BirthdayPeopleView : public LazyRowList, private LazyRowList::Source {
    Q_OBJECT
public:
    static constexpr int kAvatarRadius = 16;
    // Decoded photos kept (a few kilobytes each).
    static constexpr int kPhotoCacheEntries = 400;
    // Photos decoded at once.
    static constexpr int kPhotoLoads = 4;

    BirthdayPeopleView(BirthdayPeopleModel* model, QWidget* parent);
    ~BirthdayPeopleView() override;

    int rowHeight() const { return rowHeight_; }
    // The rows made, in list order: those in view and a few around them.
    QList<ListRow*> rows() const;
    // The made row of the person at `position`, or nullptr.
    ListRow* personRow(qsizetype position) const;
    // Scrolls the row of the person at `position` into view and gives it.
    ListRow* showRow(qsizetype position);
    // The position of the person a made row shows; -1 for another widget.
    qsizetype positionOf(const QWidget* row) const { return rowOfWidget(row); }
    // The "Retirer" button of a made row.
    static IconButton* removeButtonOf(ListRow* row);
    // Row widgets made so far (shown or kept for reuse).
    int rowsMade() const { return made_; }
    // Photos decoded so far (a measure of the lazy loading).
    int photosDecoded() const { return decoded_; }
    bool isLoadingPhotos() const { return !loading_.isEmpty(); }

signals:
    void editRequested(qsizetype position);
    void removeRequested(qsizetype position);

private:
    class PersonRow;

    int rowCount() const override;
    QString rowKey(int row) const override;
    QString rowSignature(int row) const override;
    int estimatedRowHeight(int row, int width) const override;
    QWidget* buildRow(int row, QWidget* parent) override;
    bool updateRow(int row, QWidget* widget) override;

    PersonRow* makePersonRow(QWidget* parent);
    void bind(PersonRow* row, qsizetype position);

    QPixmap avatarFor(qsizetype position);
    void requestPhotos();
    QCoro::Task<void> loadPhoto(QString path);

    BirthdayPeopleModel* model_;
    int rowHeight_ = 56;
    int made_ = 0;

    QPixmap placeholder_;
    QHash<QString, QPixmap> letters_;
    QCache<QString, QPixmap> photos_;
    QSet<QString> loading_;
    int decoded_ = 0;
};
