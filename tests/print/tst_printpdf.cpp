/*
 * Writes declaration, working-copy and blank-form PDFs through writePdf and TdmReport, then reads
 * them back with the poppler tools pdfinfo, pdftotext and pdffonts. The checks cover page count,
 * metadata, appendices, text order, word boxes and fonts. initTestCase seeds one database with
 * declarations 1 to 4, and every test shares that database and the TestFiles folder. write()
 * chooses the job by kind, and words() turns pdftotext's -bbox output into per-sheet word boxes
 * for the layout checks. The command-line test runs a separate executable against the same
 * database file while this test keeps it open.
 */
#include "columncatalogue.h"
#include "database.h"
#include "errors.h"
#include "filleddeclaration.h"
#include "filleddocument.h"
#include "formpainter.h"
#include "printcanvas.h"
#include "printoutput.h"
#include "satisfyingdeclaration.h"
#include "tdmmain.h"
#include "tdmreport.h"
#include "testdb.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

using namespace kesp;
using namespace kesp::print;

// The PDF files as another program reads them: pages, text and fonts.
class TestPrintPdf : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Created in initTestCase before any test runs, so the helpers and tests can use it unchecked;
    // the memo test adds declarations 20 and 21 to it as well.
    std::unique_ptr<storage::TdmMain> m_dm;

    // Runs a tool to completion and returns its standard output decoded as UTF-8. A run longer
    // than 60 s or a non-zero exit ends the whole test program through qFatal instead of failing
    // one case, so every caller can rely on the text it gets.
    static QString run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("%s failed", qPrintable(program));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Reads the count from pdfinfo's "Pages:" line. When the line is missing it returns -1, which
    // no painted page count equals, so the comparison with the painter fails.
    static int pageCount(const QString &pdf)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // Passing the same page to -f and -l extracts that sheet alone. "-layout" keeps a row's
    // columns on one line, "-raw" follows content-stream order, and the final "-" sends the text
    // to standard output.
    static QString pageText(const QString &pdf, int page, const QString &mode = "-layout")
    {
        return run("pdftotext",
                   {"-f", QString::number(page), "-l", QString::number(page), mode, pdf, "-"});
    }

    // A word as pdftotext reads it, with its box in points from the sheet's top left.
    struct Word
    {
        // 1-based, counted from the <page> tags that come before the word.
        int page;
        QRectF box;
        QString text;
    };
    // One pattern alternates between a page tag and a word tag, and globalMatch walks them in
    // document order. A page match bumps the counter and, when asked, stores that page's size, so
    // `sheet` ends with the last page's size. Coordinates are in points, with y growing downward.
    static QList<Word> words(const QString &pdf, QSizeF *sheet = nullptr)
    {
        const QString html = run("pdftotext", {"-bbox", pdf, "-"});
        static const QRegularExpression tag(QStringLiteral(
            "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" "
            "yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
        QList<Word> out;
        int page = 0;
        for (const QRegularExpressionMatch &m : tag.globalMatch(html)) {
            // Group 1 captures only in the page alternative, so a non-empty group 1 means a page
            // tag matched.
            if (!m.captured(1).isEmpty()) {
                ++page;
                if (sheet)
                    *sheet = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
                continue;
            }
            const QPointF from(m.captured(3).toDouble(), m.captured(4).toDouble());
            const QPointF to(m.captured(5).toDouble(), m.captured(6).toDouble());
            // xMin/yMin and xMax/yMax are the opposite corners, so QRectF(from, to) gives the
            // word's box directly.
            out.append({page, QRectF(from, to), m.captured(7)});
        }
        return out;
    }

    // kind: 0 print, 1 working copy, 2 blank form; `code` the declaration printed.
    QString write(const QString &name, int kind, int code = 1)
    {
        // The declaration code is used only for kinds 0 and 1. Kind 1 differs from kind 0 only in
        // the working-copy flag given to declarationJob, and kind 2 prints the blank form with no
        // data.
        const QString path = m_files.path(name);
        TdmReport report(m_dm->database());
        if (kind == 2)
            writePdf(path, TdmReport::blankJob());
        else
            writePdf(path, report.declarationJob(code, {}, kind == 1));
        test::keepForLooking(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        // Only pdftotext is checked, but pdfinfo and pdffonts come from the same package and are
        // run the same way.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed");
        m_dm = std::make_unique<storage::TdmMain>(m_files.delivered());
        // Each code has its own role: 1 is the filled declaration that breaks the rules, 2 a
        // notification, 3 the complete declaration with every appendix, and 4 one that satisfies
        // the rules.
        test::insertFilledDeclaration(m_dm->database(), 1);
        test::insertNotification(m_dm->database(), 2);
        test::insertCompleteDeclaration(m_dm->database(), 3);
        test::writeSatisfyingDeclaration(m_dm->database(), 4);
    }

    // Each row pairs a job kind with whether its PDF must carry the working-copy marks, and with
    // the appendices 1 to 5 that must appear. The blank form prints all five.
    void watermarkExactlyOnAWorkingCopy_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("watermark");
        QTest::addColumn<QList<int>>("appendices");
        // The filled declaration marks appendices 1 and 3.
        QTest::newRow("print") << 0 << false << QList<int>{1, 3};
        QTest::newRow("working copy") << 1 << true << QList<int>{1, 3};
        QTest::newRow("blank") << 2 << false << QList<int>{1, 2, 3, 4, 5};
    }
    void watermarkExactlyOnAWorkingCopy()
    {
        QFETCH(int, kind);
        QFETCH(bool, watermark);
        QFETCH(QList<int>, appendices);
        // Declaration 1 for kinds 0 and 1, the blank form for kind 2.
        const QString pdf = write(QStringLiteral("form%1.pdf").arg(kind), kind);
        // As many sheets as the painter lays out for the same job.
        TdmReport report(m_dm->database());
        const PrintJob job =
            kind == 2 ? TdmReport::blankJob() : report.declarationJob(1, {}, kind == 1);
        RecordingCanvas recorded;
        // The expected page count comes from painting the same job onto a RecordingCanvas, so the
        // check follows the layout rather than a fixed number.
        const int pages = FormPainter(*job.form, *job.data).paint(recorded);
        QCOMPARE(pageCount(pdf), pages);
        // The file's title and subject tell a working copy; the file stays readable whole.
        const QString info = run("pdfinfo", {pdf});
        QCOMPARE(info.contains(QStringLiteral("Работен вариант")), watermark);
        // (?m) lets ^ and $ match at each line of pdfinfo's output. A missing Subject line counts
        // as an empty subject, which is what a print or a blank form must give.
        const auto subject =
            QRegularExpression(QStringLiteral("(?m)^Subject:\\s+(.*)$")).match(info);
        QCOMPARE(subject.hasMatch() ? subject.captured(1).trimmed() : QString(),
                 watermark ? QStringLiteral("Работен вариант") : QString());
        QVERIFY(!watermark ||
                info.contains(QRegularExpression(QStringLiteral("(?m)^Title:.*Работен вариант"))));
        const QString all = run("pdftotext", {"-layout", pdf, "-"});
        // Each appendix heading appears exactly when its number is in the row's list, so extra and
        // missing appendices both fail.
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(all.contains(QStringLiteral("ПРИЛОЖЕНИЕ № %1").arg(n)),
                     appendices.contains(n));
        for (int page = 1; page <= pages; ++page) {
            // Each sheet must carry its own page number, extracted page by page.
            const QString text = pageText(pdf, page);
            QVERIFY(text.contains(QStringLiteral("стр. %1").arg(page)));
            // The watermark is painted first, under the form: in content order it leads
            // the sheet's text, one rotated letter after another.
            const QString raw = pageText(pdf, page, QStringLiteral("-raw"))
                                    .remove(QRegularExpression(QStringLiteral("\\s")));
            QCOMPARE(raw.startsWith(QStringLiteral("Работенвариант")), watermark);
        }
        QVERIFY(pageText(pdf, 1).contains(QStringLiteral("РАЗДЕЛ І. ДАННИ ЗА РАБОТОДАТЕЛЯ")));
    }

    // Every appendix of a complete declaration as a reader of the file sees it: the items
    // with their counts on one line, the agents' lists row by row.
    void appendicesOfACompleteDeclaration()
    {
        // Declaration 3 as an ordinary print (kind 0).
        const QString pdf = write(QStringLiteral("complete.pdf"), 0, 3);
        const QStringList lines = run("pdftotext", {"-layout", pdf, "-"}).split(u'\n');
        // simplified() collapses the column spacing of -layout into single spaces, so a row with
        // its count compares as a plain string.
        const auto simplified = [&] {
            QStringList out;
            for (const QString &l : lines)
                out.append(l.simplified());
            return out;
        }();
        // Returns the first line at or after `from` that starts with `start`, or -1 when there is
        // none.
        const auto indexOf = [&](const QString &start, qsizetype from = 0) {
            for (qsizetype i = from; i < simplified.size(); ++i)
                if (simplified.at(i).startsWith(start))
                    return i;
            return qsizetype(-1);
        };
        // Each appendix is searched from the previous match, so they must appear in order 1 to 5.
        // The check at > 0 also rejects -1.
        qsizetype at = 0;
        for (int n = 1; n <= 5; ++n) {
            at = indexOf(QStringLiteral("ПРИЛОЖЕНИЕ № %1").arg(n), at);
            QVERIFY2(at > 0, qPrintable(QString::number(n)));
        }
        // Items 4 and 11 of appendix 2: CAS number, agent, exposed workers, in the
        // database's order.
        const qsizetype chemicals =
            indexOf(QStringLiteral("4. Идентифицирани опасни химични агенти:"));
        const qsizetype carcinogens =
            indexOf(QStringLiteral("11. Идентифицирани канцерогени и мутагени"));
        // Item 11 must follow item 4, so a row found between them belongs to item 4 and a row
        // after item 11 belongs to item 11.
        QVERIFY(chemicals > 0 && carcinogens > chemicals);
        // A space is appended to the CAS number so that a number which is only a prefix of another
        // cannot match. An empty string is returned when the number is missing.
        const auto row = [&](const QString &cas, qsizetype from) {
            const qsizetype i = indexOf(cas + u' ', from);
            return i < 0 ? QString() : simplified.at(i);
        };
        QCOMPARE(row(QStringLiteral("67-64-1"), chemicals),
                 QStringLiteral("67-64-1 acetone; propan-2-one; propanone 14"));
        QCOMPARE(row(QStringLiteral("7664-93-9"), chemicals),
                 QStringLiteral("7664-93-9 sulphuric acid ... % 3"));
        QCOMPARE(row(QStringLiteral("71-43-2"), carcinogens), QStringLiteral("71-43-2 benzene 4"));
        // Acetone lies before item 11 and benzene after it, so each row sits under its own item.
        QVERIFY(indexOf(QStringLiteral("67-64-1"), chemicals) < carcinogens);
        QVERIFY(indexOf(QStringLiteral("71-43-2"), chemicals) > carcinogens);
        // The zones of appendix 3 with their workplaces, the signature under appendix 5.
        QVERIFY(indexOf(QStringLiteral("Зона 0 и 20;")) > 0);
        // The workplace count may have any number of digits, but nothing else may follow it on the
        // line.
        QVERIFY(simplified.at(indexOf(QStringLiteral("Зона 0 и 20;")))
                    .contains(
                        QRegularExpression(QStringLiteral("^Зона 0 и 20; \\d+ бр. раб. места$"))));
        // The signature lines are searched from appendix 5's heading onward, so finding them
        // proves they come after it.
        const qsizetype last = indexOf(QStringLiteral("ПРИЛОЖЕНИЕ № 5"));
        QVERIFY(indexOf(QStringLiteral("Дата: 14.03.2011 г. Подпис:"), last) > last);
        QVERIFY(indexOf(QStringLiteral("дд мм гггг /Анна Атанасова Антонова/ (печат)"), last) >
                last);
    }

    // Every memo of a declaration at 6,000 characters: the sheets carry each word once,
    // above the footer, inside the sheet and clear of every other word.
    void everyWordOfEveryMemoPrintsOnce_data()
    {
        // Both rows fill every memo to 6,000 characters: one with many short unique words, the
        // other with one unbroken word per memo.
        QTest::addColumn<bool>("oneWord");
        QTest::newRow("words") << false;
        QTest::newRow("one word each") << true;
    }
    void everyWordOfEveryMemoPrintsOnce()
    {
        QFETCH(bool, oneWord);
        // Separate codes, so the rows never share memo texts.
        const int code = oneWord ? 21 : 20;
        test::insertCompleteDeclaration(m_dm->database(), code);
        // Each memo its own words: "к<memo>с<n>", or one word of a letter of its own.
        const QString letters = QStringLiteral("ЖЩЮФЬШЧЙЭ");
        QStringList memos;
        QHash<QString, int> expected; // word → memo
        // Only Memo columns of DEKLARACIA and DEKLARACIA2 are filled. A memo's index is its
        // position in `memos`, and that index picks its letter or its word prefix.
        for (const storage::ColumnDef &c : storage::ColumnCatalogue::all()) {
            if (c.type != storage::ColumnType::Memo ||
                (c.tableName() != QLatin1String("DEKLARACIA") &&
                 c.tableName() != QLatin1String("DEKLARACIA2")))
                continue;
            const int memo = int(memos.size());
            QString text;
            if (oneWord) {
                // A single word of one repeated letter, which the painter has to break across
                // lines to fit.
                text = QString(6000, letters.at(memo));
            } else {
                // Words are joined by single spaces until the text reaches 6,000 characters, so
                // the last word may pass that a little. Memo 0, for example, gets "к0с1 к0с2 …",
                // and no word repeats across memos.
                for (int n = 1; text.size() < 6000; ++n) {
                    const QString word = QStringLiteral("к%1с%2").arg(memo).arg(n);
                    expected.insert(word, memo);
                    text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + word;
                }
            }
            // Table and column names come from the catalogue and are formatted into the SQL text;
            // the memo text and the code are bound as parameters.
            storage::exec(m_dm->database(),
                          QStringLiteral("update %1 set %2 = ? where DEKLARACIA_CODE = ?")
                              .arg(c.tableName(), c.columnName()),
                          {text, code});
            memos.append(c.columnName());
        }
        QCOMPARE(memos.size(), letters.size());

        const QString pdf = write(QStringLiteral("memos%1.pdf").arg(code), 0, code);
        QSizeF sheet;
        const QList<Word> all = words(pdf, &sheet);
        // A portrait sheet in points, larger than 500 × 800.
        QVERIFY(sheet.width() > 500 && sheet.height() > 800);
        // Where each sheet's footer begins.
        QHash<int, qreal> footer;
        // Maps each sheet to the top of its "Отпечатано" word. If a sheet had several, the last
        // one read would win.
        for (const Word &w : all)
            if (w.text == QStringLiteral("Отпечатано"))
                footer.insert(w.page, w.box.top());

        QList<const Word *> memoWords;
        QHash<QString, int> seen;
        QList<QString> pieces(memos.size());
        static const QRegularExpression ours(QStringLiteral("^к\\d+с\\d+$"));
        for (const Word &w : all) {
            // A piece broken at a line end carries a trailing hyphen. After dropping it, a word
            // counts only if it is one letter from `letters` repeated. Its pieces are joined in
            // extraction order for that memo.
            if (oneWord) {
                QString body = w.text;
                if (body.endsWith(u'-'))
                    body.chop(1);
                // An empty body looks up QChar(), which is not in `letters`, so it gives -1 and
                // the word is skipped.
                const qsizetype memo = letters.indexOf(body.isEmpty() ? QChar() : body.at(0));
                if (memo < 0 || body != QString(body.size(), body.at(0)))
                    continue;
                pieces[memo] += body;
                memoWords.append(&w);
            } else if (ours.match(w.text).hasMatch()) {
                ++seen[w.text];
                memoWords.append(&w);
            }
        }
        if (oneWord) {
            // The joined pieces must rebuild the 6,000 letters exactly, so a lost, repeated or
            // reordered piece fails.
            for (int memo = 0; memo < memos.size(); ++memo)
                QCOMPARE(pieces[memo], QString(6000, letters.at(memo)));
        } else {
            // Equal counts of distinct words together with each count being 1 mean every generated
            // word printed exactly once.
            QCOMPARE(seen.size(), expected.size());
            for (auto w = expected.cbegin(); w != expected.cend(); ++w)
                QVERIFY2(seen.value(w.key()) == 1,
                         qPrintable(QStringLiteral("%1 (%2) printed %3 times")
                                        .arg(w.key(), memos.at(w.value()))
                                        .arg(seen.value(w.key()))));
        }

        const QRectF paper(QPointF(0, 0), sheet);
        // A word must stay on the paper and on a sheet that has a footer. It must also end more
        // than 2.8 pt, about 1 mm (72/25.4 ≈ 2.83 pt), above the footer word's top.
        for (const Word *w : memoWords) {
            const QString where = QStringLiteral("\"%1\" on sheet %2").arg(w->text).arg(w->page);
            QVERIFY2(paper.contains(w->box), qPrintable(where + QStringLiteral(" off the paper")));
            QVERIFY2(footer.contains(w->page), qPrintable(where));
            // The footer's rule runs 1 mm above its text.
            QVERIFY2(w->box.bottom() < footer.value(w->page) - 2.8,
                     qPrintable(where + QStringLiteral(" on the footer")));
        }
        // Each memo word is compared with every other word on the same sheet, including words that
        // are not from a memo.
        for (const Word *w : memoWords)
            for (const Word &other : all) {
                if (&other == w || other.page != w->page)
                    continue;
                const QRectF overlap = w->box.intersected(other.box);
                // A word counts as overlapping only when it covers at least half a point in both
                // directions, so touching boxes pass. A disjoint pair gives an empty rectangle.
                QVERIFY2(overlap.width() < 0.5 || overlap.height() < 0.5,
                         qPrintable(QStringLiteral("\"%1\" over \"%2\" on sheet %3")
                                        .arg(w->text, other.text)
                                        .arg(w->page)));
            }
    }

    void everyFontEmbedded()
    {
        // A working copy, so the watermark's font is checked along with the form's.
        const QString pdf = write(QStringLiteral("fonts.pdf"), 1);
        // pdffonts prints a header line, then a dashed rule, then one font per line; mid(2) skips
        // the first two.
        const QStringList lines = run("pdffonts", {pdf}).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 2);
        // The "emb" column starts at the same offset in every row, so its position in the header
        // locates each font's yes/no field.
        const qsizetype emb = lines.at(0).indexOf(QStringLiteral("emb"));
        QVERIFY(emb > 0);
        for (const QString &font : lines.mid(2)) {
            QVERIFY2(font.mid(emb, 3) == QStringLiteral("yes"), qPrintable(font));
            QVERIFY2(font.contains(QStringLiteral("Liberation")), qPrintable(font));
        }
    }

    // The rows expect exit code 0 when a file is written, 1 when the declaration cannot be printed
    // or does not exist, and 2 when the arguments are rejected. "DB" and "OUT" are placeholders.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("watermark");
        QTest::newRow("print") << QStringList{"DB", "4", "OUT"} << 0 << false;
        QTest::newRow("working copy") << QStringList{"DB", "4", "OUT", "--working"} << 0 << true;
        // The filled declaration breaks rules: only its working copy prints.
        QTest::newRow("print, rules broken") << QStringList{"DB", "1", "OUT"} << 1 << false;
        QTest::newRow("working copy, rules broken")
            << QStringList{"DB", "1", "OUT", "--working"} << 0 << true;
        QTest::newRow("blank") << QStringList{"--blank", "declaration", "OUT"} << 0 << false;
        QTest::newRow("notification") << QStringList{"DB", "2", "OUT"} << 0 << false;
        QTest::newRow("notification, working copy")
            << QStringList{"DB", "2", "OUT", "--working"} << 0 << true;
        QTest::newRow("blank notification")
            << QStringList{"--blank", "notification", "OUT"} << 0 << false;
        QTest::newRow("blank of no such form")
            << QStringList{"--blank", "letter", "OUT"} << 2 << false;
        QTest::newRow("no such declaration") << QStringList{"DB", "77", "OUT"} << 1 << false;
        QTest::newRow("not a number") << QStringList{"DB", "x", "OUT"} << 2 << false;
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(bool, watermark);
        // The database this test has open: the command opens it beside it, as a second
        // program or workstation does.
        const QString db = m_dm->path();
        const QString out = m_files.path(QStringLiteral("cli.pdf"));
        // Removes the file left by an earlier row, so the existence check reflects only this run.
        QFile::remove(out);
        args.replaceInStrings(QStringLiteral("DB"), db);
        args.replaceInStrings(QStringLiteral("OUT"), out);
        QProcess cli;
        // KESP_CLI is a compile-time macro holding the executable's path. "pdf" comes first, then
        // the row's arguments.
        cli.start(QStringLiteral(KESP_CLI), QStringList{"pdf"} + args);
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), exitCode);
        // The output file must exist exactly when the command succeeds; a failed run must leave no
        // file.
        QCOMPARE(QFile::exists(out), exitCode == 0);
        const QString errors = QString::fromUtf8(cli.readAllStandardError());
        // Only this row checks the error text: the refusal line must be followed by at least one
        // line, and every later line must start with " - ".
        if (QTest::currentDataTag() == QLatin1String("print, rules broken")) {
            const QStringList lines = errors.split(u'\n', Qt::SkipEmptyParts);
            const qsizetype at = lines.indexOf(
                QStringLiteral("Декларацията не може да бъде отпечатана, тъй като някои от "
                               "въведените в нея данни не отговарят на правилата за "
                               "коректност!"));
            QVERIFY2(at >= 0 && at + 1 < lines.size(), qPrintable(errors));
            // Then the violated rules, one a line.
            for (const QString &rule : lines.mid(at + 1))
                QVERIFY2(rule.startsWith(QStringLiteral(" - ")), qPrintable(rule));
        }
        if (exitCode == 0) {
            // The working-copy marks lead the first sheet's text exactly when the row asks for
            // them.
            const QString raw = pageText(out, 1, QStringLiteral("-raw"))
                                    .remove(QRegularExpression(QStringLiteral("\\s")));
            QCOMPARE(raw.startsWith(QStringLiteral("Работенвариант")), watermark);
            // Each form by its own title.
            const bool notification =
                args.contains(QStringLiteral("2")) || args.contains(QStringLiteral("notification"));
            // Whitespace is stripped from `raw`, so each title is matched without spaces.
            QCOMPARE(raw.contains(QStringLiteral("Уведомлениезанеподаваненагодишнадекларация")),
                     notification);
            QCOMPARE(raw.contains(QStringLiteral("РАЗДЕЛІ.ДАННИЗАРАБОТОДАТЕЛЯ")), !notification);
        }
    }

    void unwritableFileIsAnError()
    {
        // A folder that does not exist cannot hold the file, and writePdf reports that by throwing
        // Error.
        QVERIFY_THROWS_EXCEPTION(
            Error,
            writePdf(m_files.path(QStringLiteral("no/such/folder/x.pdf")), TdmReport::blankJob()));
    }
};

QTEST_MAIN(TestPrintPdf)
#include "tst_printpdf.moc"
