#include "formdef.h"
#include "formpainter.h"
#include "listreport.h"
#include "printcanvas.h"
#include "printsheets.h"
#include "textwrap.h"

#include <QTest>

using namespace kesp;
using namespace kesp::print;
using namespace kesp::test;

namespace {

// A table of two columns, code and name, under an optional block of filler lines that
// pushes it down the first sheet.
Form tableForm(int fillerLines)
{
    Form form;
    FormPage page;
    page.name = QStringLiteral("List");
    if (fillerLines > 0) {
        Block filler;
        for (int i = 0; i < fillerLines; ++i)
            filler.lines.push_back(Line{T(QStringLiteral("ред %1").arg(i + 1))});
        page.blocks.push_back(filler);
    }
    Block table;
    table.kind = BlockKind::Table;
    table.source = listRowsSource();
    table.columns = {{QStringLiteral("Код"), QStringLiteral("KOD"), 15},
                     {QStringLiteral("Наименование"), QStringLiteral("NAIMENOVANIE"), 85}};
    page.blocks.push_back(table);
    form.pages.push_back(page);
    return form;
}

QList<QStringList> numberedRows(int count, const QString &name = QStringLiteral("Дейност"))
{
    QList<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringList{QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                            QStringLiteral("%1 %2").arg(name).arg(i)};
    return rows;
}

QList<Sheet> paint(const Form &form, const QList<QStringList> &rows)
{
    const ListData data({QStringLiteral("KOD"), QStringLiteral("NAIMENOVANIE")}, rows, {});
    RecordingCanvas canvas;
    FormPainter painter(form, data);
    painter.setPrintDate(QDate(2011, 3, 15));
    painter.paint(canvas);
    return canvas.sheets;
}

QList<Item> items(const Sheet &sheet, Kind kind)
{
    QList<Item> out;
    for (const Item &i : sheet.items)
        if (i.kind == kind)
            out << i;
    return out;
}

// The cell a text stands in: the smallest ruled rectangle holding its whole box.
const Item *cellOf(const Sheet &sheet, const Item &text)
{
    const Item *best = nullptr;
    for (const Item &r : sheet.items)
        if (r.kind == Kind::Rect && r.rect.contains(text.rect) &&
            (!best || r.rect.height() * r.rect.width() < best->rect.height() * best->rect.width()))
            best = &r;
    return best;
}

} // namespace

// The ruled table of the form painter: cells, growing rows and headings on every sheet.
class TestTablePainter : public QObject
{
    Q_OBJECT

private slots:
    void headingsOnEverySheetAndEveryRowOnce_data()
    {
        QTest::addColumn<int>("filler");
        QTest::addColumn<int>("rows");
        QTest::newRow("one sheet") << 0 << 5;
        QTest::newRow("several sheets") << 0 << 150;
        QTest::newRow("starting low on the first sheet") << 40 << 60;
    }
    void headingsOnEverySheetAndEveryRowOnce()
    {
        QFETCH(int, filler);
        QFETCH(int, rows);
        const QList<QStringList> data = numberedRows(rows);
        const QList<Sheet> sheets = paint(tableForm(filler), data);
        QVERIFY(!sheets.isEmpty());
        if (rows > 100)
            QVERIFY(sheets.size() >= 3);

        QStringList printed;
        for (const Sheet &sheet : sheets) {
            const QStringList lines = sheet.lines();
            // The headings open the table on every sheet it runs over.
            const qsizetype heading = lines.indexOf(QStringLiteral("Код · Наименование"));
            QVERIFY2(heading >= 0, qPrintable(lines.join(u'\n')));
            QCOMPARE(lines.count(QStringLiteral("Код · Наименование")), 1);
            // The headings are never the last thing on a sheet.
            QVERIFY(heading + 1 < lines.size());
            QVERIFY(lines.at(heading + 1).startsWith(QStringLiteral("0")));
            for (const QString &line : lines.mid(heading + 1))
                if (!line.startsWith(QStringLiteral("Отпечатано на")))
                    printed << line;
            // Nothing below the footer's rule.
            const Item *footer = findText(sheet, QStringLiteral("стр. %1").arg(sheet.number));
            QVERIFY(footer);
            for (const Item &r : items(sheet, Kind::Rect))
                QVERIFY(r.rect.bottom() < footer->rect.top());
        }
        QStringList expected;
        for (const QStringList &row : data)
            expected << row.join(QStringLiteral(" · "));
        QCOMPARE(printed, expected);
    }

