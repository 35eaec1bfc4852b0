// The rules of Section IV, items 37 to 56 (noise, vibration, rest regimes, safety signs),
// over a declaration that satisfies every rule with one change at a time.
#include "database.h"
#include "opendeclaration.h"
#include "rowsource.h"
#include "ruletable.h"
#include "ruletest.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "testdb.h"

#include <QTest>

#include <optional>

using namespace kesp;
using namespace kesp::rules;
using namespace kesp::storage;

namespace {

// Field codes of the controls these rules mark.
constexpr int rdpnlIV_5_SHUM = 40;
constexpr int grIV_5_IZKL_CHLEN10 = 41;
constexpr int edtIV_5_IZKL_CHLEN10_OSNOVANIE = 42;
constexpr int grIV_6_IZKL_CHLEN9 = 43;
constexpr int edtIV_6_IZKL_CHLEN9_TEKST = 44;
constexpr int grIV_6_VIBRACII = 45;
constexpr int edtIV_6_OBSHT_BROI = 46;
constexpr int chkIV_6_NE_SA_PREDPR_MERKI = 47;
constexpr int chkIV_6_DRUGI = 55;
constexpr int edtIV_6_DRUGI_TEKST = 56;
constexpr int edtIV_6_OSIGURENO_ZDR_NABL = 57;
constexpr int grIV_7_POCHIVKA = 58;
constexpr int chkIV_7_AKTIVNA = 59;
constexpr int chkIV_7_PASIVNA = 60;
constexpr int chkIV_7_POLUPASIVNA = 61;
constexpr int edtIV_7_AKTIVNA_NUM = 62;
constexpr int edtIV_7_PASIVNA_NUM = 63;
constexpr int edtIV_7_POLUPASIVNA_NUM = 64;
constexpr int grIV_7_MESTA_POCHIVKA = 65;
constexpr int grdRaz4T53 = 66;
constexpr int grIV_8_SIGNALI = 67;
constexpr int grIV_8_IZPOLZVANE_ZNACI = 68;
constexpr int chkIV_8_NE_SA_PREDPR_MERKI = 69;
constexpr int chkIV_8_DRUGI = 76;
constexpr int edtIV_8_DRUGI_TEKST = 77;
constexpr int edtIV_5_OSIGURENO_ZDR_NABL = 128;
constexpr int edtIV_6_BROI_RAKA_RAMO = 129;
constexpr int edtIV_6_BROI_CIALO_TIALO = 130;
constexpr int chkIV_5_DNEVNO_NIVO = 196;
constexpr int chkIV_5_SEDMICHNO_NIVO = 197;
constexpr int chkIV_5_DRUGO = 198;
constexpr int edtIV_5_DRUGO_TEXT = 199;
constexpr int edtIV_5_BROU_NAD_80 = 247;
constexpr int edtIV_5_BROU_NAD_85 = 248;
constexpr int edtIV_5_BROU_NAD_87 = 249;
constexpr int chkIV_5_POSTOIANEN_SHUM = 310;
constexpr int chkIV_5_PROMENLIV_SHUM = 311;
constexpr int chkIV_5_NE_SA_REDPR_MERKI = 312;
constexpr int chkIV_5_DRUGI = 320;
constexpr int edtIV_5_DRUGI_TEKST = 321;

// Declaration code that init opens and that replaceBreaks uses to find and write the IV_POCHIVKI
// rows; every data row works on this one declaration.
constexpr int kDocument = 1;

using test::range;
using test::sorted;

using Changes = QVariantMap;
// The shares of the rest-break rows that replace the declaration's; none given keeps them.
using Breaks = std::optional<QList<double>>;

} // namespace

// Registers the optional list with Qt's meta-type system, so that QTest::addColumn<Breaks> and
// QFETCH can carry it through the data table.
Q_DECLARE_METATYPE(Breaks)

