/*
 * Checks the Qt-backed dialogs of the program: message boxes with their captions, title, icon,
 * text and answer; whether the lines of a long question fit its label; where file dialogs start;
 * and how a file dialog shows its title, buttons, folder kind and dates in Bulgarian. Each call
 * that opens a window blocks until the window closes. So every test first queues a zero timer that
 * finds the active modal widget, records what it shows and closes it, and only then makes the
 * call. It compares the recorded values afterwards. The start folder is static state shared by all
 * calls, so the test that uses it clears it at both ends.
 */
#include "appmain.h"

#include "qtdialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace kesp;
using app::QtDialogs;

namespace {

// Drops the '&' mnemonic markers, so "&Да" compares as "Да". The text is taken by value, so the
// button's own text is left unchanged.
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

class TestQtDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the icon, the mask of buttons, the default button, the title, the captions
    // expected on the box, the QMessageBox icon it should map to, the caption to press (or "esc"),
    // and the answer message() should return.
    void messageBoxes_data()
    {
        QTest::addColumn<Dialogs::Icon>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<Dialogs::Button>("defaultButton");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QMessageBox::Icon>("qtIcon");
        QTest::addColumn<QString>("press"); // a caption, or "esc"
        QTest::addColumn<Dialogs::Button>("result");

        // The masks are Button flags ORed into an int, which is why the "buttons" column is an int
        // and the single Ok is cast to int below.
        const int yesNo = Dialogs::Yes | Dialogs::No;
        const int okCancel = Dialogs::Ok | Dialogs::Cancel;
        QTest::newRow("question, Yes")
            << Dialogs::Icon::Question << yesNo << Dialogs::Yes << QString()
            << QStringList{"Да", "Не"} << QMessageBox::Question << "Да" << Dialogs::Yes;
        QTest::newRow("question, No")
            << Dialogs::Icon::Question << yesNo << Dialogs::Yes << QString()
            << QStringList{"Да", "Не"} << QMessageBox::Question << "Не" << Dialogs::No;
        // Esc on a Yes/No box, with No as the default, must come back as No.
        QTest::newRow("question, Esc means No")
            << Dialogs::Icon::Question << yesNo << Dialogs::No << QString()
            << QStringList{"Да", "Не"} << QMessageBox::Question << "esc" << Dialogs::No;
        QTest::newRow("error, OK")
            << Dialogs::Icon::Error << int(Dialogs::Ok) << Dialogs::NoButton << QString()
            << QStringList{"OK"} << QMessageBox::Critical << "OK" << Dialogs::Ok;
        // Only this row passes a title, and the box must show it as given. The other rows pass an
        // empty title.
        QTest::newRow("confirmation, Cancel")
            << Dialogs::Icon::Warning << okCancel << Dialogs::Ok << QStringLiteral("Изтриване")
            << QStringList{"OK", "Отказ"} << QMessageBox::Warning << "Отказ" << Dialogs::Cancel;
        QTest::newRow("confirmation, Esc means Cancel")
            << Dialogs::Icon::Information << okCancel << Dialogs::Ok << QString()
            << QStringList{"OK", "Отказ"} << QMessageBox::Information << "esc" << Dialogs::Cancel;
    }
    void messageBoxes()
    {
        QFETCH(Dialogs::Icon, icon);
        QFETCH(int, buttons);
        QFETCH(Dialogs::Button, defaultButton);
        QFETCH(QString, title);
        QFETCH(QStringList, captions);
        QFETCH(QMessageBox::Icon, qtIcon);
        QFETCH(QString, press);
        QFETCH(Dialogs::Button, result);

        QStringList seenCaptions;
        QString seenTitle, seenText, seenDefault;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        // The lambda captures locals by reference. That is valid only because message() blocks
        // until the box is closed. If no box is active when the timer fires, the lambda returns
        // and leaves the recorded values empty, so the compares below fail.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            if (box->defaultButton())
                seenDefault = plain(box->defaultButton()->text());
            QAbstractButton *toPress = nullptr;
            // Every caption is collected, and the button whose caption equals press is remembered.
            // For "esc" no caption matches, so Escape is sent to the box instead.
            for (QAbstractButton *b : box->buttons()) {
                seenCaptions << plain(b->text());
                if (plain(b->text()) == press)
                    toPress = b;
            }
            // Both lists are sorted before they are compared, so the order in which the box lays
            // out its buttons does not matter.
            seenCaptions.sort();
            if (toPress)
                toPress->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        QtDialogs boxes;
        // The text uses "\n\r" pairs, and the box must show each pair as a single "\n": "Първи
        // ред.\n\r\n\rВтори ред." becomes "Първи ред.\n\nВтори ред.".
        const Dialogs::Button answer = boxes.message(
            icon, QStringLiteral("Първи ред.\n\r\n\rВтори ред."), buttons, defaultButton, title);
        captions.sort();
        QCOMPARE(seenCaptions, captions);
        // When the title is empty, the box must carry the program's name, "КЕСП+".
        QCOMPARE(seenTitle, title.isEmpty() ? QStringLiteral("КЕСП+") : title);
        QCOMPARE(seenText, QStringLiteral("Първи ред.\n\nВтори ред."));
        QCOMPARE(seenIcon, qtIcon);
        // The default button's caption is checked only in rows whose default is Yes.
        if (defaultButton == Dialogs::Yes)
            QCOMPARE(seenDefault, QStringLiteral("Да"));
        QCOMPARE(answer, result);
    }