    // A narrow cell breaks a text at blanks, then after "@", ".", "-" or "/", and only
    // then anywhere, with a hyphen; no line is wider than the cell and nothing is lost.
    void narrowCellsBreakWhereTheTextAllows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("room"); // as wide as this text
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("blanks") << "две думи и още три"
                                << "две думи" << QStringList{"две думи", "и още", "три"};
        QTest::newRow("e-mail") << "m.valcheva@stroimontaj-pd.bg"
                                << "m.valcheva@s"
                                << QStringList{"m.valcheva@", "stroimontaj-", "pd.bg"};
        QTest::newRow("path") << "C:/Документи/2010/декларация"
                              << "C:/Документи/"
                              << QStringList{"C:/Документи/", "2010/", "декларация"};
        QTest::newRow("one long word")
            << "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"
            << "ЖЖЖЖЖЖЖЖЖЖ" << QStringList{"ЖЖЖЖЖЖЖЖЖ-", "ЖЖЖЖЖЖЖЖЖ-", "ЖЖЖЖЖЖЖ"};
    }
    void narrowCellsBreakWhereTheTextAllows()
    {
        QFETCH(QString, text);
        QFETCH(QString, room);
        QFETCH(QStringList, lines);
        const QFont font = formFont(10);
        const qreal width = TextWidths(font).of(room);
        const Wrapped wrapped = wrapText(text, font, width);
        QCOMPARE(wrapped.lines, lines);
        for (const QString &line : wrapped.lines)
            QVERIFY2(QFontMetricsF(font).horizontalAdvance(line) <= width + 0.01, qPrintable(line));
    }

    void everyTextStaysInItsCell_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minLines");
        QTest::newRow("short") << "Добив на въглища" << 1;
        QTest::newRow("long, wraps at blanks")
            << QString("Производство на машини и оборудване с общо и специално предназначение, "
                       "некласифицирани другаде, включително ремонт и поддържане, монтаж и "
                       "инсталиране на машини и оборудване в промишлени предприятия")
                   .repeated(2)
            << 3;
        QTest::newRow("one word wider than the column") << QString(u'Ж').repeated(400) << 2;
        QTest::newRow("empty") << "" << 1;
    }
    void everyTextStaysInItsCell()
    {
        QFETCH(QString, name);
        QFETCH(int, minLines);
        const QList<QStringList> rows = {{"01", "Растениевъдство"}, {"01.1", name}, {"02", "Х"}};
        const QList<Sheet> sheets = paint(tableForm(0), rows);
        QCOMPARE(sheets.size(), 1);
        const Sheet &sheet = sheets.first();

        // Every text of the table lies wholly inside one ruled cell.
        const Item *code = findText(sheet, QStringLiteral("01.1"));
        QVERIFY(code);
        const Item *row = cellOf(sheet, *code);
        QVERIFY(row);
        QStringList nameLines;
        for (const Item &t : items(sheet, Kind::Text)) {
            if (t.text.startsWith(QStringLiteral("Отпечатано")) || t.text.startsWith(u"стр.") ||
                t.text.startsWith(QStringLiteral("КЕСП+")) || t.text.startsWith(u','))
                continue;
            const Item *cell = cellOf(sheet, t);
            QVERIFY2(cell, qPrintable(t.text));
            if (cell->rect.top() == row->rect.top() && cell->rect.left() > row->rect.left())
                nameLines << t.text;
        }
        // The name's row grew to hold all its lines, and they read as the name.
        QVERIFY(nameLines.size() >= (name.isEmpty() ? 0 : minLines));
        // A word cut where it has no break of its own carries a hyphen at the cut.
        if (!name.contains(u' '))
            for (qsizetype l = 0; l + 1 < nameLines.size(); ++l) {
                QVERIFY(nameLines[l].endsWith(u'-'));
                nameLines[l].chop(1);
            }
        QCOMPARE(nameLines.join(name.contains(u' ') ? QStringLiteral(" ") : QString()), name);
        const Item *first = findText(sheet, QStringLiteral("01"));
        QVERIFY(first);
        const qreal oneLine = cellOf(sheet, *first)->rect.height();
        QCOMPARE(row->rect.height() > oneLine * 1.5, minLines > 1);
        // The row after it starts where it ends.
        const Item *next = findText(sheet, QStringLiteral("02"));
        QVERIFY(next);
        QCOMPARE(cellOf(sheet, *next)->rect.top(), row->rect.bottom());
    }

    void emptyListPrintsItsHeadings()
    {
        const QList<Sheet> sheets = paint(tableForm(0), {});
        QCOMPARE(sheets.size(), 1);
        QVERIFY(sheets.first().lines().contains(QStringLiteral("Код · Наименование")));
        QCOMPARE(items(sheets.first(), Kind::Rect).size(), 2);
    }
};

QTEST_MAIN(TestTablePainter)
#include "tst_tablepainter.moc"
