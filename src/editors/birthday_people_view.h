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
//
// Each person of the model has a key of its own for as long as it stays in
// the list, so that a change reaches the list as the rows it touches: a
// person inserted, removed, moved or changed costs that row, whatever the
// length of the list. A row widget kept for reuse is bound to nobody: its
// buttons act on no one.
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
    // The round picture a row shows (the photo, the letter or the
    // placeholder while the photo loads); painted by the row, it is no
    // control of its own for assistive technology.
    static QPixmap avatarOf(ListRow* row);
    // Row widgets made so far (shown or kept for reuse).
    int rowsMade() const { return made_; }
    // Times a row widget was filled with a person so far (a measure of what
    // a change costs).
    int rowsBound() const { return bound_; }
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
    void releaseRow(QWidget* widget) override;

    // The model's changes, as the rows they touch.
    void renumber();
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);
    void onRowsMoved(const QModelIndex& parent, int start, int end, const QModelIndex& destination, int row);
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    PersonRow* makePersonRow(QWidget* parent);
    void bind(PersonRow* row, int position);
    // The position of the person a row widget shows now; -1 for a row kept
    // for reuse.
    int boundPosition(const PersonRow* row) const;

    QPixmap avatarFor(const QString& name, const std::optional<QString>& photoPath);
    void requestPhotos();
    QCoro::Task<void> loadPhoto(QString path);

    BirthdayPeopleModel* model_;
    // The key of each person of the model, in the model's order.
    QList<quint64> ids_;
    quint64 nextId_ = 0;
    int rowHeight_ = 56;
    int made_ = 0;
    int bound_ = 0;

    QPixmap placeholder_;
    QHash<QString, QPixmap> letters_;
    QCache<QString, QPixmap> photos_;
    QSet<QString> loading_;
    int decoded_ = 0;
};
