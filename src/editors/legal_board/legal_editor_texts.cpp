#include "editors/legal_board/legal_editor_texts.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

QString legalSizeLabel(qint64 bytes)
{
    const double mib = double(bytes) / 1048576.0;
    if (mib >= 0.1)
        return QString::number(mib, 'f', 1).replace(u'.', u',') + QStringLiteral(" Mo");
    const qint64 kib = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
    return QString::number(kib) + QStringLiteral(" Ko");
}

QString legalBaseName(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash < 0 ? p : p.mid(slash + 1);
}

QString legalTitleFromFile(const QString& fileName)
{
    QString title = fileName;
    const qsizetype dot = title.lastIndexOf(u'.');
    if (dot > 0)
        title.truncate(dot);
    title.replace(u'_', u' ');
    title = title.trimmed();
    return title.isEmpty() ? QStringLiteral("Document") : title;
}

QString legalDocumentCount(int n)
{
    return QString::number(n) + (n >= 2 ? QStringLiteral(" documents") : QStringLiteral(" document"));
}

QWidget* legalSection(const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 18, 0, 8);
    auto* label = new QLabel(text, box);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("legalSection"));
    QFont font = label->font();
    font.setPixelSize(15);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #2C638A;"));
    layout->addWidget(label);
    return box;
}

QString legalStateText(const QString& state)
{
    if (state == QLatin1String("scheduled"))
        return QStringLiteral("Programmé");
    if (state == QLatin1String("removed"))
        return QStringLiteral("Retiré");
    if (state == QLatin1String("toRemove"))
        return QStringLiteral("À retirer");
    return QStringLiteral("Affiché");
}

QLabel* legalStateChip(const QString& state, QWidget* parent)
{
    QString background = QStringLiteral("#DFF3E4");
    QString foreground = QStringLiteral("#17663A");
    if (state == QLatin1String("scheduled")) {
        background = QStringLiteral("#E3EAF0");
        foreground = QStringLiteral("#3D4C58");
    } else if (state == QLatin1String("removed")) {
        background = QStringLiteral("#F1E4E4");
        foreground = QStringLiteral("#8A2D2D");
    } else if (state == QLatin1String("toRemove")) {
        background = QStringLiteral("#FDEBD3");
        foreground = QStringLiteral("#9A4A00");
    }
    auto* chip = new QLabel(legalStateText(state), parent);
    chip->setTextFormat(Qt::PlainText);
    chip->setObjectName(QStringLiteral("stateChip"));
    QFont font = chip->font();
    font.setPixelSize(11);
    font.setBold(true);
    chip->setFont(font);
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; }")
                            .arg(background, foreground));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

QLabel* legalNote(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 138);"));
    return label;
}

QWidget* legalLabelled(const QString& label, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(4);
    auto* caption = new QLabel(label, box);
    caption->setTextFormat(Qt::PlainText);
    caption->setBuddy(field);
    layout->addWidget(caption);
    field->setParent(box);
    field->setAccessibleName(label);
    field->show();
    layout->addWidget(field);
    return box;
}

QString legalFocusKey(const QWidget* area)
{
    // The window's focus widget: the one that has, or will have again when
    // the window is active, the keyboard focus.
    QWidget* focused = area ? area->window()->focusWidget() : nullptr;
    return focused && area->isAncestorOf(focused) ? focused->property("focusKey").toString() : QString();
}

void legalRestoreFocus(QWidget* area, const QString& key)
{
    if (key.isEmpty())
        return;
    for (QWidget* control : area->findChildren<QWidget*>()) {
        if (control->property("focusKey").toString() == key) {
            control->setFocus();
            return;
        }
    }
}
