/*
 * Builds the "Приложение №4" page: two groups of boxes, one radio group per entry of
 * appendix4Answers, and a single count as item 13. The appendix box and each load of the second
 * row source both call EnableAppendix4. EnableAppendix4 opens or closes the groups named pnlPr4T1
 * to pnlPr4T13 together; there are no other dependencies between controls here.
 */
#include "pageappendix4.h"

#include "appendixitems.h"
#include "bindings.h"
#include "fmdeklaraciaedit.h"
#include "pagebuilder.h"
#include "pagehelpers.h"

#include <QCheckBox>
#include <QLabel>

namespace kesp::declaration {

namespace {

constexpr char kAppendix[] = "P4_PRIL_E_POPULNENO";
// The highest item number. EnableAppendix4 finds groups as "pnlPr4T" plus 1 to kItems, so an item
// group named any other way is never switched.
constexpr int kItems = 13;

} // namespace

PageAppendix4::PageAppendix4(TfmDeklaraciaEdit &editor)
    : m_editor(editor)
{
    build();
    pages::onAppendixSwitch(m_editor, QStringLiteral("chkPrilojenie4"), kAppendix, [this](bool on) {
        EnableAppendix4(on);
    });
    m_editor.onRowsLoaded(m_editor.qryDataEdit2(), [this] {
        // Runs on every load, so the items follow the stored appendix tick of the row just loaded.
        EnableAppendix4(pages::tickedIn(m_editor.qryDataEdit2(), kAppendix));
    });
}

void PageAppendix4::build()
{
    PageBuilder b(m_editor, Page);
    b.setCaptionWidth(0);

    b.check(QStringLiteral("chkPrilojenie4"),
            QLatin1String(kAppendix),
            QStringLiteral("Приложение №4"));
    b.note(QStringLiteral("Приложението се попълва от предприятията, в които се извършват "
                          "сондажни работи и/или такива, в които се извършва добиване на подземни "
                          "богатства чрез сондиране"))
        ->setWordWrap(true);

    // Makes one group box holding a check box per column, named "chk" plus the column. It captures
    // the builder by reference and is used only within build.
    auto boxes =
        [&b](const char *group, const char *caption, std::initializer_list<const char *> columns) {
            b.beginItem(QLatin1String(group), QString::fromUtf8(caption));
            for (const char *column : columns)
                b.check(QStringLiteral("chk") + QLatin1String(column), QLatin1String(column));
            b.end();
        };
    boxes("pnlPr4T1",
          "1. Данни за работния участък и типа дейност:",
          {"P4_DOBIV_MIN_SUR", "P4_GEOLOGO_PROUCHV", "P4_PODG_ZA_PRODAJBA"});
    boxes("pnlPr4T2", "2. Местонахождение", {"P4_DOBIV_SUSHA", "P4_DOBIV_MORE"});

    for (const storage::AppendixAnswer &a : storage::appendix4Answers()) {
        b.beginItem(QLatin1String(a.group), PageBuilder::itemTitleOf(QLatin1String(a.column)));
        b.radio(QLatin1String(a.control), QLatin1String(a.column));
        b.end();
    }

    // Item 13 is a count under the count's caption as the item's title.
    const QString breathing = QStringLiteral("P4_OSIG_SREDSTVA_BROI");
    b.beginItem(QStringLiteral("pnlPr4T13"), PageBuilder::captionOf(breathing));
    b.count(QStringLiteral("edtP4_OSIG_SREDSTVA_BROI"), breathing, QString());
    b.end();
}

void PageAppendix4::EnableAppendix4(bool on)
{
    // Each item group is enabled or disabled by its object name, using the same row source the
    // page's bindings were built on.
    for (int item = 1; item <= kItems; ++item)
        m_editor.EnableGroup(
            m_editor.control(QStringLiteral("pnlPr4T%1").arg(item)), on, m_editor.qryDataEdit2());
}

} // namespace kesp::declaration
