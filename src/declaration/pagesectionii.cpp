/*
 * Builds section II of the declaration editor and keeps its derived values in step with the row
 * being edited. The constructor sets up place lookups for the seat, lays out items 5 to 12 through
 * one PageBuilder, then hooks column and control events; the hooks look up bindings and widgets by
 * name, so they must come after building. Counts of item 10 flow from men and women to the group
 * total (UpdateNaetiTotal), and from the totals of 10.1 and 10.2 to the grand total
 * (UpdateNaetiLica); the 10.1 total also opens or closes item 11. Item 8's answer governs its
 * subdivision list, and answering "НЕ" with rows present deletes them after a confirmation.
 */
#include "pagesectionii.h"

#include "columncatalogue.h"
#include "database.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "listmodel.h"
#include "pagebuilder.h"
#include "pagehelpers.h"
#include "placelookups.h"
#include "rowsource.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <limits>

namespace kesp::declaration {

using storage::RowSource;
using namespace pages;

namespace {

// Pixel widths handed to the builder: the caption column of item lines, and the name boxes of
// items 5 and 6.
constexpr int kCaptionWidth = 230;
constexpr int kNameWidth = 520;
// The caption column of the count table and of the counts of items 11 and 12.
constexpr int kRowCaptionWidth = 470;

// Item 8's answer column: 1 opens the subdivision list, 2 offers to delete its rows, and a stored
// 0 is turned into no answer by editStarted.
const QString kPodrazdelenia = QStringLiteral("II_IS_PODRAZDELENIA");
// Name under which the editor holds the subdivision list; it is used to find, enable and refresh
// that list.
const QString kPodrazdeleniaList = QStringLiteral("qryPodrazdelenia");
// Totals of 10.1 and 10.2, whose sum is written to kNaetiLica; connectCounts gives these two
// totals handlers of their own.
const QString kNaetiO = QStringLiteral("II_NAETI_O");
const QString kDrLiceO = QStringLiteral("II_NAETI_DR_LICE_O");
const QString kNaetiLica = QStringLiteral("II_NAETI_LICA");
const QString kDeleteQuestion =
    QStringLiteral("Сигурни ли сте, че желаете да маркирате \"Не\" - така щебъдат изтрити всички "
                   "въведени към момента поделения?");

// The groups of item 10 in screen order, each a total, men and women; the row's caption is
// that of its columns. The sub-groups of 10.1 are indented.
struct Group
{
    // Column prefix: appending O, M or J gives the total, men and women columns, e.g. II_NAETI_
    // gives II_NAETI_O, II_NAETI_M and II_NAETI_J.
    const char *prefix;
    // True for the rows shown indented under 10.1; their totals are built the same way but take no
    // part in the grand total.
    bool subgroup;
};
// Read by both buildCounts and connectCounts, so an entry here gets both its screen row and its
// change handlers. Only II_NAETI_ and II_NAETI_DR_LICE_ feed kNaetiLica.
const Group kGroups[] = {
    {"II_NAETI_", false},
    {"II_NAETI_SROCHNO_", true},
    {"II_NAETI_TNR_", true},
    {"II_NAETI_NAD55_", true},
    {"II_NAETI_POD25_", true},
    {"II_NAETI_ES_", true},
    {"II_NAETI_EIP_", true},
    {"II_NAETI_DR_DARJ_", true},
    {"II_NAETI_DR_LICE_", false},
};

// Counts of items 11 and 12, each on a line under its caption.
const char *const kTrudoustroyavane[] = {
    "II_MESTA_ZA_TRUDUOST",
    "II_ZAETI_TRUDOUST",
    "II_MESTA_S_TU",
    "II_TRUDOUST_BREMENNI",
};
// Counts of item 12; unlike those of item 11 they sit directly in their item, with no panel that
// can be switched off.
const char *const kRights[] = {
    "II_NORMALEN_RAB_DEN",
    "II_DOP_OTPUSK",
    "II_BEZPLATNA_HRANA",
};

// Every caption of item 10 and of items 11 and 12 has the same width, so the count boxes line up
// in one column; sub-groups move 18 pixels to the right.
QLabel *rowCaption(PageBuilder &b, const QString &caption, bool indented)
{
    return pages::rowCaption(b, caption, kRowCaptionWidth, indented ? 18 : 0);
}

// One line per count: its caption, then the count's box.
template<std::size_t N> void countLines(PageBuilder &b, const char *const (&counts)[N])
{
    // countLine leaves its row open, so each count closes its own row; N is taken from the array's
    // type.
    for (const char *c : counts) {
        countLine(b, QLatin1String(c), kRowCaptionWidth);
        b.endRow();
    }
}

} // namespace

// Parented to the editor, so Qt deletes the page together with the editor.
PageSectionII::PageSectionII(TfmDeklaraciaEdit &editor)
    : QObject(&editor)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("pageSectionII"));
    // The lookups for item 5's seat are made before build, because build takes the municipality
    // and place lists from m_places.
    m_places = new PlaceLookups(editor,
                                {
                                    QStringLiteral("II_"),
                                    QStringLiteral("ADOQuery1"),
                                    QStringLiteral("qryGradove2"),
                                    &TfmDeklaraciaEdit::viIIOblast,
                                    &TfmDeklaraciaEdit::viIIObshtina,
                                });
    // Order matters: build creates the radio binding and the named controls that
    // connectSubdivisions and connectCounts look up; called earlier, they would find nothing.
    build();
    connectSubdivisions();
    connectCounts();
}

