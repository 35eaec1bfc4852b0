#include "appendixitems.h"
#include "database.h"
#include "opendeclaration.h"
#include "rowsource.h"
#include "ruletable.h"
#include "satisfyingdeclaration.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "testdb.h"

#include <QTest>

#include <algorithm>

using namespace kesp;
using namespace kesp::rules;
using namespace kesp::storage;

namespace {

// Field codes of the controls the rules of Appendices 1 and 2 mark.
constexpr int edtP2_ZDRAVNO_NABL_BROI = 132;
constexpr int edtP2_A_OCENKA_ZS_BROI = 133;
constexpr int edtP2_A_REG_RABOTESHTI_BROI = 134;
constexpr int edtP1_RAB_SMP_BROI = 137;
constexpr int chkP1_SAM_MONTAJI = 143;
constexpr int edtP1_SAM_MONTAJI_BROI = 144;
constexpr int chkP1_SAVM_MONTAJI = 145;
constexpr int edtP1_SAVM_MONTAJI_BROI = 146;
constexpr int edtP1_KOORD_BZEIP_DA_BROI = 148;
constexpr int edtP1_KOORD_BZEIP_NE_BROI = 150;
constexpr int chkP1_KOORD_BZEISO_DA = 151;
constexpr int edtP1_KOORD_BZEISO_DA_BROI = 152;
constexpr int chkP1_KOORD_BZEISO_NE = 153;
constexpr int edtP1_KOORD_BZEISO_NE_BROI = 154;
constexpr int edtP1_PLAN_BZ_DA_BROI = 156;
constexpr int edtP1_PLAN_BZ_NE_BROI = 158;
constexpr int chkP1_INFO_TABELA_DA = 159;
constexpr int edtP1_INFO_TABELA_DA_BROI = 160;
constexpr int chkP1_INFO_TABELA_NE = 161;
constexpr int edtP1_INFO_TABELA_NE_BROI = 162;
constexpr int chkP2_HIM_AGENTI = 163;
constexpr int grP2_ZDRAVNO_NABL = 171;
constexpr int chkP2_KACEROGENI_MUTAGENI = 172;
constexpr int rdpnlP2_KM_OPASTNOST_EKSPL = 177;
constexpr int chkP2_AZBEST = 178;
constexpr int rdpnlP2_A_PREDPR_MERKI = 182;
constexpr int grP2_A_OCENKA_ZS = 183;
constexpr int grP2_A_REG_RABOTESHTI = 184;
constexpr int grdP2T4 = 186;
constexpr int grdP2T11 = 187;
constexpr int edtP2_KM_OPASTNOST_EKSPL_BROI = 188;
constexpr int edtP2_A_PREDPR_MERKI_TEKST = 189;
constexpr int edtP1_BROI_STROEJI = 251;
constexpr int rdpnlP1_INFO_RAB = 252;
constexpr int rdpnlP1_OBUCHENIE_RAB = 253;
constexpr int chkP2_DRUGI = 291;
constexpr int edtP2_DRUGI_TEXT = 292;
constexpr int chkP2_KM_DRUGI = 293;
constexpr int edtP2_KM_DRUGI_TEXT = 294;
constexpr int chkPrilojenie1 = 348;
constexpr int chkPrilojenie2 = 349;
constexpr int chkP1_POPULVASHT_E_STROITEL = 373;
constexpr int chkP1_POPULVASHT_E_PROEKTANT = 374;

constexpr int kDocument = 1;

using test::satisfyingDetails;
using test::satisfyingValues;

QList<int> sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

QList<int> range(int first, int last)
{
    QList<int> codes;
    for (int c = first; c <= last; ++c)
        codes << c;
    return codes;
}

} // namespace

class TestRulesAppendices : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    std::unique_ptr<TdmMain> m_dm;
    std::unique_ptr<RowSource> m_row1;
    std::unique_ptr<RowSource> m_row2;
    std::unique_ptr<TdmValidacii> m_engine;

    QSqlDatabase db() const { return m_dm->database(); }

    void set(const QString &column, const QVariant &value)
    {
        (m_row1->hasField(column) ? *m_row1 : *m_row2).setValue(column, value);
    }

    // The rules of Appendices 1 and 2: every code of the appendix table but Appendix 5's.
    static QList<int> ownCodes()
    {
        QList<int> codes;
        for (const RuleRow &r : rulesOfAppendices())
            if (r.code != 255)
                codes << r.code;
        return sorted(codes);
    }

