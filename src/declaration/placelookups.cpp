/*
 * Builds the region, municipality and place lists for one address and keeps the last two narrowed
 * by the codes of the row being edited. regions() makes one region list per editor, and the
 * PlaceLookups of both addresses share it. Each instance re-reads its two lists just before the
 * edit rows open, using the codes the editor remembers. After the row loads, it re-reads a list
 * only when the codes that list was read with differ from the row's. A change of the region or
 * municipality column empties the dependent columns of a row in edit and re-reads the lists.
 */
#include "placelookups.h"

#include "datasetroutines.h"
#include "fmdeklaraciaedit.h"
#include "listmodel.h"
#include "pagebuilder.h"
#include "rowsource.h"

namespace kesp::declaration {

using storage::ListModel;
using storage::RowSource;

namespace {

const QString kRegionsName = QStringLiteral("qryOblasti");
const QString kRegionsSql =
    QStringLiteral("select OBLAST_CODE, NAIMENOVANIE from OBLASTI order by NAIMENOVANIE");
const QString kMunicipalitiesSql =
    QStringLiteral("select OBSHTINA_CODE, NAIMENOVANIE from OBSHTINI where OBLAST_CODE = "
                   ":OBLAST_CODE order by NAIMENOVANIE");
const QString kPlacesSql =
    QStringLiteral("select GRAD_CODE, NAIMENOVANIE from GRADOVE where OBLAST_CODE = :OBLAST_CODE "
                   "and OBSHTINA_CODE = :OBSHTINA_CODE order by NAIMENOVANIE");
const QString kOblastParam = QStringLiteral("OBLAST_CODE");
const QString kObshtinaParam = QStringLiteral("OBSHTINA_CODE");

// Each list is parented to the editor, so it lives as long as the editor does, and it reads
// through the same database as the edited rows.
ListModel *makeList(TfmDeklaraciaEdit &editor, const QString &name, const QString &sql)
{
    auto *list = new ListModel(editor.qryDataEdit()->database(), &editor);
    list->setObjectName(name);
    list->setSql(sql);
    list->setColumns({{QStringLiteral("NAIMENOVANIE"), QString()}});
    return list;
}

// Parameters compare by value; an empty code is null.
bool sameParam(const QVariant &a, const QVariant &b)
{
    // Null matches only null; otherwise the codes compare as integers, so 5 and "5" match.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toLongLong() == b.toLongLong();
}

} // namespace

ListModel *PlaceLookups::regions(TfmDeklaraciaEdit &editor)
{
    // The first call creates the list; later calls, such as the one from the second address's
    // constructor, find it by name and return it without registering it or hooking it again.
    if (auto *existing = editor.findChild<ListModel *>(kRegionsName, Qt::FindDirectChildrenOnly))
        return existing;
    ListModel *list = makeList(editor, kRegionsName, kRegionsSql);
    editor.registerDataSet(kRegionsName, list);
    // The shared list is opened once, just before the rows open; a list that is already open is
    // left as it is.
    editor.onBeforeRowsOpened(editor.qryDataEdit(), [list] {
        if (!list->isOpen())
            list->open();
    });
    return list;
}

PlaceLookups::PlaceLookups(TfmDeklaraciaEdit &editor, const Setup &setup)
    : QObject(&editor)
    , m_editor(editor)
    , m_setup(setup)
{
    // For example, the prefix "I_" gives the object name "I_Places".
    setObjectName(setup.prefix + QStringLiteral("Places"));
    // Makes sure the shared region list exists before the municipality and place lists are
    // created.
    regions(editor);
    m_municipalities = makeList(editor, setup.municipalitiesName, kMunicipalitiesSql);
    m_places = makeList(editor, setup.placesName, kPlacesSql);
    editor.registerDataSet(setup.municipalitiesName, m_municipalities);
    editor.registerDataSet(setup.placesName, m_places);

    RowSource *rows = editor.qryDataEdit();
    // Read before the row, with the register's codes, so that the stored names show at once.
    editor.onBeforeRowsOpened(rows, [this] {
        rereadMunicipalities();
        rereadPlaces();
    });
    // Once the row is read its own codes count (the register's may not match them).
    editor.onRowsLoaded(rows, [this] {
        // A list is re-read only when it is closed or was read with other codes than the row now
        // holds. For example, if the remembered region is 12 but the row holds 15, the
        // municipalities are read again with 15.
        if (!m_municipalities->isOpen() ||
            !sameParam(m_municipalities->property("oblast"), regionParam()))
            rereadMunicipalities();
        if (!m_places->isOpen() || !sameParam(m_places->property("oblast"), regionParam()) ||
            !sameParam(m_places->property("obshtina"), municipalityParam()))
            rereadPlaces();
    });
    // The old and new values are ignored; the handlers read the current codes again through
    // regionParam() and municipalityParam().
    editor.onColumnChanged(regionColumn(),
                           [this](const QVariant &, const QVariant &) { regionChanged(); });
    editor.onColumnChanged(municipalityColumn(),
                           [this](const QVariant &, const QVariant &) { municipalityChanged(); });
}

// While the row source is open, this is the row's code, or null when there is no row. Before the
// source opens, it is the editor member that Setup points to.
QVariant PlaceLookups::regionParam() const
{
    const RowSource *rows = m_editor.qryDataEdit();
    if (rows->isOpen())
        return rows->isEmpty() ? QVariant() : rows->value(regionColumn());
    return m_editor.*m_setup.viOblast;
}

QVariant PlaceLookups::municipalityParam() const
{
    const RowSource *rows = m_editor.qryDataEdit();
    if (rows->isOpen())
        return rows->isEmpty() ? QVariant() : rows->value(municipalityColumn());
    return m_editor.*m_setup.viObshtina;
}

void PlaceLookups::rereadMunicipalities()
{
    const QVariant oblast = regionParam();
    // The code is stored on the list so that onRowsLoaded can tell which region the list was read
    // with.
    m_municipalities->setProperty("oblast", oblast);
    storage::SetParamValue(*m_municipalities, kOblastParam, oblast);
    storage::RefreshQuery(*m_municipalities);
}

void PlaceLookups::rereadPlaces()
{
    const QVariant oblast = regionParam();
    const QVariant obshtina = municipalityParam();
    m_places->setProperty("oblast", oblast);
    m_places->setProperty("obshtina", obshtina);
    storage::SetParamValue(*m_places, kOblastParam, oblast);
    storage::SetParamValue(*m_places, kObshtinaParam, obshtina);
    storage::RefreshQuery(*m_places);
}

void PlaceLookups::clearColumn(const QString &column)
{
    RowSource *rows = m_editor.qryDataEdit();
    // Only a row in edit is changed, and a value that is already null is left alone, so nothing is
    // written needlessly.
    if (!storage::isEditing(rows) || rows->value(column).isNull())
        return;
    rows->setValue(column, QVariant());
    // The emptied field may now break its rules; its mark should say so at once.
    if (const int fieldCode = PageBuilder::codeOf(column))
        m_editor.RecheckFieldRules(fieldCode, true);
}

void PlaceLookups::regionChanged()
{
    // The columns are emptied before the re-reads, so in an edited row the places are read with
    // the new region and a null municipality.
    clearColumn(municipalityColumn());
    clearColumn(placeColumn());
    rereadMunicipalities();
    rereadPlaces();
}

void PlaceLookups::municipalityChanged()
{
    clearColumn(placeColumn());
    rereadPlaces();
}

} // namespace kesp::declaration