void PageSectionII::build()
{
    // The display column shared by all three place lookups.
    const QString n = QStringLiteral("NAIMENOVANIE");
    PageBuilder b(m_editor, Page);
    b.setCaptionWidth(kCaptionWidth);
    b.heading(QStringLiteral("Раздел ІІ. Данни за предприятието"), 8);

    b.beginItem(QStringLiteral("grpII5"), QStringLiteral("5. Предприятие"), 6);
    b.edit(QStringLiteral("edtIINaimenovanie"), QStringLiteral("II_NAIMENOVANIE"), kNameWidth);
    b.beginRow();
    // The region list comes from the shared PlaceLookups::regions, while the municipality and
    // place lists come from this page's own m_places.
    b.lookup(QStringLiteral("cbIIOblast"),
             QStringLiteral("II_OBLAST_CODE"),
             PlaceLookups::regions(m_editor),
             QStringLiteral("OBLAST_CODE"),
             n,
             true,
             200);
    b.lookup(QStringLiteral("lcb_II_OBSHTINA"),
             QStringLiteral("II_OBSHTINA_CODE"),
             m_places->municipalities(),
             QStringLiteral("OBSHTINA_CODE"),
             n,
             true,
             200);
    b.lookup(QStringLiteral("cbIIGrad"),
             QStringLiteral("II_GRAD_CODE"),
             m_places->places(),
             QStringLiteral("GRAD_CODE"),
             n,
             true,
             200);
    b.endRow();
    pages::addressLines(b,
                        {{{"edtIIPK", "II_POSHTENSKI_KOD", 60, true},
                          {"edtIIJK", "II_JILISHTEN_KOMPLEKS", 180},
                          {"edtIIUlica", "II_ULICA", 260}},
                         {{"edtIIBlok", "II_BLOK_NO", 70},
                          {"edtIIVhod", "II_BLOK_VHOD", 40},
                          {"edtIIEtaj", "II_BLOK_ETAJ", 50},
                          {"edtIIApartamentNo", "II_BLOK_APARTAMENT", 70}},
                         {{"edtIITelefon", "II_TELEFON", 220}, {"edtIIEMail", "II_EMAIL", 300}}});
    b.end();

    b.beginItem(QStringLiteral("grpII6"), QStringLiteral("6. Ръководител на предприятието"));
    b.edit(QStringLiteral("edtIILKIme"), QStringLiteral("II_RAKOVODITEL_IMENA"), kNameWidth);
    b.edit(QStringLiteral("edtIILKdlajnost"), QStringLiteral("II_RAKOVODITEL_DLAJNOST"), 300);
    b.edit(QStringLiteral("edtIILKTelefon"), QStringLiteral("II_RAKOVODITEL_TELEFON"), 220);
    b.edit(QStringLiteral("edtIILKEMail"), QStringLiteral("II_RAKOVODITEL_EMAIL"), 300);
    b.end();

    b.beginItem(QStringLiteral("grpII7"),
                QStringLiteral("7. Основна и спомагателна дейност, съгласно Класификатора на "
                               "икономическите дейности (КИД 2008)"),
                7);
    // The list is tied to field 35 and gets add, edit and delete buttons under the given names.
    QTableView *activities = b.list(QStringLiteral("qryKID"),
                                    QStringLiteral("grdIIKID"),
                                    35,
                                    {{QStringLiteral("KID_TEKST"), QStringLiteral("Наименование")},
                                     {QStringLiteral("KID_KOD"), QStringLiteral("КИД")}},
                                    QStringLiteral("btnAddKID"),
                                    QStringLiteral("btnEditKID"),
                                    QStringLiteral("btnDeleteKID"));
    tidyGrid(activities, 0);
    // The list's buttons belong to its field: entering them lists the field's rules.
    for (const char *name : {"btnAddKID", "btnEditKID", "btnDeleteKID"})
        m_editor.registerFieldControl(m_editor.control(QLatin1String(name)), 35, MarkKind::Other);
    b.end();

    b.beginItem(QStringLiteral("grpII8"),
                QStringLiteral("8. Поделения на предприятието извън адреса по т.5"));
    // The answer carries no field of its own: the list's field is marked instead.
    b.radio(QStringLiteral("cbIIPoddelenia"),
            kPodrazdelenia,
            0,
            QString(),
            PageBuilder::choicesOf(kPodrazdelenia),
            2);
    // Taken right after the radio is made; the handlers of connectSubdivisions call into it and
    // rely on it not being null.
    m_poddelenia = m_editor.binding<RadioBinding>(QStringLiteral("cbIIPoddelenia"));
    // The subdivision list is tied to field 78 and sits in the panel pnlIIPoddelenia; its group is
    // what item 8's answer enables or disables.
    QTableView *subdivisions = b.list(
        kPodrazdeleniaList,
        QStringLiteral("grdIIPoddelenia"),
        78,
        {{QStringLiteral("NAIMENOVANIE"), QStringLiteral("Наименование")},
         {QStringLiteral("BROI_NAETI_LICA"),
          QStringLiteral("Бр. лица"),
          Qt::AlignRight | Qt::AlignVCenter},
         {QStringLiteral("_OBLAST_NAIMENOVANIE"), QStringLiteral("Област")},
         {QStringLiteral("ADRES"), QStringLiteral("Адрес")},
         {QStringLiteral("DEINOST_KID"), QStringLiteral("КИД")},
         {QStringLiteral("RAKOVODITEL"), QStringLiteral("Ръководител (имена, тел., e-mail)")}},
        QStringLiteral("btnAddPodrazdelenie"),
        QStringLiteral("btnEditPodrazdelenie"),
        QStringLiteral("btnDeletePodrazdelenie"),
        QStringLiteral("pnlIIPoddelenia"));
    tidyGrid(subdivisions, 0);
    b.end();

    b.beginItem(QStringLiteral("grpII9"),
                QStringLiteral("9. Големина на предприятието според средносписъчния брой на "
                               "персонала"),
                9);
    b.radio(QStringLiteral("grII_PERSONAL_BROI"), QStringLiteral("II_PERSONAL_BROI"), 4);
    b.end();

    buildCounts(b);
}

