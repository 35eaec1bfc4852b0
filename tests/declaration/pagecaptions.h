#pragma once

#include "bindings.h"
#include "columncatalogue.h"
#include "fmdeklaraciaedit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QStringList>

// What a person reads beside the controls of a page, against the column catalogue.
namespace kesp::test {

// The caption a person reads for a control: the label that names it as its buddy, else
// its own text (a tick box) or title (a group of answers).
inline QString shownCaption(QWidget *page, QWidget *control)
{
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->buddy() == control)
            return label->text();
    if (auto *box = qobject_cast<QCheckBox *>(control))
        return box->text();
    if (auto *group = qobject_cast<QGroupBox *>(control))
        return group->title();
    return {};
}

// Every text the page shows in a label, on a button or as a group's title.
inline QSet<QString> pageTexts(QWidget *page)
{
    QSet<QString> texts;
    for (QLabel *label : page->findChildren<QLabel *>())
        texts.insert(label->text().trimmed());
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>())
        texts.insert(button->text().trimmed());
    for (QGroupBox *group : page->findChildren<QGroupBox *>())
        texts.insert(group->title().trimmed());
    return texts;
}

// The faults of the captions of the page's controls, one line each: a control with a
// caption of its own shows the catalogue's caption of its column; one shown without a
// caption has the catalogue's caption elsewhere on the page (its row's or its item's title);
// a group of answers shows the answers the catalogue lists. A trailing blank is no
// difference. Controls named in `ownCaption` show another caption on purpose.
inline QStringList
captionFaults(declaration::TfmDeklaraciaEdit &form, int page, const QSet<QString> &ownCaption = {})
{
    QWidget *content = form.pageContent(page);
    const QSet<QString> texts = pageTexts(content);
    QStringList faults;
    for (declaration::Binding *b : form.bindings().all()) {
        QWidget *control = b->control();
        if (!content->isAncestorOf(control) || ownCaption.contains(control->objectName()))
            continue;
        const storage::ColumnDef *c =
            storage::ColumnCatalogue::find(QStringLiteral("DEKLARACIA"), b->column());
        if (!c)
            c = storage::ColumnCatalogue::find(QStringLiteral("DEKLARACIA2"), b->column());
        if (!c)
            continue;
        const QString expected = c->caption().trimmed();
        const QString shown = shownCaption(content, control).trimmed();
        const QString name = control->objectName();
        if (!shown.isEmpty() && shown != expected)
            faults << QStringLiteral("%1 shows \"%2\", the catalogue has \"%3\"")
                          .arg(name, shown, expected);
        else if (shown.isEmpty() && !expected.isEmpty() && !texts.contains(expected))
            faults << QStringLiteral("%1: \"%2\" is nowhere on the page").arg(name, expected);
        if (auto *group = qobject_cast<QGroupBox *>(control)) {
            QStringList listed;
            for (const storage::ColumnChoice &choice : c->choices())
                listed << choice.text;
            QStringList buttons;
            for (QAbstractButton *button : group->findChildren<QAbstractButton *>())
                buttons << button->text();
            if (!listed.isEmpty() && buttons != listed)
                faults << QStringLiteral("%1 offers %2, the catalogue lists %3")
                              .arg(name,
                                   buttons.join(QLatin1Char('/')),
                                   listed.join(QLatin1Char('/')));
        }
    }
    return faults;
}

} // namespace kesp::test

// Fails the test with every caption fault of the page listed.
#define KESP_VERIFY_CAPTIONS(...)                                                                  \
    do {                                                                                           \
        const QStringList faults = kesp::test::captionFaults(__VA_ARGS__);                         \
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));                    \
    } while (false)
