#pragma once

#include "models/ms365_connection.h"
#include "widgets/linking_machine.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class BusyButton;
class MaterialButton;
class QComboBox;
class QLabel;
class QLineEdit;

// The panel that calendar item editors embed to give a room's calendar a
// Microsoft 365 organisation: it lists the organisations linked on this
// device, picks the one that owns the room's mail address, links a new one
// (an administrator authorises in the browser, possibly on another machine,
// then the operator types the six-digit code shown there) and unlinks one.
//
// It tells its host which organisation is chosen through `onChange` (none:
// no organisation): after the first frame, when the operator picks one, when
// a link is finished, when a refreshed status concerns the chosen one or
// makes it the one the mail address leads to, and after an organisation was
// unlinked or found gone (then `onUnlink` is told its id first). A link being
// made is stored and survives the panel: the next panel resumes waiting on it
// for 48 hours from its start.
class Ms365OrganisationPicker : public QFrame {
    Q_OBJECT
public:
    using OnChange = std::function<void(std::optional<Ms365Connection>)>;
    using OnUnlink = std::function<void(QString)>;

    Ms365OrganisationPicker(std::optional<QString> chosenId, QString mail, OnChange onChange, OnUnlink onUnlink = {},
                            QWidget* parent = nullptr);
    ~Ms365OrganisationPicker() override;

    // The host's mail address changed: while the choice follows the address
    // and nothing is being linked, the organisation it leads to is chosen.
    void setMailAddress(const QString& mail);

    Ms365LinkingMachine* linking() const { return machine_; }
    const QList<Ms365Connection>& organisations() const { return organisations_; }
    const std::optional<Ms365Connection>& selection() const { return selection_; }
    bool isMissing() const { return missing_; }
    QComboBox* organisationList() const { return list_; }
    QLineEdit* codeField() const { return code_; }

    // The first organisation with a screen key, in stored order, whose
    // domains hold the domain of `mail`; none without one.
    static std::optional<Ms365Connection> bestFor(const QList<Ms365Connection>& organisations, const QString& mail);

private:
    QCoro::Task<void> load();
    QCoro::Task<void> refreshOrganisation(Ms365Connection organisation);
    QCoro::Task<void> finish(Ms365Connection organisation);
    QCoro::Task<void> unlink();
    // Removes the organisation from the store and shows the stored list
    // again; false when the panel went away meanwhile.
    QCoro::Task<bool> forgetOrganisation(QString id);
    void startLinking();
    void copyLink();
    void notifyAfterFrame();
    QList<Ms365Connection> usable() const;
    void refresh();

    Ms365LinkingMachine* machine_;
    std::optional<QString> chosenId_;
    QString mail_;
    OnChange onChange_;
    OnUnlink onUnlink_;
    QList<Ms365Connection> organisations_;
    std::optional<Ms365Connection> selection_;
    bool missing_ = false;
    bool following_ = false;
    bool linkCopied_ = false;

    QWidget* loading_;
    QWidget* idle_;
    QWidget* waiting_;
    QWidget* confirm_;
    QLabel* missingLine_;
    QLabel* single_;
    QComboBox* list_;
    QLabel* explanation_;
    QLabel* warning_;
    BusyButton* link_;
    MaterialButton* linkAnother_;
    MaterialButton* unlink_;
    QLabel* hint_;
    MaterialButton* copy_;
    MaterialButton* reopen_;
    MaterialButton* haveCode_;
    MaterialButton* cancel_;
    QLineEdit* code_;
    MaterialButton* back_;
    MaterialButton* validate_;
    QLabel* error_;
};