void PageSectionII::buildCounts(PageBuilder &b)
{
    b.beginItem(QStringLiteral("grpII10"),
                QStringLiteral("10. Наети лица към датата на подаване на декларацията"),
                10);
    b.beginRow();
    // The grand total is read-only: UpdateNaetiLica writes it from the totals of 10.1 and 10.2.
    b.readOnly(QStringLiteral("edtIIObshtoNaeti"), kNaetiLica, kCountWidth);
    b.note(QStringLiteral("(изчислява се автоматично като сума от т. 10.1 и т. 10.2)"));
    b.endRow();

    // The headings, with the note under the computed column.
    b.beginRow();
    // An empty caption of the shared width keeps the headings above the count columns.
    rowCaption(b, QString(), false);
    for (const char *heading : {"Брой общо", "Мъже", "Жени"}) {
        QLabel *label = b.note(text(heading));
        label->setFixedWidth(kCountWidth);
        label->setAlignment(Qt::AlignCenter);
    }
    b.endRow();
    b.beginRow();
    rowCaption(b, QString(), false);
    QLabel *computed = b.note(QStringLiteral("(изчислява се автом.)"));
    computed->setWordWrap(true);
    computed->setFixedWidth(kCountWidth);
    computed->setAlignment(Qt::AlignCenter);
    b.endRow();

    for (const Group &g : kGroups) {
        const QString prefix = QLatin1String(g.prefix);
        b.beginRow();
        QLabel *caption =
            rowCaption(b, PageBuilder::captionOf(prefix + QLatin1Char('O')), g.subgroup);
        for (const char *suffix : {"O", "M", "J"}) {
            const QString column = prefix + QLatin1String(suffix);
            const QString name = QStringLiteral("edt") + column;
            // The total is read-only and is the caption's buddy; men and women are typed, and each
            // change to them rebuilds the total in countChanged.
            if (*suffix == 'O')
                caption->setBuddy(b.readOnly(name, column, QString(), kCountWidth));
            else
                b.count(name, column, QString(), kCountWidth);
        }
        b.endRow();
    }
    b.end();

    b.beginItem(
        QStringLiteral("grpII11"), QStringLiteral("11. Работни места за трудоустрояване"), 39);
    b.note(QStringLiteral("(Попълва се само ако общата численост на персонала е над 50 души) "));
    // Kept so that enableTrudoustroyavane can switch the four counts of item 11 on and off as one
    // panel.
    m_trudoustroyavane = b.beginPanel(QStringLiteral("pnlII11"));
    countLines(b, kTrudoustroyavane);
    // The first end closes the panel, the second closes item 11.
    b.end();
    b.end();

    b.beginItem(QStringLiteral("grpII12"),
                QStringLiteral("12. Работници и служители, ползващи правото на:"));
    countLines(b, kRights);
    b.end();
}

