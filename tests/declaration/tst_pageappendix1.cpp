#include "database.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "pagecaptions.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace kesp;
using namespace kesp::declaration;
using namespace kesp::storage;

namespace {

constexpr int kPage = 4;
const QStringList kItems = {"pnlPr1T1",
                            "pnlPr1T2",
                            "pnlPr1T3",
                            "pnlPr1T4",
                            "pnlPr1T5",
                            "pnlPr1T6",
                            "pnlPr1T7",
                            "pnlPr1T8",
                            "pnlPr1T9"};

} // namespace

// The page "Приложение №1" driven as a person does: clicks on its boxes and answers.
class TestPageAppendix1 : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    int m_fileNo = 0;
    RecordingDialogs m_dialogs;
    std::unique_ptr<TdmMain> m_dm;
    std::unique_ptr<TfmDeklaraciaEdit> m_form;

    QSqlDatabase db() const { return m_dm->database(); }
    RowSource *rows2() { return m_form->qryDataEdit2(); }

    template<typename T = QWidget> T *w(const QString &name)
    {
        T *found = m_form->findChild<T *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }
    // The items open, by number.
    QList<int> openItems()
    {
        QList<int> out;
        for (int i = 0; i < kItems.size(); ++i)
            if (w(kItems[i])->isEnabled())
                out << i + 1;
        return out;
    }
    void click(const QString &name)
    {
        auto *b = w<QAbstractButton>(name);
        QVERIFY(b);
        QVERIFY2(b->isEnabled(), qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    // The answer of an option group by its caption.
    void answer(const QString &group, const QString &caption)
    {
        for (QRadioButton *r : w(group)->findChildren<QRadioButton *>())
            if (r->text() == caption) {
                QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
                return;
            }
        QFAIL(qPrintable(group + QStringLiteral(": no ") + caption));
    }
    void fill(const QString &name, const QString &digits)
    {
        auto *e = w<QLineEdit>(name);
        QVERIFY(e && e->isEnabled());
        e->setFocus(Qt::MouseFocusReason);
        e->selectAll();
        QTest::keyClicks(e, digits);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    QVariant value(const char *column) { return rows2()->value(QLatin1String(column)); }
    bool ticked(const char *column)
    {
        const QVariant v = value(column);
        return !v.isNull() && v.toBool();
    }

    // Runs the script once the editor is shown, then closes it with OK.
    void whenShown(std::function<void()> script)
    {
        QTimer::singleShot(0, this, [this, script] { poll(script, 0); });
    }
    void poll(const std::function<void()> &script, int attempt)
    {
        if (!m_form->isVisible()) {
            if (attempt < 400)
                QTimer::singleShot(5, this, [this, script, attempt] { poll(script, attempt + 1); });
            return;
        }
        m_form->pcRazdeli()->setCurrentIndex(kPage);
        QApplication::processEvents();
        script();
        if (m_form->isVisible())
            QTest::mouseClick(m_form->btnOK(), Qt::LeftButton);
    }
    void shoot(const QString &file)
    {
        // For a person to look at: KESP_SHOTS=folder keeps a picture of the page.
        const QString dir = qEnvironmentVariable("KESP_SHOTS");
        if (dir.isEmpty() || !QDir(dir).exists())
            return;
        m_form->grab().save(dir + QLatin1Char('/') + file);
    }

private slots:
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
    void init()
    {
        m_dialogs = RecordingDialogs();
        setDialogs(&m_dialogs);
        m_dm = std::make_unique<TdmMain>(
            m_files.delivered(QStringLiteral("KESP%1.ddb").arg(++m_fileNo)));
        m_form = std::make_unique<TfmDeklaraciaEdit>();
    }
    void cleanup()
    {
        m_form.reset();
        m_dm.reset();
        setDialogs(nullptr);
    }

    // Each control of the page shows the catalogue's caption of its column. The box that
    // switches the appendix on is named by the appendix, a caption the column has none of;
    // the builder's caption is quoted by the catalogue only in parts.
    void captionsAreTheCatalogues()
    {
        KESP_VERIFY_CAPTIONS(
            *m_form,
            kPage,
            {QStringLiteral("chkPrilojenie1"), QStringLiteral("chkP1_POPULVASHT_E_STROITEL")});
    }

    void builderAndDesignerOpenTheirItems()
    {
        int code = 0;
        whenShown([this] {
            // A new declaration: only the appendix box.
            QVERIFY(w(QStringLiteral("chkPrilojenie1"))->isEnabled());
            QVERIFY(!w(QStringLiteral("pnlPr1Title"))->isEnabled());
            QCOMPARE(openItems(), QList<int>{});

            click(QStringLiteral("chkPrilojenie1"));
            QVERIFY(ticked("P1_PRIL_E_POPULNENO"));
            QVERIFY(w(QStringLiteral("pnlPr1Title"))->isEnabled());
            QCOMPARE(openItems(), QList<int>{});

            // A builder: items 1, 2, 5, 6, 7, 8; item 4 only with joint works.
            click(QStringLiteral("chkP1_POPULVASHT_E_STROITEL"));
            QCOMPARE(openItems(), (QList<int>{1, 2, 5, 6, 7, 8}));
            QVERIFY(!w(QStringLiteral("pnlPr1T2BroiSavmestno"))->isEnabled());
            click(QStringLiteral("chkP1_SAVM_MONTAJI"));
            QCOMPARE(openItems(), (QList<int>{1, 2, 4, 5, 6, 7, 8}));
            QVERIFY(w(QStringLiteral("pnlPr1T2BroiSavmestno"))->isEnabled());
            QVERIFY(!w(QStringLiteral("pnlPr1T4BroiDa"))->isEnabled());
            click(QStringLiteral("chkP1_KOORD_BZEISO_DA"));
            QVERIFY(w(QStringLiteral("pnlPr1T4BroiDa"))->isEnabled());
            fill(QStringLiteral("edtP1_KOORD_BZEISO_DA_BROI"), QStringLiteral("2"));
            fill(QStringLiteral("edtP1_BROI_STROEJI"), QStringLiteral("4"));

            // Both boxes of item 5 open both counts.
            click(QStringLiteral("chkP1_PLAN_BZ_DA"));
            click(QStringLiteral("chkP1_PLAN_BZ_NE"));
            QVERIFY(w(QStringLiteral("pnlPr1T5BroiDa"))->isEnabled());
            QVERIFY(w(QStringLiteral("pnlPr1T5BroiNe"))->isEnabled());
            fill(QStringLiteral("edtP1_PLAN_BZ_DA_BROI"), QStringLiteral("3"));
            fill(QStringLiteral("edtP1_PLAN_BZ_NE_BROI"), QStringLiteral("1"));

            // Item 9 follows a "Да" in item 7 or 8.
            answer(QStringLiteral("rdpnlP1_INFO_RAB"), QStringLiteral("Да"));
            QVERIFY(w(QStringLiteral("pnlPr1T9"))->isEnabled());
            fill(QStringLiteral("edtP1_RAB_SMP_BROI"), QStringLiteral("12"));
            answer(QStringLiteral("rdpnlP1_OBUCHENIE_RAB"), QStringLiteral("Не"));
            QVERIFY(w(QStringLiteral("pnlPr1T9"))->isEnabled());
            answer(QStringLiteral("rdpnlP1_INFO_RAB"), QStringLiteral("Не"));
            QVERIFY(!w(QStringLiteral("pnlPr1T9"))->isEnabled());
            QVERIFY(value("P1_RAB_SMP_BROI").isNull());
            answer(QStringLiteral("rdpnlP1_INFO_RAB"), QStringLiteral("Да"));
            fill(QStringLiteral("edtP1_RAB_SMP_BROI"), QStringLiteral("12"));

            // A designer as well: item 3 opens.
            click(QStringLiteral("chkP1_POPULVASHT_E_PROEKTANT"));
            QCOMPARE(openItems(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
            click(QStringLiteral("chkP1_KOORD_BZEIP_DA"));
            fill(QStringLiteral("edtP1_KOORD_BZEIP_DA_BROI"), QStringLiteral("1"));
            shoot(QStringLiteral("appendix1-builder-and-designer.png"));

            // No longer a builder: 2, 4, 6, 7, 8 and 9 close and are emptied; 1, 3, 5 stay.
            click(QStringLiteral("chkP1_POPULVASHT_E_STROITEL"));
            QCOMPARE(openItems(), (QList<int>{1, 3, 5}));
            for (const char *column : {"P1_SAVM_MONTAJI", "P1_KOORD_BZEISO_DA"})
                QVERIFY2(!ticked(column), column);
            for (const char *column : {"P1_KOORD_BZEISO_DA_BROI", "P1_INFO_RAB", "P1_RAB_SMP_BROI"})
                QVERIFY2(value(column).isNull(), column);
            QCOMPARE(value("P1_BROI_STROEJI").toInt(), 4);
            QCOMPARE(value("P1_KOORD_BZEIP_DA_BROI").toInt(), 1);
            QCOMPARE(value("P1_PLAN_BZ_NE_BROI").toInt(), 1);
            QVERIFY(w(QStringLiteral("pnlPr1T5BroiNe"))->isEnabled());
        });
        m_form->AddItem(code);
        QVERIFY(code > 0);
        QCOMPARE(scalar(db(),
                        QStringLiteral("select P1_POPULVASHT_E_PROEKTANT || '/' || "
                                       "P1_KOORD_BZEIP_DA_BROI || '/' || P1_PLAN_BZ_DA_BROI "
                                       "from DEKLARACIA2 where DEKLARACIA_CODE = ?"),
                        {code})
                     .toString(),
                 QStringLiteral("1/1/3"));
    }

    void designerAloneOpensItems1_3_5()
    {
        int code = 0;
        whenShown([this] {
            click(QStringLiteral("chkPrilojenie1"));
            click(QStringLiteral("chkP1_POPULVASHT_E_PROEKTANT"));
            QCOMPARE(openItems(), (QList<int>{1, 3, 5}));
            // Unticking the appendix empties the two boxes and closes every item.
            click(QStringLiteral("chkPrilojenie1"));
            QVERIFY(!w(QStringLiteral("pnlPr1Title"))->isEnabled());
            QVERIFY(!ticked("P1_POPULVASHT_E_PROEKTANT"));
            QCOMPARE(openItems(), QList<int>{});
        });
        m_form->AddItem(code);
        QVERIFY(code > 0);
    }

    // Opening a stored declaration shows the items of its answers, values kept.
    void openingShowsTheStoredAnswers()
    {
        insertRow(db(),
                  QStringLiteral("DEKLARACIA"),
                  {{"DEKLARACIA_CODE", 7}, {"DOCUMENT_TYPE", 1}, {"GODINA", 2010}});
        insertRow(db(),
                  QStringLiteral("DEKLARACIA2"),
                  {{"DEKLARACIA_CODE", 7},
                   {"P1_PRIL_E_POPULNENO", true},
                   {"P1_POPULVASHT_E_STROITEL", true},
                   {"P1_BROI_STROEJI", 2},
                   {"P1_SAM_MONTAJI", true},
                   {"P1_SAM_MONTAJI_BROI", 2},
                   {"P1_INFO_TABELA_NE", true},
                   {"P1_INFO_TABELA_NE_BROI", 2},
                   {"P1_OBUCHENIE_RAB", 1},
                   {"P1_RAB_SMP_BROI", 5}});
        whenShown([this] {
            QCOMPARE(openItems(), (QList<int>{1, 2, 5, 6, 7, 8, 9}));
            QVERIFY(w(QStringLiteral("pnlPr1T2BroiSamost"))->isEnabled());
            QVERIFY(!w(QStringLiteral("pnlPr1T2BroiSavmestno"))->isEnabled());
            QVERIFY(!w(QStringLiteral("pnlPr1T6BroiDa"))->isEnabled());
            QVERIFY(w(QStringLiteral("pnlPr1T6BroiNe"))->isEnabled());
            QCOMPARE(w<QLineEdit>(QStringLiteral("edtP1_RAB_SMP_BROI"))->text(),
                     QStringLiteral("5"));
            shoot(QStringLiteral("appendix1-opened.png"));
        });
        QVERIFY(m_form->EditItem(7));
        QCOMPARE(scalar(db(),
                        QStringLiteral("select P1_RAB_SMP_BROI from DEKLARACIA2 where "
                                       "DEKLARACIA_CODE = 7"))
                     .toInt(),
                 5);
    }
};

QTEST_MAIN(TestPageAppendix1)
#include "tst_pageappendix1.moc"