class TestRulesSectionIVItems37To56 : public test::RuleTest
{
    Q_OBJECT

public:
    // Hands the rules of items 37 to 56 to RuleTest, which the helpers openSatisfying, setAll and
    // verifyViolated then use.
    TestRulesSectionIVItems37To56()
        : RuleTest(rulesOfSectionIVItems37To56())
    {
    }

private:
    // Replaces the rest-break rows in one write transaction. It first deletes every IV_POCHIVKI
    // row of kDocument, then inserts one row per share, each with 3 workers. An empty list leaves
    // the declaration with no rows at all, which is the case that rule 51 needs.
    void replaceBreaks(const QList<double> &percents)
    {
        WriteTransaction tx(db());
        exec(
            db(), QStringLiteral("delete from IV_POCHIVKI where DEKLARACIA_CODE = ?"), {kDocument});
        for (double p : percents)
            insertRow(db(),
                      QStringLiteral("IV_POCHIVKI"),
                      {{QStringLiteral("DEKLARACIA_CODE"), kDocument},
                       {QStringLiteral("PROCENT"), p},
                       {QStringLiteral("BROI_RABOTESHTI"), 3}});
        tx.commit();
    }

private slots:
    // QtTest runs init and cleanup around every data row, so each row applies its changes to a
    // freshly opened satisfying declaration and not to the leftovers of the row before it.
    void init() { openSatisfying(kDocument); }
    void cleanup() { closeAll(); }