// --- Item 8 ------------------------------------------------------------------------------

void PageSectionII::connectSubdivisions()
{
    // Stored-value handler: the list's group is open only while the column holds 1; null or any
    // other value closes it, and the edit rows are passed on to EnableGroup.
    m_editor.onColumnChanged(kPodrazdelenia, [this](const QVariant &, const QVariant &now) {
        DetailList *list = m_editor.list(kPodrazdeleniaList);
        if (list && list->group())
            m_editor.EnableGroup(
                list->group(), !now.isNull() && now.toInt() == 1, m_editor.qryDataEdit());
    });

    // "НЕ" with subdivisions entered asks before they all go.
    m_poddelenia->onChange([this](const QVariant &shown) {
        RowSource *rows = m_editor.qryDataEdit();
        // "ДА" opens the list at once, so that Tab from the answer goes on into it.
        if (!shown.isNull() && shown.toInt() == 1 && isEditing(rows)) {
            if (DetailList *list = m_editor.list(kPodrazdeleniaList); list && list->group())
                m_editor.EnableGroup(list->group(), true, rows);
            return;
        }
        // Only 2 goes on towards deletion; null and every other value stop here.
        if (shown.isNull() || shown.toInt() != 2)
            return;
        DetailList *list = m_editor.list(kPodrazdeleniaList);
        // There is nothing to ask when not editing, or when the list is closed or already empty.
        if (!isEditing(rows) || !list || !list->model()->isOpen() || list->model()->isEmpty())
            return;
        if (!dialogs().confirm(kDeleteQuestion)) {
            // Declining shows the answer as 1 again, so the list and its rows stay as they were.
            m_poddelenia->setShownValue(1);
            return;
        }
        // Deletes every subdivision of this declaration by its DEKLARACIA_CODE directly in the
        // database, then refreshes the list so the grid shows what remains.
        const QVariant code = rows->value(QStringLiteral("DEKLARACIA_CODE"));
        storage::exec(rows->database(),
                      QStringLiteral("delete from II_PODRAZDELENIEA where DEKLARACIA_CODE = ?"),
                      {code});
        m_editor.refreshList(kPodrazdeleniaList);
    });
}