private slots:
    void init()
    {
        m_dm = std::make_unique<TdmMain>(m_files.delivered());
        exec(db(),
             QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (?)"),
             {kDocument});
        exec(db(),
             QStringLiteral("insert into DEKLARACIA2 (DEKLARACIA_CODE) values (?)"),
             {kDocument});
        m_row1 = test::openDeclarationRow(db(), QStringLiteral("DEKLARACIA"), kDocument);
        m_row2 = test::openDeclarationRow(db(), QStringLiteral("DEKLARACIA2"), kDocument);
        m_engine = std::make_unique<TdmValidacii>(db());
        m_engine->setDeclaration(m_row1.get(), m_row2.get());
        m_engine->UpdatePravila();
        m_engine->UpdatePoletaPravila();
    }
    void cleanup()
    {
        m_engine.reset();
        m_row2.reset();
        m_row1.reset();
        m_dm.reset();
    }

    void declarations_data()
    {
        QTest::addColumn<QVariantMap>("values");  // changes to the satisfying declaration
        QTest::addColumn<QVariantMap>("details"); // lists that replace the satisfying ones
        QTest::addColumn<QList<int>>("violated");
        QTest::addColumn<QList<int>>("marked");

        const QVariant null;
        const QList<int> none;
        const QVariantMap same;
        const QList<int> filer{chkP1_POPULVASHT_E_STROITEL, chkP1_POPULVASHT_E_PROEKTANT};
        const QList<int> worksAndSites =
            QList<int>{edtP1_SAM_MONTAJI_BROI, edtP1_SAVM_MONTAJI_BROI, edtP1_BROI_STROEJI} + filer;
        const QVariantMap appendix1Off{{"P1_PRIL_E_POPULNENO", false},
                                       {"P1_POPULVASHT_E_STROITEL", false},
                                       {"P1_POPULVASHT_E_PROEKTANT", false}};

        QTest::newRow("all satisfied") << same << same << none << none;

        // Appendix 1: who fills it in, and the sites.
        QTest::newRow("appendix 1 off, counts kept") << appendix1Off << same << none << none;
        // The sums of counts hold whether the appendix is marked or not.
        QVariantMap plansAboveSites = appendix1Off;
        plansAboveSites.insert(QStringLiteral("P1_PLAN_BZ_DA_BROI"), 5);
        QTest::newRow("appendix 1 off, plans above the sites")
            << plansAboveSites << same << QList<int>{208}
            << QList<int>{edtP1_PLAN_BZ_DA_BROI, edtP1_PLAN_BZ_NE_BROI, edtP1_BROI_STROEJI};
        QTest::newRow("neither builder nor designer")
            << QVariantMap{{"P1_POPULVASHT_E_STROITEL", false},
                           {"P1_POPULVASHT_E_PROEKTANT", false}}
            << same << QList<int>{291} << (filer + QList<int>{chkPrilojenie1});
        QTest::newRow("no sites") << QVariantMap{{"P1_BROI_STROEJI", null}} << same
                                  << QList<int>{208, 209, 210, 302, 333}
                                  << (worksAndSites + QList<int>{chkPrilojenie1,
                                                                 edtP1_KOORD_BZEIP_DA_BROI,
                                                                 edtP1_KOORD_BZEIP_NE_BROI,
                                                                 edtP1_PLAN_BZ_DA_BROI,
                                                                 edtP1_PLAN_BZ_NE_BROI,
                                                                 edtP1_INFO_TABELA_DA_BROI,
                                                                 edtP1_INFO_TABELA_NE_BROI});
        QTest::newRow("builder alone, works short of the sites")
            << QVariantMap{{"P1_POPULVASHT_E_PROEKTANT", false}} << same << QList<int>{301}
            << worksAndSites;
        QTest::newRow("builder alone, works make the sites")
            << QVariantMap{{"P1_POPULVASHT_E_PROEKTANT", false}, {"P1_SAVM_MONTAJI_BROI", 2}}
            << same << none << none;
        QTest::newRow("builder and designer, works above the sites")
            << QVariantMap{{"P1_SAM_MONTAJI_BROI", 3}} << same << QList<int>{333} << worksAndSites;
        QTest::newRow("builder, no way of working")
            << QVariantMap{{"P1_SAM_MONTAJI", false}, {"P1_SAVM_MONTAJI", false}} << same
            << QList<int>{214}
            << QList<int>{chkP1_SAM_MONTAJI, chkP1_SAVM_MONTAJI, chkP1_POPULVASHT_E_STROITEL};
        QTest::newRow("joint works, no coordinator answer")
            << QVariantMap{{"P1_KOORD_BZEISO_DA", false}} << same << QList<int>{204}
            << QList<int>{chkP1_SAVM_MONTAJI,
                          chkP1_KOORD_BZEISO_DA,
                          chkP1_KOORD_BZEISO_NE,
                          chkP1_POPULVASHT_E_STROITEL};
        QTest::newRow("no information board answer")
            << QVariantMap{{"P1_INFO_TABELA_DA", false}} << same << QList<int>{216}
            << QList<int>{chkP1_INFO_TABELA_DA, chkP1_INFO_TABELA_NE, chkP1_POPULVASHT_E_STROITEL};
        QTest::newRow("builder, items 7 and 8 unanswered")
            << QVariantMap{{"P1_INFO_RAB", null}, {"P1_OBUCHENIE_RAB", null}} << same
            << QList<int>{211, 212}
            << QList<int>{rdpnlP1_INFO_RAB, rdpnlP1_OBUCHENIE_RAB, chkP1_POPULVASHT_E_STROITEL};
        QTest::newRow("informed, not trained, no count")
            << QVariantMap{{"P1_OBUCHENIE_RAB", 2}, {"P1_RAB_SMP_BROI", null}} << same
            << QList<int>{213} << QList<int>{rdpnlP1_INFO_RAB, edtP1_RAB_SMP_BROI};
        QTest::newRow("neither informed nor trained, no count")
            << QVariantMap{{"P1_INFO_RAB", 2}, {"P1_OBUCHENIE_RAB", 2}, {"P1_RAB_SMP_BROI", null}}
            << same << none << none;

        // A ticked box needs its "брой обекти"; zero is a count.
        for (const TickWithCount &c : appendix1Counts()) {
            QList<int> violated{c.rule};
            QList<int> marked{fieldOf(c.tick), fieldOf(c.count)};
            // The joint works are the whole of the item-4 counts.
            if (c.rule == 105) {
                violated << 207;
                marked << edtP1_KOORD_BZEISO_DA_BROI << edtP1_KOORD_BZEISO_NE_BROI;
            }
            QTest::addRow("%s ticked without its count", c.tick)
                << QVariantMap{{c.tick, true}, {c.count, null}} << same << violated << marked;
            QTest::addRow("%s ticked with count 0", c.tick)
                << QVariantMap{{c.tick, true}, {c.count, 0}} << same
                << (c.rule == 105 ? QList<int>{207} : none)
                << (c.rule == 105 ? QList<int>{edtP1_SAVM_MONTAJI_BROI,
                                               edtP1_KOORD_BZEISO_DA_BROI,
                                               edtP1_KOORD_BZEISO_NE_BROI}
                                  : none);
        }

        // The counts of a question together are not above their whole.
        QTest::newRow("design coordinators above the sites")
            << QVariantMap{{"P1_KOORD_BZEIP_NE", true}, {"P1_KOORD_BZEIP_NE_BROI", 3}} << same
            << QList<int>{302}
            << QList<int>{edtP1_KOORD_BZEIP_DA_BROI, edtP1_KOORD_BZEIP_NE_BROI, edtP1_BROI_STROEJI};
        QTest::newRow("site coordinators above the joint works")
            << QVariantMap{{"P1_KOORD_BZEISO_NE", true}, {"P1_KOORD_BZEISO_NE_BROI", 1}} << same
            << QList<int>{207}
            << QList<int>{
                   edtP1_SAVM_MONTAJI_BROI, edtP1_KOORD_BZEISO_DA_BROI, edtP1_KOORD_BZEISO_NE_BROI};
        QTest::newRow("safety plans above the sites")
            << QVariantMap{{"P1_PLAN_BZ_DA_BROI", 3}} << same << QList<int>{208}
            << QList<int>{edtP1_PLAN_BZ_DA_BROI, edtP1_PLAN_BZ_NE_BROI, edtP1_BROI_STROEJI};
        QTest::newRow("information boards above the sites")
            << QVariantMap{{"P1_INFO_TABELA_NE", true}, {"P1_INFO_TABELA_NE_BROI", 2}} << same
            << QList<int>{209}
            << QList<int>{edtP1_INFO_TABELA_DA_BROI, edtP1_INFO_TABELA_NE_BROI, edtP1_BROI_STROEJI};

        // Appendix 2: the switch and its parts.
        QTest::newRow("appendix 2 without a part")
            << QVariantMap{{"P2_HIM_AGENTI", false},
                           {"P2_KACEROGENI_MUTAGENI", false},
                           {"P2_AZBEST", false}}
            << same << QList<int>{292}
            << QList<int>{
                   chkPrilojenie2, chkP2_HIM_AGENTI, chkP2_KACEROGENI_MUTAGENI, chkP2_AZBEST};
        for (const Appendix2Part &part : appendix2Parts())
            for (const PartAnswer &a : part.answers) {
                QList<int> violated{a.rule};
                QList<int> marked{fieldOf(part.box), fieldOf(a.column)};
                QTest::addRow("%s ticked, item %d unanswered", part.box, a.item)
                    << QVariantMap{{a.column, null}} << same << violated << marked;
            }
        QTest::newRow("asbestos off, its items empty")
            << QVariantMap{{"P2_AZBEST", false},
                           {"P2_A_RAZRESH_DEMONTAJ", null},
                           {"P2_A_RISK_EKSPOZICIA", null},
                           {"P2_A_OVED_IT_RIKOZ", null},
                           {"P2_A_PREDPR_MERKI", null},
                           {"P2_A_OCENKA_ZS", null},
                           {"P2_A_REG_RABOTESHTI", null},
                           {"P2_A_OBUCHENIE", null}}
            << same << none << none;

        // The lists of agents.
        QTest::newRow("chemical agents, none listed")
            << same << QVariantMap{{"P2_4_CAS", QVariantList{}}} << QList<int>{136}
            << QList<int>{chkP2_HIM_AGENTI, grdP2T4};
        QTest::newRow("carcinogens, none listed")
            << same << QVariantMap{{"P2_11_CAS", QVariantList{}}} << QList<int>{138}
            << QList<int>{chkP2_KACEROGENI_MUTAGENI, grdP2T11};
        // A stored declaration may keep agents under a part that is off: they are not read.
        QTest::newRow("chemical agents off, an agent left")
            << QVariantMap{{"P2_HIM_AGENTI", false}} << same << none << none;

        // The measures of items 5 and 13.
        QTest::newRow("item 5, no measure")
            << QVariantMap{{"P2_LPS", false}} << same << QList<int>{293}
            << (QList<int>{chkP2_HIM_AGENTI, chkP2_DRUGI} + range(350, 357));
        QTest::newRow("item 5, measures not taken")
            << QVariantMap{{"P2_LPS", false}, {"P2_NE_SA_PREDPR_MERKI", true}} << same << none
            << none;
        QTest::newRow("item 13, no measure")
            << QVariantMap{{"P2_KM_NIAMA_PREDPR_MERKI", false}} << same << QList<int>{294}
            << (QList<int>{chkP2_KACEROGENI_MUTAGENI, chkP2_KM_DRUGI} + range(358, 363));
        QTest::newRow("item 5, other measures unexplained")
            << QVariantMap{{"P2_DRUGI", true}, {"P2_DRUGI_TEXT", "  "}} << same << QList<int>{256}
            << QList<int>{chkP2_DRUGI, edtP2_DRUGI_TEXT};
        QTest::newRow("item 13, other measures unexplained")
            << QVariantMap{{"P2_KM_DRUGI", true}} << same << QList<int>{257}
            << QList<int>{chkP2_KM_DRUGI, edtP2_KM_DRUGI_TEXT};
        QTest::newRow("item 13, other measures explained")
            << QVariantMap{{"P2_KM_DRUGI", true}, {"P2_KM_DRUGI_TEXT", "Вентилация"}} << same
            << none << none;

        // A "Да" that needs its count or text.
        QTest::newRow("health surveillance without the count")
            << QVariantMap{{"P2_ZDRAVNO_NABL_BROI", null}} << same << QList<int>{137}
            << QList<int>{edtP2_ZDRAVNO_NABL_BROI, grP2_ZDRAVNO_NABL};
        QTest::newRow("no health surveillance, no count")
            << QVariantMap{{"P2_ZDRAVNO_NABL", 2}, {"P2_ZDRAVNO_NABL_BROI", null}} << same << none
            << none;
        QTest::newRow("list of exposed workers without the count")
            << QVariantMap{{"P2_KM_OPASTNOST_EKSPL_BROI", null}} << same << QList<int>{139}
            << QList<int>{edtP2_KM_OPASTNOST_EKSPL_BROI, rdpnlP2_KM_OPASTNOST_EKSPL};
        QTest::newRow("asbestos measures not named")
            << QVariantMap{{"P2_A_PREDPR_MERKI_TEKST", " "}} << same << QList<int>{140}
            << QList<int>{edtP2_A_PREDPR_MERKI_TEKST, rdpnlP2_A_PREDPR_MERKI};
        QTest::newRow("asbestos health assessment without the count")
            << QVariantMap{{"P2_A_OCENKA_ZS_BROI", null}} << same << QList<int>{141}
            << QList<int>{edtP2_A_OCENKA_ZS_BROI, grP2_A_OCENKA_ZS};
        QTest::newRow("asbestos register without the count")
            << QVariantMap{{"P2_A_REG_RABOTESHTI_BROI", null}} << same << QList<int>{142}
            << QList<int>{edtP2_A_REG_RABOTESHTI_BROI, grP2_A_REG_RABOTESHTI};
    }

    void declarations()
    {
        QFETCH(QVariantMap, values);
        QFETCH(QVariantMap, details);
        QFETCH(QList<int>, violated);
        QFETCH(QList<int>, marked);

        QVariantMap row = satisfyingValues();
        row.insert(values);
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            set(it.key(), it.value());
        QVariantMap lists = satisfyingDetails();
        lists.insert(details);
        for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
            for (const QVariant &v : it.value().toList()) {
                QVariantMap detail = v.toMap();
                detail.insert(QStringLiteral("DEKLARACIA_CODE"), kDocument);
                insertRow(db(), it.key(), detail);
            }
        }

        QList<int> found;
        for (int code : ownCodes())
            if (!m_engine->ValidateRule(code, true))
                found << code;
        QCOMPARE(found, sorted(violated));
        QCOMPARE(sorted(m_engine->fieldMarks().markedFields()), sorted(marked));
        for (int code : violated) {
            QVERIFY(!m_engine->ValidateRule(code, false));
            for (int field : m_engine->fieldsMarkedBy(code))
                QVERIFY2(m_engine->fieldMarks().isMarkedBy(field, code),
                         qPrintable(QStringLiteral("rule %1, field %2").arg(code).arg(field)));
        }
    }

    // Every rule is known to the user by a text naming its appendix and to the editor by
    // its fields.
    void everyRuleHasTextAndFields()
    {
        const QList<int> codes = ownCodes();
        QCOMPARE(codes.size(), 55);
        for (int code : codes) {
            const QString where = QStringLiteral("rule %1").arg(code);
            const QString text = m_engine->pravilo(code).InfoText;
            QVERIFY2(text.startsWith(QStringLiteral("Приложение №1")) ||
                         text.startsWith(QStringLiteral("Приложение №2")),
                     qPrintable(where + QStringLiteral(": ") + text));
            QVERIFY2(text.size() <= 255 && !text.contains(QLatin1Char('\'')), qPrintable(where));
            const QList<int> fields = m_engine->fieldsMarkedBy(code);
            QVERIFY2(!fields.isEmpty(), qPrintable(where));
            for (int field : fields)
                QVERIFY2(m_engine->rulesOfField(field).contains(code), qPrintable(where));
        }
    }
};

QTEST_GUILESS_MAIN(TestRulesAppendices)
#include "tst_rules_appendices.moc"