    // Each row holds the field changes to the satisfying declaration, an optional set of
    // rest-break shares, the rule codes expected to be violated and the control codes expected to
    // be marked.
    void declarations_data()
    {
        QTest::addColumn<Changes>("changes"); // to the satisfying declaration
        QTest::addColumn<Breaks>("breaks");
        QTest::addColumn<QList<int>>("violated");
        QTest::addColumn<QList<int>>("marked");

        // A null QVariant clears a field, so the rule sees it as unanswered; this is distinct from
        // 0 or false.
        const QVariant null;
        const QList<int> none;
        // An empty optional tells declarations() to leave the declaration's own rest-break rows
        // untouched.
        const Breaks keep;
        // The noise-measure checkboxes from the "no measures" box to the "other" box, as
        // test::range gives them; rule 261 marks this whole group.
        const QList<int> noiseMeasureBoxes = range(chkIV_5_NE_SA_REDPR_MERKI, chkIV_5_DRUGI);

        // The baseline: with no change, no rule fires and no control is marked.
        QTest::newRow("all satisfied") << Changes{} << keep << none << none;

        // Items 37 to 44, noise.
        QTest::newRow("noise not answered")
            << Changes{{"IV_5_SHUM", null}} << keep << QList<int>{36} << QList<int>{rdpnlIV_5_SHUM};
        // Only the daily-level box is unchecked, and rule 147 still fires, so the baseline checks
        // none of the other data boxes; all three boxes are marked together with the radio panel.
        QTest::newRow("noise assessed without the data used")
            << Changes{{"IV_5_DNEVNO_NIVO", false}} << keep << QList<int>{147}
            << QList<int>{
                   rdpnlIV_5_SHUM, chkIV_5_DNEVNO_NIVO, chkIV_5_SEDMICHNO_NIVO, chkIV_5_DRUGO};
        // A text of one space still breaks rule 148, so text made only of blanks counts as empty.
        QTest::newRow("other data without its text")
            << Changes{{"IV_5_DRUGO", true}, {"IV_5_DRUGO_TEXT", " "}} << keep << QList<int>{148}
            << QList<int>{chkIV_5_DRUGO, edtIV_5_DRUGO_TEXT};
        // With the noise answer set to 2, the data boxes and the exceptions group may stay empty,
        // so rules 147 and 37 apply only for the other answer.
        QTest::newRow("noise 'НЕ' asks nothing of items 38 and 44")
            << Changes{{"IV_5_SHUM", 2}, {"IV_5_DNEVNO_NIVO", false}, {"IV_5_IZKL_CHLEN10", null}}
            << keep << none << none;
        // Clearing all three worker counts breaks rule 260 when the noise is steady, which is the
        // baseline state.
        QTest::newRow("steady noise without any level") << Changes{{"IV_5_BROU_NAD_80", null},
                                                                   {"IV_5_BROU_NAD_85", null},
                                                                   {"IV_5_BROU_NAD_87", null}}
                                                        << keep << QList<int>{260}
                                                        << QList<int>{chkIV_5_POSTOIANEN_SHUM,
                                                                      chkIV_5_PROMENLIV_SHUM,
                                                                      edtIV_5_BROU_NAD_80,
                                                                      edtIV_5_BROU_NAD_85,
                                                                      edtIV_5_BROU_NAD_87};
        // A single count of 0 satisfies rule 260, so the rule treats zero as an answer and only
        // null as missing.
        QTest::newRow("steady noise with only a zero at 87 dB")
            << Changes{{"IV_5_BROU_NAD_80", null},
                       {"IV_5_BROU_NAD_85", null},
                       {"IV_5_BROU_NAD_87", 0}}
            << keep << none << none;
        // Turning on varying noise and removing both measures breaks rule 261 alone; both
        // noise-kind boxes and every measure box are marked.
        QTest::newRow("varying noise without measures")
            << Changes{{"IV_5_POSTOIANEN_SHUM", false},
                       {"IV_5_PROMENLIV_SHUM", true},
                       {"IV_5_TEHN_SREDSTVA", false},
                       {"IV_5_LPS", false}}
            << keep << QList<int>{261}
            << (QList<int>{chkIV_5_POSTOIANEN_SHUM, chkIV_5_PROMENLIV_SHUM} + noiseMeasureBoxes);
        // Checking "no measures taken" is enough for the measures rule, even with both measures
        // off.
        QTest::newRow("no noise measures taken is an answer")
            << Changes{{"IV_5_TEHN_SREDSTVA", false},
                       {"IV_5_LPS", false},
                       {"IV_5_NE_SA_REDPR_MERKI", true}}
            << keep << none << none;
        // When neither steady nor varying is checked, counts, measures and surveillance may all be
        // empty, so rules 260, 261 and 262 depend on a noise kind being checked.
        QTest::newRow("neither steady nor varying: items 41 to 43 may stay empty")
            << Changes{{"IV_5_POSTOIANEN_SHUM", false},
                       {"IV_5_BROU_NAD_80", null},
                       {"IV_5_BROU_NAD_85", null},
                       {"IV_5_BROU_NAD_87", null},
                       {"IV_5_TEHN_SREDSTVA", false},
                       {"IV_5_LPS", false},
                       {"IV_5_OSIGURENO_ZDR_NABL", null}}
            << keep << none << none;
        // Checking the "other" box alone breaks rule 263, so the baseline leaves its text empty.
        QTest::newRow("other noise measure without its text")
            << Changes{{"IV_5_DRUGI", true}} << keep << QList<int>{263}
            << QList<int>{chkIV_5_DRUGI, edtIV_5_DRUGI_TEKST};
        QTest::newRow("steady noise without health surveillance")
            << Changes{{"IV_5_OSIGURENO_ZDR_NABL", null}} << keep << QList<int>{262}
            << QList<int>{
                   chkIV_5_POSTOIANEN_SHUM, chkIV_5_PROMENLIV_SHUM, edtIV_5_OSIGURENO_ZDR_NABL};
        QTest::newRow("noise exceptions not answered")
            << Changes{{"IV_5_IZKL_CHLEN10", null}} << keep << QList<int>{37}
            << QList<int>{rdpnlIV_5_SHUM, grIV_5_IZKL_CHLEN10};
        // Setting the exceptions answer to 1 breaks rule 38, so the baseline leaves the ground
        // field empty.
        QTest::newRow("noise exceptions without their ground")
            << Changes{{"IV_5_IZKL_CHLEN10", 1}} << keep << QList<int>{38}
            << QList<int>{grIV_5_IZKL_CHLEN10, edtIV_5_IZKL_CHLEN10_OSNOVANIE};

        // Items 45 to 49, vibration.
        QTest::newRow("vibration not answered") << Changes{{"IV_6_VIBRACII", null}} << keep
                                                << QList<int>{40} << QList<int>{grIV_6_VIBRACII};
        // Surveillance is set to 0 rather than cleared, so that it stays answered and the row
        // shows only rule 41 for the missing total.
        QTest::newRow("vibration 'ДА' without the workers exposed")
            << Changes{{"IV_6_OBSHT_BROI", null},
                       {"IV_6_BROI_RAKA_RAMO", null},
                       {"IV_6_OSIGURENO_ZDR_NABL", 0}}
            << keep << QList<int>{41} << QList<int>{grIV_6_VIBRACII, edtIV_6_OBSHT_BROI};
        // A hand-arm count of 5 breaks rule 89, so the baseline total of exposed workers is below
        // 5.
        QTest::newRow("hand-arm above all exposed")
            << Changes{{"IV_6_BROI_RAKA_RAMO", 5}} << keep << QList<int>{89}
            << QList<int>{edtIV_6_BROI_RAKA_RAMO, edtIV_6_OBSHT_BROI};
        QTest::newRow("whole-body above all exposed")
            << Changes{{"IV_6_BROI_CIALO_TIALO", 5}} << keep << QList<int>{90}
            << QList<int>{edtIV_6_BROI_CIALO_TIALO, edtIV_6_OBSHT_BROI};
        // Total 4 with surveillance 5 breaks rule 203; the surveillance count must not exceed the
        // total.
        QTest::newRow("surveillance above all exposed")
            << Changes{{"IV_6_OBSHT_BROI", 4}, {"IV_6_OSIGURENO_ZDR_NABL", 5}} << keep
            << QList<int>{203} << QList<int>{edtIV_6_OBSHT_BROI, edtIV_6_OSIGURENO_ZDR_NABL};
        // Both vibration measures off breaks rule 42; the vibration group and every measure
        // checkbox in the range are marked.
        QTest::newRow("vibration 'ДА' without measures")
            << Changes{{"IV_6_OGRAN_PRODALJ", false}, {"IV_6_LPS", false}} << keep << QList<int>{42}
            << (QList<int>{grIV_6_VIBRACII} + range(chkIV_6_NE_SA_PREDPR_MERKI, chkIV_6_DRUGI));
        // With vibration answered 2, counts, measures, surveillance and exceptions may all be
        // empty at once.
        QTest::newRow("vibration 'НЕ' asks for nothing")
            << Changes{{"IV_6_VIBRACII", 2},
                       {"IV_6_OBSHT_BROI", null},
                       {"IV_6_BROI_RAKA_RAMO", null},
                       {"IV_6_BROI_CIALO_TIALO", null},
                       {"IV_6_OGRAN_PRODALJ", false},
                       {"IV_6_LPS", false},
                       {"IV_6_OSIGURENO_ZDR_NABL", null},
                       {"IV_6_IZKL_CHLEN9", null}}
            << keep << none << none;
        // An empty string for the text breaks rule 43 just as a missing text would.
        QTest::newRow("other vibration measure without its text")
            << Changes{{"IV_6_DRUGI", true}, {"IV_6_DRUGI_TEKST", ""}} << keep << QList<int>{43}
            << QList<int>{chkIV_6_DRUGI, edtIV_6_DRUGI_TEKST};
        QTest::newRow("vibration 'ДА' without health surveillance")
            << Changes{{"IV_6_OSIGURENO_ZDR_NABL", null}} << keep << QList<int>{44}
            << QList<int>{grIV_6_VIBRACII, edtIV_6_OSIGURENO_ZDR_NABL};
        QTest::newRow("vibration exceptions not answered")
            << Changes{{"IV_6_IZKL_CHLEN9", null}} << keep << QList<int>{39}
            << QList<int>{grIV_6_VIBRACII, grIV_6_IZKL_CHLEN9};
        // The exceptions answer of 1 needs its text; rule 264 marks the text field and the group.
        QTest::newRow("vibration exceptions without their ground")
            << Changes{{"IV_6_IZKL_CHLEN9", 1}} << keep << QList<int>{264}
            << QList<int>{edtIV_6_IZKL_CHLEN9_TEKST, grIV_6_IZKL_CHLEN9};

        // Items 50 to 53, regimes of work and rest.
        QTest::newRow("rest regimes not answered") << Changes{{"IV_7_POCHIVKA", null}} << keep
                                                   << QList<int>{45} << QList<int>{grIV_7_POCHIVKA};
        // Unchecking active breaks leaves no kind of break checked, since the passive and
        // semi-passive boxes are off in the baseline (see the next two rows); the count is cleared
        // too, so only rule 46 fires.
        QTest::newRow("rest regimes 'ДА' without a kind of break")
            << Changes{{"IV_7_AKTIVNA", false}, {"IV_7_AKTIVNA_NUM", null}} << keep
            << QList<int>{46}
            << QList<int>{grIV_7_POCHIVKA, chkIV_7_AKTIVNA, chkIV_7_PASIVNA, chkIV_7_POLUPASIVNA};
        QTest::newRow("active breaks without their workers")
            << Changes{{"IV_7_AKTIVNA_NUM", null}} << keep << QList<int>{47}
            << QList<int>{chkIV_7_AKTIVNA, edtIV_7_AKTIVNA_NUM};
        // Checking passive breaks alone breaks rule 48, so the baseline leaves the passive count
        // empty.
        QTest::newRow("passive breaks without their workers")
            << Changes{{"IV_7_PASIVNA", true}} << keep << QList<int>{48}
            << QList<int>{chkIV_7_PASIVNA, edtIV_7_PASIVNA_NUM};
        QTest::newRow("semi-passive breaks without their workers")
            << Changes{{"IV_7_POLUPASIVNA", true}} << keep << QList<int>{49}
            << QList<int>{chkIV_7_POLUPASIVNA, edtIV_7_POLUPASIVNA_NUM};
        // A count of 0 satisfies rule 48, so zero workers is a filled answer.
        QTest::newRow("a kind with no workers at all is filled")
            << Changes{{"IV_7_PASIVNA", true}, {"IV_7_PASIVNA_NUM", 0}} << keep << none << none;
        QTest::newRow("rest regimes 'ДА' without rest places")
            << Changes{{"IV_7_MESTA_POCHIVKA", null}} << keep << QList<int>{50}
            << QList<int>{grIV_7_POCHIVKA, grIV_7_MESTA_POCHIVKA};
        // An empty list removes every rest-break row; with the answer still 'ДА', rule 51 fires
        // and marks the grid.
        QTest::newRow("rest regimes 'ДА' without rest-break rows")
            << Changes{} << Breaks(QList<double>{}) << QList<int>{51}
            << QList<int>{grIV_7_POCHIVKA, grdRaz4T53};
        // Rows of 50 and 50.5 break rule 199, while a single row of exactly 50 in the next row
        // does not, so 50 is still within the limit; only the grid is marked.
        QTest::newRow("breaks of 50 and 50.5 per cent")
            << Changes{} << Breaks(QList<double>{50, 50.5}) << QList<int>{199}
            << QList<int>{grdRaz4T53};
        QTest::newRow("breaks of exactly 50 per cent")
            << Changes{} << Breaks(QList<double>{50}) << none << none;
        // With rest regimes answered 2, no kind of break, no rest places and no rows are needed.
        QTest::newRow("rest regimes 'НЕ' asks for nothing")
            << Changes{{"IV_7_POCHIVKA", 2},
                       {"IV_7_AKTIVNA", false},
                       {"IV_7_AKTIVNA_NUM", null},
                       {"IV_7_MESTA_POCHIVKA", null}}
            << Breaks(QList<double>{}) << none << none;
        // An answer of 3 with a 60 per cent row still breaks rule 199, so that check does not
        // depend on the rest-regime answer.
        QTest::newRow("a share above 50 per cent whatever the answer")
            << Changes{{"IV_7_POCHIVKA", 3}} << Breaks(QList<double>{60}) << QList<int>{199}
            << QList<int>{grdRaz4T53};

        // Items 54 to 56, safety signs.
        QTest::newRow("signs not answered") << Changes{{"IV_8_SIGNALI", null}} << keep
                                            << QList<int>{52} << QList<int>{grIV_8_SIGNALI};
        // Clearing conformity breaks rule 53 while the signs answer stays 'ДА' from the baseline.
        QTest::newRow("signs 'ДА' without conformity")
            << Changes{{"IV_8_IZPOLZVANE_ZNACI", null}} << keep << QList<int>{53}
            << QList<int>{grIV_8_SIGNALI, grIV_8_IZPOLZVANE_ZNACI};
        // Both sign measures off breaks rule 54; the group and every checkbox in the range are
        // marked.
        QTest::newRow("signs 'ДА' without measures")
            << Changes{{"IV_8_VAZPRIEMANE", false}, {"IV_8_AVARIINO_ZAHRANVANE", false}} << keep
            << QList<int>{54}
            << (QList<int>{grIV_8_SIGNALI} + range(chkIV_8_NE_SA_PREDPR_MERKI, chkIV_8_DRUGI));
        // As for noise, checking "no measures taken" answers the sign measures on its own.
        QTest::newRow("no sign measures taken is an answer")
            << Changes{{"IV_8_VAZPRIEMANE", false},
                       {"IV_8_AVARIINO_ZAHRANVANE", false},
                       {"IV_8_NE_SA_PREDPR_MERKI", true}}
            << keep << none << none;
        // Checking the "other" sign measure breaks rule 55, so its text is empty in the baseline.
        QTest::newRow("other sign measure without its text")
            << Changes{{"IV_8_DRUGI", true}} << keep << QList<int>{55}
            << QList<int>{chkIV_8_DRUGI, edtIV_8_DRUGI_TEKST};
        // With the signs answered 2, conformity and measures may be empty.
        QTest::newRow("signs 'НЕ' asks for nothing") << Changes{{"IV_8_SIGNALI", 2},
                                                                {"IV_8_IZPOLZVANE_ZNACI", null},
                                                                {"IV_8_VAZPRIEMANE", false},
                                                                {"IV_8_AVARIINO_ZAHRANVANE", false}}
                                                     << keep << none << none;
    }
    // Applies the row's field changes and replaces the break rows only when the row gives some,
    // then checks the violated rules and the marked controls against the row.
    void declarations()
    {
        QFETCH(Changes, changes);
        QFETCH(Breaks, breaks);
        QFETCH(QList<int>, violated);
        QFETCH(QList<int>, marked);

        setAll(changes);
        if (breaks)
            replaceBreaks(*breaks);
        verifyViolated(violated, marked);
    }