    // The editor's cancel question keeps its lines whole: "промени" does not wrap alone.
    void linesOfAQuestionStayWhole()
    {
        const QString question =
            QStringLiteral("Излизането с \"Отказ\" ще доведе до загуба на последните промени\n\rв "
                           "текущия Раздел/Приложение!\n\r\n\rСигурни ли сте, че желаете да "
                           "излезете от прозореца?");
        // room starts at -1, so if the label is not found, room >= widest fails against widest 0.
        int room = -1;
        int widest = 0;
        int lineHeight = 0;
        int height = 0;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            if (label) {
                const QFontMetrics metrics(label->font());
                // Each line is measured in the label's own font, and the widest line must fit in
                // the label's contents width without wrapping.
                for (const QString &line : box->text().split(QLatin1Char('\n')))
                    widest = qMax(widest, metrics.horizontalAdvance(line));
                room = label->contentsRect().width();
                lineHeight = metrics.lineSpacing();
                // heightForWidth at the label's current width gives the height the wrapped text
                // needs. Four lines must stay under five line spacings.
                height = label->heightForWidth(label->width());
            }
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QtDialogs boxes;
        boxes.message(Dialogs::Icon::Question, question, Dialogs::Yes | Dialogs::No, Dialogs::No);
        QVERIFY2(room >= widest, qPrintable(QStringLiteral("%1 < %2").arg(room).arg(widest)));
        // Four lines: two of the warning, the empty one and the question.
        QVERIFY2(height < 5 * lineHeight,
                 qPrintable(QStringLiteral("%1 for lines of %2").arg(height).arg(lineHeight)));
    }

    // A dialog given no folder starts in the documents folder, then where the user last
    // chose a file or a folder; a full path stays as it is.
    void fileDialogsStartWhereTheUserWas()
    {
        // A home of its own, with no documents folder at first.
        QTemporaryDir home;
        // HOME and XDG_CONFIG_HOME are saved and then restored by the guard. XDG_CONFIG_HOME is
        // put back only if it was set before, so a variable that was unset stays unset.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // With XDG_CONFIG_HOME unset, the documents location is worked out from under the
        // temporary HOME, as the next check confirms.
        qunsetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (!oldConfig.isNull())
                qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(documents.startsWith(home.path()));
        // An empty start folder clears any folder remembered earlier.
        QtDialogs::setStartFolder(QString());
        // While the documents folder does not exist yet, placed("") falls back to home. Once the
        // folder is created, placed("") gives the documents folder and a bare file name is joined
        // to it. A full path is returned unchanged.
        QCOMPARE(QtDialogs::placed(QString()), QDir::homePath());
        QVERIFY(QDir().mkpath(documents));
        QCOMPARE(QtDialogs::placed(QString()), documents);
        QCOMPARE(QtDialogs::placed(QStringLiteral("Greshki-1.rtf")),
                 QDir(documents).filePath(QStringLiteral("Greshki-1.rtf")));
        QCOMPARE(QtDialogs::placed(QStringLiteral("/srv/D1.XML")), QStringLiteral("/srv/D1.XML"));

        // With false, the path is taken as a file: it is returned as is, and its folder becomes
        // the start, so "a.pdf" is placed in /srv/declarations. With true, the path itself becomes
        // the start folder, as /srv/reports shows.
        QCOMPARE(QtDialogs::remembered(QStringLiteral("/srv/declarations/D1.XML"), false),
                 QStringLiteral("/srv/declarations/D1.XML"));
        QCOMPARE(QtDialogs::placed(QStringLiteral("a.pdf")),
                 QStringLiteral("/srv/declarations/a.pdf"));
        QtDialogs::remembered(QString(), false); // cancelled: the folder stays
        QtDialogs::remembered(QStringLiteral("/srv/reports"), true);
        QCOMPARE(QtDialogs::startFolder(), QStringLiteral("/srv/reports"));
        // The start folder is cleared again so the static state does not reach the other tests.
        QtDialogs::setStartFolder(QString());
    }