// --- Items 10 and 11 -------------------------------------------------------------------------

void PageSectionII::connectCounts()
{
    // For each group, men and women go through countChanged, and the change of the group's total
    // drives whatever depends on it.
    for (const Group &g : kGroups) {
        const QString prefix = QLatin1String(g.prefix);
        for (const char *suffix : {"M", "J"}) {
            const QString column = prefix + QLatin1String(suffix);
            m_editor.onColumnChanged(
                column, [this, prefix, column](const QVariant &oldValue, const QVariant &newValue) {
                    countChanged(prefix, column, oldValue, newValue);
                });
        }
        const QString total = prefix + QLatin1Char('O');
        // The 10.1 total feeds the grand total and also decides whether item 11 is open.
        if (total == kNaetiO) {
            m_editor.onColumnChanged(total, [this](const QVariant &, const QVariant &) {
                UpdateNaetiLica();
                enableTrudoustroyavane();
            });
        } else if (total == kDrLiceO) {
            m_editor.onColumnChanged(total, [this](const QVariant &, const QVariant &) {
                UpdateNaetiLica();
                m_editor.RecheckFieldRules(PageBuilder::codeOf(kDrLiceO), true);
            });
        } else {
            // The totals of the sub-groups of 10.1 only re-check their own rules.
            m_editor.onColumnChanged(total, [this, total](const QVariant &, const QVariant &) {
                m_editor.RecheckFieldRules(PageBuilder::codeOf(total), true);
            });
        }
    }
    // Leaving a count of 10.1 or 10.2 re-checks the totals built from it.
    for (const char *column :
         {"II_NAETI_M", "II_NAETI_J", "II_NAETI_DR_LICE_M", "II_NAETI_DR_LICE_J"}) {
        m_editor.onControlExit(QStringLiteral("edt") + QLatin1String(column), [this] {
            m_editor.RecheckFieldRules(PageBuilder::codeOf(kNaetiO), true);
            m_editor.RecheckFieldRules(PageBuilder::codeOf(kNaetiLica), true);
        });
    }
}

void PageSectionII::loaded()
{
    enableTrudoustroyavane();
}

void PageSectionII::editStarted()
{
    RowSource *rows = m_editor.qryDataEdit();
    const QVariant podrazdelenia = rows->value(kPodrazdelenia);
    DetailList *list = m_editor.list(kPodrazdeleniaList);
    // The list's group is closed unless the stored answer is exactly 1.
    if (list && list->group() && (podrazdelenia.isNull() || podrazdelenia.toInt() != 1))
        m_editor.EnableGroup(list->group(), false, rows);
    // An empty value is left alone, so that opening changes nothing.
    if (!podrazdelenia.isNull() && podrazdelenia.toInt() == 0)
        rows->setValue(kPodrazdelenia, QVariant());
}

