#pragma once

#include "ui/card.h"

#include <QString>

class BusyButton;
class CircularProgress;
class LinkingMachine;
class MaterialButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The texts of one service's linking card.
struct LinkingCardTexts {
    QString title;
    QString iconName;
    QString connectText;
    QString explanation;  // under "Non connecté."
    QString waitingLine;
};

// A card that links one outside account through a LinkingMachine: its title
// row, then by phase a progress circle, the "Non connecté." view with the
// connect button, the wait for the browser with "Annuler", the six-digit code
// step, or the established link's view (filled in by the service's card), and
// the last message at the bottom. It redraws whenever the machine changes.
class LinkingCard : public Card {
    Q_OBJECT
public:
    // Takes ownership of `machine`.
    LinkingCard(LinkingCardTexts texts, LinkingMachine* machine, QWidget* parent = nullptr);
    ~LinkingCard() override;

    LinkingMachine* machine() const { return machine_; }
    BusyButton* connectButton() const { return connect_; }
    QLineEdit* codeField() const { return code_; }
    QLabel* messageLabel() const { return message_; }

    // The field of the six-digit code: label "Code", large spaced digits, at
    // most 7 characters (room for one separator that the machine drops).
    static QLineEdit* makeCodeField(QWidget* parent);
    // A part of a card shown in one phase: a widget added to `parentLayout`,
    // its own vertical layout returned through `layout`.
    static QWidget* addSection(QVBoxLayout* parentLayout, QVBoxLayout** layout);

protected:
    // Where the service's card lays out the view of an established link.
    QVBoxLayout* connectedLayout() const { return connectedLayout_; }
    // Updates that view from the service's state (called with every redraw).
    virtual void refreshConnected() {}
    void refresh();

private:
    LinkingMachine* machine_;
    QWidget* loading_;
    QWidget* disconnected_;
    QWidget* waiting_;
    QWidget* confirm_;
    QWidget* connected_;
    QVBoxLayout* connectedLayout_;
    BusyButton* connect_;
    MaterialButton* cancelWaiting_;
    MaterialButton* cancelCode_;
    MaterialButton* validate_;
    QLineEdit* code_;
    QLabel* message_;
};