    void fileDialogsSpeakBulgarian()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Декларации")));
        // A file changed on a known day, listed with its date as a Bulgarian reads it.
        const QString file = QDir(dir.path()).filePath(QStringLiteral("D123456789.XML"));
        // A fixed modification time makes the expected date string computable.
        const QDateTime changed(QDate(2026, 3, 5), QTime(14, 30));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.setFileTime(changed, QFileDevice::FileModificationTime));
        }
        QString seenTitle;
        QString folderKind;
        QString fileDate;
        bool cancelOffered = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seenTitle = dialog->windowTitle();
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                cancelOffered |= plain(b->text()) == QStringLiteral("Отказ");
            // The kind of a listed folder, as the dialog's list shows it.
            if (auto *model = dialog->findChild<QFileSystemModel *>()) {
                const QString sub = QDir(dir.path()).filePath(QStringLiteral("Декларации"));
                // QFileSystemModel fills itself asynchronously, so the check waits inside the
                // timer callback until the folder has an index. Column 2 of that model is the kind
                // of the entry.
                QTRY_VERIFY(model->index(sub).isValid());
                folderKind = model->index(sub).siblingAtColumn(2).data().toString();
            }
            // The date as the dialog's list shows it.
            if (auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
                // The search goes through the view's own model from its root index, because that
                // is what the list shows. It waits until exactly one row named D123456789.XML
                // appears, and then reads column 3 of that row, the date.
                const QAbstractItemModel *shown = list->model();
                QTRY_VERIFY(shown
                                ->match(shown->index(0, 0, list->rootIndex()),
                                        Qt::DisplayRole,
                                        QStringLiteral("D123456789.XML"))
                                .size() == 1);
                const QModelIndex row = shown
                                            ->match(shown->index(0, 0, list->rootIndex()),
                                                    Qt::DisplayRole,
                                                    QStringLiteral("D123456789.XML"))
                                            .first();
                fileDate = row.siblingAtColumn(3).data().toString();
            }
            // Rejecting the dialog makes openFileName return an empty string, which the compare
            // below expects.
            dialog->reject();
        });
        QtDialogs dialogs;
        QCOMPARE(dialogs.openFileName(QString(), dir.path(), QStringLiteral("XML (*.xml)")),
                 QString());
        QCOMPARE(seenTitle, QStringLiteral("КЕСП+"));
        QVERIFY(cancelOffered);
        QCOMPARE(folderKind, QStringLiteral("Папка"));
        // The date must equal the Bulgarian short format and must differ from the US English one,
        // so the test cannot pass merely because the two formats happen to agree.
        const QLocale bulgarian(QLocale::Bulgarian, QLocale::Bulgaria);
        QCOMPARE(fileDate, bulgarian.toString(changed, QLocale::ShortFormat));
        QVERIFY(fileDate != QLocale(QLocale::English, QLocale::UnitedStates)
                                .toString(changed, QLocale::ShortFormat));
    }
};

KESP_APP_TEST_MAIN(TestQtDialogs)
#include "tst_app_dialogs.moc"