    // Every rule is known to the user by a text and to the editor by its fields; two texts
    // are the fixed ones of the form's wording.
    void everyRuleHasTextAndFields()
    {
        // The rule codes this test's rule set owns must equal the listed codes, sorted, so adding
        // or dropping a rule fails here first.
        const QList<int> codes = ownCodes();
        QCOMPARE(codes,
                 sorted(range(36, 55) + QList<int>{89, 90, 147, 148, 199, 203} + range(260, 264)));
        for (int code : codes) {
            const QString where = QStringLiteral("rule %1").arg(code);
            // Every rule's text must be 255 characters or fewer, and its fields must pass
            // verifyFieldsOf.
            const QString text = m_engine->pravilo(code).InfoText;
            // Rules 37 and 39 skip the prefix and period checks; their wording ends without a
            // period, and it is compared word for word after the loop.
            if (code != 37 && code != 39) {
                QVERIFY2(text.startsWith(QStringLiteral("Раздел IV, т. ")),
                         qPrintable(where + QStringLiteral(": ") + text));
                QVERIFY2(text.endsWith(QLatin1Char('.')), qPrintable(where));
            }
            QVERIFY2(text.size() <= 255, qPrintable(where));
            verifyFieldsOf(code);
            // A failed check inside verifyFieldsOf returns only from that helper, so the loop asks
            // QtTest whether the test has failed and stops at the first bad rule.
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(m_engine->pravilo(37).InfoText,
                 QStringLiteral("Раздел ІV, т. 44 - полето \"Изключения, съгласно чл. 10 от "
                                "Наредба № 6 от 15.08.2005 г. за...\" е задължително при въведена "
                                "стойност \"Да\" в т. 37"));
        QCOMPARE(m_engine->pravilo(39).InfoText,
                 QStringLiteral("Раздел ІV, т. 49 -полето \"Изключения, съгласно чл.9 на Наредба "
                                "№ 3 от 5.05.2005 г. за…\" е задължително при въведена стойност "
                                "\"Да\" в т. 45"));
    }
};

// Runs the test with a non-GUI application object, since none of the tests needs widgets.
QTEST_GUILESS_MAIN(TestRulesSectionIVItems37To56)
#include "tst_rules_section_iv_37_56.moc"
