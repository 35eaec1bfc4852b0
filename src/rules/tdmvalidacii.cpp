/*
 * Loads the rule texts from PRAVILA and the field-rule links from POLETA_PRAVILA into arrays
 * indexed by code. It evaluates RuleSet rows over the two rows set by setDeclaration or
 * setDocument, and it marks fields through FieldMarks. When a rule has no marks of its own, its
 * marked fields come from m_ruleFields, so UpdatePoletaPravila must run before marking; until then
 * such a rule marks nothing. The process-wide pointer belongs to the most recently constructed
 * instance.
 */
#include "tdmvalidacii.h"

#include "engine.h"

#include "database.h"
#include "declarationdocument.h"
#include "declarationview.h"
#include "rowsource.h"
#include "ruletable.h"
#include "tdmmain.h"
#include "textlist.h"

namespace kesp::rules {

namespace {
// Set by each constructor; the destructor clears it only if it still points to the object being
// destroyed.
TdmValidacii *g_dmValidacii = nullptr;

bool validRule(int code)
{
    // Keeps indexes inside the arrays sized RuleCount + 1, where slot 0 is unused.
    return code >= 1 && code <= TdmValidacii::RuleCount;
}

bool validField(int code)
{
    return code >= 1 && code <= TdmValidacii::FieldCount;
}
} // namespace

TdmValidacii *dmValidacii()
{
    return g_dmValidacii;
}

// Only this constructor sets m_useMainDatabase; the other keeps the default false and uses the
// connection it was given.
TdmValidacii::TdmValidacii(QObject *parent)
    : QObject(parent)
    , m_useMainDatabase(true)
    , m_marks(new FieldMarks(this))
    , m_detailQueries(std::make_unique<DetailQueries>())
    , m_columnSlots(std::make_unique<ColumnSlots>())
{
    setObjectName(QStringLiteral("dmValidacii"));
    g_dmValidacii = this;
}

TdmValidacii::TdmValidacii(const QSqlDatabase &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_marks(new FieldMarks(this))
    , m_detailQueries(std::make_unique<DetailQueries>())
    , m_columnSlots(std::make_unique<ColumnSlots>())
{
    setObjectName(QStringLiteral("dmValidacii"));
    g_dmValidacii = this;
}

TdmValidacii::~TdmValidacii()
{
    if (g_dmValidacii == this)
        g_dmValidacii = nullptr;
}

QSqlDatabase TdmValidacii::database() const
{
    // When dmMain() is null, the connection given at construction (m_db) is used.
    if (m_useMainDatabase && storage::dmMain())
        return storage::dmMain()->database();
    return m_db;
}

void TdmValidacii::UpdatePravila()
{
    // Codes missing from the table stay inactive with empty text; a null ACTIVE counts as
    // inactive, and codes out of range are skipped.
    m_pravila.fill(TPravilo());
    // Read straight on the engine, as the register reads its list: a value object per
    // column costs the start more than the reading itself.
    const auto rows =
        storage::Engine::of(database())
            .select(
                database(),
                QStringLiteral(
                    "select PRAVILO_CODE, ACTIVE, INFO_TEXT from PRAVILA order by PRAVILO_CODE"),
                {});
    while (rows->next()) {
        const int code = rows->intValue(0);
        if (!validRule(code))
            continue;
        m_pravila[code].Active = !rows->isNull(1) && rows->intValue(1) != 0;
        m_pravila[code].InfoText = rows->isNull(2) ? QString() : rows->textValue(2);
    }
}

void TdmValidacii::UpdatePoletaPravila()
{
    m_poleta.fill(QString());
    m_polePravila.fill(QList<int>());
    m_ruleFields.fill(QList<int>());

    // Links of one field come in the order they were stored.
    const storage::Engine &engine = storage::Engine::of(database());
    const auto rows = engine.select(
        database(),
        QStringLiteral("select POLETA_PRAVILA.POLE_CODE, POLETA_PRAVILA.PRAVILO_CODE, "
                       "POLETA.POLE_IME from POLETA_PRAVILA "
                       "left outer join POLETA on POLETA.POLE_CODE = POLETA_PRAVILA.POLE_CODE "
                       "order by POLETA_PRAVILA.POLE_CODE, POLETA_PRAVILA.%1")
            .arg(engine.storedOrder()),
        {});
    while (rows->next()) {
        const int field = rows->intValue(0);
        const int rule = rows->intValue(1);
        if (!validField(field) || !validRule(rule))
            continue;
        // Because of the outer join, a link whose field has no POLETA row still counts, with an
        // empty name.
        m_poleta[field] = rows->isNull(2) ? QString() : rows->textValue(2);
        // Links beyond 80 for one field are left out of rulesOfField, but they still reach
        // m_ruleFields.
        if (m_polePravila[field].size() < MaxRulesPerField)
            m_polePravila[field].append(rule);
        // What a rule marks does not depend on how many rules its fields list.
        if (!m_ruleFields[rule].contains(field))
            m_ruleFields[rule].append(field);
    }
}

void TdmValidacii::setDeclaration(const storage::RowSource *deklaracia,
                                  const storage::RowSource *deklaracia2)
{
    m_deklaracia = deklaracia;
    m_deklaracia2 = deklaracia2;
}

void TdmValidacii::setDocument(const storage::DeclarationDocument *document)
{
    if (document)
        setDeclaration(&document->first(), &document->second());
    else
        setDeclaration(nullptr, nullptr);
}

bool TdmValidacii::PrviloActive(int PraviloCode)
{
    // Only isRetired is consulted, so a code out of range, such as 0, also counts as active.
    return !RuleSet::isRetired(PraviloCode);
}

bool TdmValidacii::hasCondition(int PraviloCode)
{
    return validRule(PraviloCode) && !RuleSet::isRetired(PraviloCode) &&
           !RuleSet::isWithoutCondition(PraviloCode);
}

QList<int> TdmValidacii::fieldsMarkedBy(int PraviloCode) const
{
    // Makes the same choice as ValidateRule's marking: the row's own list, else the loaded links.
    const RuleRow *row = RuleSet::instance().row(PraviloCode);
    if (row && !row->marks.empty())
        return QList<int>(row->marks.begin(), row->marks.end());
    return validRule(PraviloCode) ? m_ruleFields[PraviloCode] : QList<int>();
}

bool TdmValidacii::ValidateRule(int ValidaciaNomer, bool Svetvai)
{
    // Retired codes, codes without a condition and unknown codes have no row.
    const RuleRow *row = RuleSet::instance().row(ValidaciaNomer);
    // A code with no row counts as satisfied, so CheckValidations never reports it.
    if (!row)
        return true;

    // Built for each call from the current rows, so unsaved edits made since the last call are
    // seen.
    const DeclarationView view(m_deklaracia.data(),
                               m_deklaracia2.data(),
                               database(),
                               m_detailQueries.get(),
                               m_columnSlots.get());
    const bool satisfied = row->satisfied(view);
    if (Svetvai) {
        if (!row->marks.empty()) {
            for (int field : row->marks)
                m_marks->mark(field, ValidaciaNomer, satisfied);
        } else {
            for (int field : std::as_const(m_ruleFields[ValidaciaNomer]))
                m_marks->mark(field, ValidaciaNomer, satisfied);
        }
    }
    return satisfied;
}

bool TdmValidacii::CheckValidations(bool Svetvai, QString &Greshki)
{
    Greshki.clear();
    // Held for the whole loop over every rule code.
    const DetailQueries::Pass pass(*m_detailQueries);
    bool result = true;
    for (int n = 1; n <= RuleCount; ++n) {
        if (!ValidateRule(n, Svetvai)) {
            result = false;
            FormatString(m_pravila[n].InfoText, Greshki);
        }
    }
    return result;
}

QList<FieldRuleList::Entry> TdmValidacii::violatedRules()
{
    QList<FieldRuleList::Entry> out;
    const DetailQueries::Pass pass(*m_detailQueries);
    for (int n = 1; n <= RuleCount; ++n)
        if (!ValidateRule(n, false))
            out.append({n, m_pravila[n].InfoText});
    return out;
}

std::optional<FieldRuleList> TdmValidacii::RecheckFieldRules(int PoleCode, bool Svetvai)
{
    const QList<int> rules = rulesOfField(PoleCode);
    QList<bool> results;
    results.reserve(rules.size());
    // Every linked rule is evaluated first, retired ones included (they return true), so marking
    // does not depend on the filtering below.
    for (int r : rules)
        results.append(ValidateRule(r, Svetvai));
    if (Svetvai)
        return std::nullopt;

    FieldRuleList list;
    // For example, with links [118, 160, 13] where 118 fails, violated is [118], satisfied is
    // [13], and the retired 160 is left out of both.
    for (qsizetype i = 0; i < rules.size(); ++i)
        if (PrviloActive(rules[i]) && !results[i])
            list.violated.append({rules[i], m_pravila[rules[i]].InfoText});
    for (qsizetype i = 0; i < rules.size(); ++i)
        if (PrviloActive(rules[i]) && results[i])
            list.satisfied.append({rules[i], m_pravila[rules[i]].InfoText});
    return list;
}

TPravilo TdmValidacii::pravilo(int PraviloCode) const
{
    // Out of range gives a default TPravilo: inactive, with empty text.
    return validRule(PraviloCode) ? m_pravila[PraviloCode] : TPravilo();
}

QString TdmValidacii::fieldName(int PoleCode) const
{
    return validField(PoleCode) ? m_poleta[PoleCode] : QString();
}

QList<int> TdmValidacii::rulesOfField(int PoleCode) const
{
    // Out of range, tag 0 included, gives an empty list.
    return validField(PoleCode) ? m_polePravila[PoleCode] : QList<int>();
}

} // namespace kesp::rules
