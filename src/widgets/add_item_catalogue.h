#pragma once

#include "widgets/add_item_choice.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// One line of the add-item catalogue.
struct AddItemEntry {
    AddItemChoice choice;
    QString icon;  // Material icon name
    QString title;
    QString subtitle;
    bool isNew = false;  // shows the "nouveau" label
};

// One group of the catalogue.
struct AddItemCategory {
    QString key;
    QString icon;
    QString title;
    QList<AddItemEntry> entries;
};

// The two catalogues of the add-item sheet and the search through them.
class AddItemCatalogue {
public:
    AddItemCatalogue() = delete;

    // The catalogue of an ordinary (rectangular) programme, in nine categories.
    static const QList<AddItemCategory>& ordinary();
    // The catalogue of a round programme: the round modules, then photos and
    // videos and the stock photo.
    static const QList<AddItemCategory>& round();
    static const QList<AddItemCategory>& of(bool round) { return round ? AddItemCatalogue::round() : ordinary(); }

    // Lower case, accents dropped from the letters French uses ("œ" gives "o").
    static QString fold(const QString& text);
    // The entries whose title, subtitle or category title holds the search
    // text (folded, without surrounding blanks), each choice once, in
    // catalogue order.
    static QList<AddItemEntry> matches(const QList<AddItemCategory>& categories, const QString& search);

    static QColor categoryColor(const QString& key);
    // The colour of the first category holding the choice; the "public"
    // colour when none does.
    static QColor colorOf(const QList<AddItemCategory>& categories, AddItemChoice choice);
};
