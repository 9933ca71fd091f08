#pragma once

#include <QCache>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class BirthdayPeopleModel;
class IconButton;
class ListRow;
class QScrollArea;

// The people of the birthdays editor, one compact row each, inside the
// editor's scrolling column. The view is as tall as the whole list, but row
// widgets exist only for the rows in view and a few around them: they are
// reused as the column scrolls, and a change of the model moves or refills
// only the rows it touches. Each row is a real button (a tap or Enter opens
// the person, its "Retirer" button removes it), reached with Tab from the
// control before the list and with the arrow keys, Page Up/Down, Home and End
// from row to row. Photos are decoded off the window's thread when their row
// comes into view, and kept in a bounded cache.
class BirthdayPeopleView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatarRadius = 16;
    // Rows made beyond those in view, above and below.
    static constexpr int kOverscanRows = 4;
    // Decoded photos kept (a few kilobytes each).
    static constexpr int kPhotoCacheEntries = 400;
    // Photos decoded at once.
    static constexpr int kPhotoLoads = 4;

    BirthdayPeopleView(BirthdayPeopleModel* model, QScrollArea* scroller, QWidget* parent);
    ~BirthdayPeopleView() override;

    // The control before the list in the keyboard order.
    void setFocusAnchor(QWidget* before);

    int rowHeight() const { return rowHeight_; }
    // The rows made, in list order: those in view and a few around them.
    QList<ListRow*> rows() const;
    // The made row of the person at `position`, or nullptr.
    ListRow* rowAt(qsizetype position) const;
    // Scrolls the row of the person at `position` into view and gives it.
    ListRow* showRow(qsizetype position);
    // The position of the person a made row shows; -1 for another widget.
    qsizetype positionOf(const QWidget* row) const;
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class PersonRow;

    void onReset();
    void onInserted(int first, int last);
    void onRemoved(int first, int last);
    void onChanged(int first, int last);

    // Makes the rows in view and sets aside those out of it.
    void fillWindow();
    std::pair<qsizetype, qsizetype> windowRange() const;
    PersonRow* takeRow();
    void setAside(PersonRow* row);
    void bind(PersonRow* row, qsizetype position);
    void place(PersonRow* row);
    void chainFocus();
    PersonRow* focusedRow() const;
    // After the person of the focused row went, the focus stays in the list
    // on the row now at `position` (or the last one).
    void keepFocus(PersonRow* focused, qsizetype position);
    bool moveFocus(PersonRow* from, bool onRemove, int key);

    QPixmap avatarFor(qsizetype position);
    void requestPhotos();
    QCoro::Task<void> loadPhoto(QString path);

    BirthdayPeopleModel* model_;
    QPointer<QScrollArea> scroller_;
    QPointer<QWidget> anchor_;
    int rowHeight_ = 56;
    QMap<qsizetype, PersonRow*> shown_;
    QList<PersonRow*> spare_;
    int made_ = 0;

    QPixmap placeholder_;
    QHash<QString, QPixmap> letters_;
    QCache<QString, QPixmap> photos_;
    QSet<QString> loading_;
    int decoded_ = 0;
};
