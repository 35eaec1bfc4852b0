#include "database.h"
#include "dialogs.h"
#include "fmcas.h"
#include "fmgradove.h"
#include "fmkid.h"
#include "fmpreview.h"
#include "fmrdirekcii.h"
#include "registerwindows.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kesp;
using namespace kesp::registers;

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pageCount(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// One sheet's text: in the order it was painted (raw) or as it stands on the sheet.
QStringList pageLines(const QString &pdf, int page, const QString &mode)
{
    const QString p = QString::number(page);
    return run("pdftotext", {"-f", p, "-l", p, mode, pdf, "-"}).split(u'\n', Qt::SkipEmptyParts);
}

QStringList words(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// One printing: the window, its filter (district, code, name), the title clicks before
// printing, and what the title block, the headings and the filter box must read.
struct PrintCase
{
    QString window;
    QString district;
    QString code;
    QString name;
    QList<int> titleClicks;
    QString title;
    QStringList headings;
    QStringList filterBox; // one line per label; empty: no box
    QString pdf;
};

} // namespace

Q_DECLARE_METATYPE(PrintCase)

// The registers printed as a person prints them: filter, sort, "Печат...", and in the
// preview "Запис като PDF..."; the file is read back as another program reads it.
class TestRegisterPrint : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    RecordingDialogs m_dialogs;
    std::unique_ptr<storage::TdmMain> m_dm;
    test::RegisterWindows m_windows;

    RegisterWindow *byName(const QString &name) const { return m_windows.byName(name); }

    void clickTitle(RegisterWindow *w, int section)
    {
        QHeaderView *titles = w->grdData->horizontalHeader();
        QTest::mouseClick(
            titles->viewport(),
            Qt::LeftButton,
            {},
            QPoint(titles->sectionViewportPosition(section) + 10, titles->height() / 2));
    }

    // Presses "Печат..."; in the preview that opens, saves the PDF and closes it.
    // Returns the file, empty when no preview came up.
    QString printToPdf(RegisterWindow *w, const QString &name)
    {
        const QString path = m_files.path(name);
        QFile::remove(path);
        bool previewed = false;
        bool confirmed = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *preview = qobject_cast<print::TfmPreview *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            poll.stop();
            previewed = preview->pageCount() > 0;
            m_dialogs.paths = {path};
            preview->actPdf->trigger();
            // Saving says so, naming the file, and nothing else.
            confirmed =
                m_dialogs.texts() ==
                QStringList{
                    QStringLiteral("Файлът \"%1\" е записан.").arg(QDir::toNativeSeparators(path))};
            m_dialogs.clear();
            preview->reject();
        });
        poll.start();
        QTest::mouseClick(w->btnPrint, Qt::LeftButton);
        poll.stop();
        if (!previewed || !confirmed || !QFile::exists(path))
            return {};
        test::keepForLooking(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed");
        setDialogs(&m_dialogs);
        m_dm = std::make_unique<storage::TdmMain>(m_files.delivered());
        // Addresses and e-mails to print; the e-mail must stay out of the printout.
        storage::exec(m_dm->database(),
                      QStringLiteral("update REGIONALNI_DIREKCII set POSTENSKI_KOD = "
                                     "1000 + REGIONALNA_DIREKCIA_CODE, ADRES = 'ул. Примерна ' "
                                     "|| REGIONALNA_DIREKCIA_CODE, TELEFON = '02 000 000', "
                                     "EL_POSHTA = 'rd' || REGIONALNA_DIREKCIA_CODE || "
                                     "'@example.invalid'"));
        m_windows.make();
    }
    void cleanup()
    {
        m_windows.closeShown();
        QCOMPARE(m_dialogs.texts(), QStringList());
    }
    void cleanupTestCase()
    {
        m_windows.destroy();
        m_dm.reset();
        setDialogs(nullptr);
    }

    void printsTheFilteredGridInItsOrder_data()
    {
        QTest::addColumn<PrintCase>("c");
        const QString kid = "Регистър на иконимическите дейности (КИД 2008)";
        const QStringList kidHeadings{"Код", "Наименование"};
        const QString ekatte = "Регистър на населените места (ЕКАТТЕ)";
        const QStringList ekatteHeadings{"Област", "Община", "Град / Село"};
        // clang-format off
        const QList<PrintCase> cases = {
            {"fmKid", {}, "01", {}, {1}, kid, kidHeadings,
             {"Код: 01", "Наименование:"}, "kid-01.pdf"},
            {"fmKid", {}, {}, {}, {}, kid, kidHeadings,
             {"Код:", "Наименование:"}, "kid-all.pdf"},
            {"fmKid", {}, {}, "ДОБИВ", {0, 0}, kid, kidHeadings,
             {"Код:", "Наименование: ДОБИВ"}, "kid-dobiv.pdf"},
            {"fmKid", {}, "%", {}, {}, kid, kidHeadings,
             {"Код: %", "Наименование:"}, "kid-none.pdf"},
            {"fmCAS", {}, "-0", "chlor", {1}, "Регистър на химичните агенти (CAS)",
             {"Номер", "Химичен агент"},
             {"Номер: -0", "Химичен агент: chlor"}, "cas.pdf"},
            {"fmGradove", "Смолян", {}, {}, {2}, ekatte, ekatteHeadings,
             {"Област: Смолян", "Град / Село:"}, "ekatte-smolyan.pdf"},
            {"fmGradove", "Пловдив", {}, "ново", {1, 1}, ekatte, ekatteHeadings,
             {"Област: Пловдив", "Град / Село: ново"}, "ekatte-plovdiv.pdf"},
            {"fmRDirekcii", {}, {}, {}, {1}, "Регионални дирекции на ИА \"Главна инспекция по труда\"",
             {"Град", "П.К.", "Адрес", "Телефон"},
             {}, "direkcii.pdf"},
        };
        // clang-format on
        for (const PrintCase &c : cases)
            QTest::newRow(qPrintable(c.pdf)) << c;
    }
    void printsTheFilteredGridInItsOrder()
    {
        QFETCH(PrintCase, c);
        RegisterWindow *w = byName(c.window);
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (w->cbOblast) {
            const int index = w->cbOblast->findText(c.district);
            QVERIFY(index >= 0);
            w->cbOblast->setCurrentIndex(index);
        }
        if (w->edtKod)
            w->edtKod->insert(c.code);
        if (w->edtIme)
            w->edtIme->insert(c.name);
        if (w->btnFilter)
            QTest::mouseClick(w->btnFilter, Qt::LeftButton);
        for (int section : c.titleClicks)
            clickTitle(w, section);
        const QList<QStringList> grid = w->shownRows();
        // The row the user stands on survives the printing.
        const int current = std::min<int>(3, int(grid.size()) - 1);
        if (current >= 0)
            w->grdData->selectRow(current);

        const QString file = printToPdf(w, c.pdf);
        QVERIFY2(!file.isEmpty(), "no preview, or nothing saved from it");
        QCOMPARE(w->grdData->currentIndex().row(), current);
        QCOMPARE(w->shownRows(), grid);

        // The title block and the filter box on the first sheet.
        QStringList first = pageLines(file, 1, QStringLiteral("-layout"));
        for (QString &line : first)
            line = line.simplified();
        const QStringList top = first.mid(0, 3);
        QCOMPARE(top,
                 QStringList({"МИНИСТЕРСТВО НА ТРУДА И СОЦИАЛНАТА ПОЛИТИКА",
                              "ИЗПЪЛНИТЕЛНА АГЕНЦИЯ \"ГЛАВНА ИНСПЕКЦИА ПО ТРУДА\"",
                              c.title}));
        if (c.filterBox.isEmpty()) {
            QVERIFY(!first.contains(QStringLiteral("Филтър")));
        } else {
            QCOMPARE(first.at(3), QStringLiteral("Филтър"));
            QCOMPARE(first.mid(4, c.filterBox.size()), c.filterBox);
        }

        // Every sheet: its footer, the headings, then rows; together the grid's rows in
        // the grid's order, cell by cell.
        const int pages = pageCount(file);
        QVERIFY(pages >= 1);
        const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QStringList printed;
        for (int page = 1; page <= pages; ++page) {
            const QStringList raw = pageLines(file, page, QStringLiteral("-raw"));
            const qsizetype heading = raw.indexOf(c.headings.join(u' '));
            QVERIFY2(heading >= 0,
                     qPrintable(QString("page %1: %2").arg(page).arg(raw.join('\n'))));
            QCOMPARE(raw.count(c.headings.join(u' ')), 1);
            // The footer: the print date and, at its right, the sheet's number.
            const QStringList footer = raw.filter(QStringLiteral("Отпечатано на"));
            QCOMPARE(footer.size(), 1);
            QVERIFY(footer.first().startsWith(
                QStringLiteral("Отпечатано на %1 от програмен продукт").arg(date)));
            QVERIFY(footer.first().endsWith(QStringLiteral(" стр. %1").arg(page)));
            // The footer is painted first on a sheet; the rows come last.
            for (const QString &line : raw.mid(heading + 1))
                printed << words(line);
        }
        QStringList expected;
        for (const QStringList &row : grid)
            expected << words(row.join(u' '));
        // A word wider than its cell is cut at the cell's edge: the printed text is the
        // grid's, character for character, whatever the line breaks.
        // Soft hyphens in the names print only where a line breaks at them.
        QCOMPARE(printed.join(QString()), expected.join(QString()).remove(QChar(0x00AD)));
        if (grid.size() > 100)
            QVERIFY(pages > 2);

        // The hidden e-mail column prints nowhere.
        const QString all = run("pdftotext", {file, "-"});
        QVERIFY(!all.contains(QStringLiteral("@example.invalid")));
        QVERIFY(!all.contains(QStringLiteral("Ел. поща")));
    }

    void printsTheFilterTheListWasMadeWith()
    {
        // "Изчисти" empties the fields but leaves the list as it is: the printout tells
        // the filter its rows were selected by.
        m_windows.kid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_windows.kid.get()));
        m_windows.kid->edtKod->insert(QStringLiteral("01.1"));
        QTest::mouseClick(m_windows.kid->btnFilter, Qt::LeftButton);
        const QList<QStringList> grid = m_windows.kid->shownRows();
        QVERIFY(!grid.isEmpty());
        QTest::mouseClick(m_windows.kid->btnClearFilter, Qt::LeftButton);
        m_windows.kid->edtIme->insert(QStringLiteral("риба"));
        QCOMPARE(m_windows.kid->edtKod->text(), QString());

        const QString file = printToPdf(m_windows.kid.get(), QStringLiteral("kid-cleared.pdf"));
        QVERIFY(!file.isEmpty());
        QStringList first = pageLines(file, 1, QStringLiteral("-layout"));
        for (QString &line : first)
            line = line.simplified();
        QCOMPARE(first.mid(3, 3), QStringList({"Филтър", "Код: 01.1", "Наименование:"}));
        QVERIFY(first.contains(grid.last().join(u' ')));
        QCOMPARE(m_windows.kid->shownRows(), grid);
    }
};

QTEST_MAIN(TestRegisterPrint)
#include "tst_registerprint.moc"