void PageSectionII::countChanged(const QString &prefix,
                                 const QString &column,
                                 const QVariant &oldValue,
                                 const QVariant &newValue)
{
    RowSource *rows = m_editor.qryDataEdit();
    // Changes made outside editing are ignored, as are those made while m_reverting is set; that
    // flag goes to revertCount together with the old value.
    if (m_reverting || !isEditing(rows))
        return;
    // A negative count is replaced by 0: typing -5 into II_NAETI_M stores 0, and the second run
    // then builds the total from 0.
    if (!newValue.isNull() && newValue.toLongLong() < 0) {
        rows->setValue(column, 0); // runs this again with 0
        return;
    }
    // When the total would not fit, the typed count goes back to oldValue and the total stays as
    // it was.
    if (!UpdateNaetiTotal(prefix))
        revertCount(rows, column, oldValue, m_reverting);
}

bool PageSectionII::UpdateNaetiTotal(const QString &prefix)
{
    RowSource *rows = m_editor.qryDataEdit();
    // Example: II_NAETI_M = 30 and II_NAETI_J = 25 give 55 for II_NAETI_O, as long as 55 does not
    // exceed kMaxCount.
    const qint64 total =
        countOf(rows, prefix + QLatin1Char('M')) + countOf(rows, prefix + QLatin1Char('J'));
    if (total > kMaxCount)
        return false;
    // The grand total of item 10 must fit as well.
    const QString totalColumn = prefix + QLatin1Char('O');
    // For 10.1 and 10.2 the other group's total is added as well: with II_NAETI_DR_LICE_O at 10,
    // the check becomes 55 + 10 against kMaxCount.
    if (totalColumn == kNaetiO && total + countOf(rows, kDrLiceO) > kMaxCount)
        return false;
    if (totalColumn == kDrLiceO && total + countOf(rows, kNaetiO) > kMaxCount)
        return false;
    // Writing the total fires its column handler, which for 10.1 and 10.2 goes on to
    // UpdateNaetiLica.
    rows->setValue(totalColumn, total);
    return true;
}

void PageSectionII::UpdateNaetiLica()
{
    RowSource *rows = m_editor.qryDataEdit();
    if (!isEditing(rows))
        return;
    // Example: totals of 55 and 10 store 65. A sum above kMaxCount shows an error and leaves the
    // grand total unchanged.
    const qint64 sum = countOf(rows, kNaetiO) + countOf(rows, kDrLiceO);
    if (sum > kMaxCount) {
        dialogs().error(kTooMany);
        return;
    }
    rows->setValue(kNaetiLica, sum);
}

void PageSectionII::enableTrudoustroyavane()
{
    RowSource *rows = m_editor.qryDataEdit();
    // Open only for a loaded row whose 10.1 total is at least TrudoustroyavaneFrom: a total of 49
    // keeps item 11 closed, 50 opens it.
    const bool on =
        rows->isOpen() && !rows->isEmpty() && countOf(rows, kNaetiO) >= TrudoustroyavaneFrom;
    // When the panel is already off during editing and all four counts are null, EnableGroup is
    // skipped, so repeated changes below the threshold do not empty and re-check item 11 again.
    if (!on && isEditing(rows) && m_trudoustroyavane->testAttribute(Qt::WA_Disabled)) {
        // Already off: nothing to empty unless a value got in by other means.
        bool filled = false;
        for (const char *column : kTrudoustroyavane)
            filled = filled || !rows->value(QLatin1String(column)).isNull();
        if (!filled)
            return;
    }
    // Turned off while editing, the group empties its four counts and re-checks their rules.
    m_editor.EnableGroup(m_trudoustroyavane, on, rows);
}

} // namespace kesp::declaration
