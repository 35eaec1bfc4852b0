/*
 * Builds section III from the table items::sectionIII(): each entry becomes an optional lead line
 * with an info button, followed by tick boxes bound to its columns. The first three boxes of the
 * second entry (item 14) are kept in m_bodies and allow at most one tick at a time: bodyClicked
 * handles clicks, and loaded sets the same states from the stored row.
 */
#include "pagesectioniii.h"

#include "pagehelpers.h"

#include "bindings.h"
#include "captionedcheck.h"
#include "fmdeklaraciaedit.h"
#include "items13to36.h"
#include "pagebuilder.h"
#include "rowsource.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

namespace kesp::declaration {

namespace items = storage::items;

using pages::kIndent;
using pages::text;

namespace {

QString nameOf(const items::Tick &t)
{
    return QStringLiteral("chk") + QLatin1String(t.column);
}

} // namespace

PageSectionIII::PageSectionIII(TfmDeklaraciaEdit &editor)
    : QObject(&editor)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("pageSectionIII"));
    build();
}

void PageSectionIII::build()
{
    PageBuilder b(m_editor, Page);
    b.heading(QStringLiteral("Раздел ІІІ. Организация и управление на БЗР"));
    for (const items::TickItem &item : items::sectionIII()) {
        // An entry with a lead gets a line of its own carrying the info button, and its boxes are
        // indented without one; otherwise each box carries the entry's info code.
        const bool lead = *item.lead != '\0';
        if (lead) {
            b.beginRow();
            b.note(text(item.lead));
            if (item.infoCode > 0)
                b.add(m_editor.makeInfoButton(item.infoCode, b.container()));
            b.stretch();
            b.endRow();
        }
        for (const items::Tick &t : item.boxes)
            captionedCheck(b,
                           nameOf(t),
                           QLatin1String(t.column),
                           PageBuilder::captionOf(QLatin1String(t.column)),
                           lead ? kIndent : 0,
                           lead ? 0 : item.infoCode);
    }

    // Item 14: at most one body.
    const std::vector<items::Tick> &bodies = items::sectionIII().at(1).boxes;
    // Item 14's boxes are found by their place in the table, and at() checks that the entry and
    // the three boxes exist.
    for (int i = 0; i < 3; ++i) {
        const QString name = nameOf(bodies.at(i));
        m_bodies[i] = m_editor.control<QCheckBox>(name);
        if (auto *binding = m_editor.binding<CheckBinding>(name))
            binding->onClick([this, i](bool checked) { bodyClicked(i, checked); });
    }

    // The page holds all its items at once.
    if (QScrollArea *area = m_editor.pageArea(Page))
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void PageSectionIII::bodyClicked(int index, bool checked)
{
    // any is read after the click, so unticking the only ticked box re-enables all three.
    bool any = false;
    for (const auto &box : m_bodies)
        any = any || (box && box->isChecked());
    if (checked) {
        for (int i = 0; i < 3; ++i)
            if (i != index && m_bodies[i])
                m_bodies[i]->setEnabled(false);
    } else if (!any) {
        for (const auto &box : m_bodies)
            if (box)
                box->setEnabled(true);
    }
}

void PageSectionIII::loaded()
{
    storage::RowSource *rows = m_editor.qryDataEdit();
    const std::vector<items::Tick> &bodies = items::sectionIII().at(1).boxes;
    for (int i = 0; i < 3; ++i) {
        // Reads the stored row rather than the boxes: with the second body ticked, the first and
        // third are disabled and the second stays enabled.
        bool otherTicked = false;
        for (int j = 0; j < 3; ++j)
            if (j != i && rows->value(QLatin1String(bodies.at(j).column)).toBool())
                otherTicked = true;
        if (m_bodies[i])
            m_bodies[i]->setEnabled(!otherTicked);
    }
}

} // namespace kesp::declaration
