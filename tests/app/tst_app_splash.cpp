/*
 * Checks the splash window in its two uses: the temporary start-up instance, which ignores keys
 * and clicks, and the lasting one, whose FromAbout shows it modally as the About window, closed by
 * Esc or a left click. The window's shape is compared pixel for pixel with the alpha mask of
 * builtSplashPicture centred in kWindowSize, and that picture is compared with splashPicture drawn
 * for appVersion. Modal runs are driven from a zero-delay single-shot timer that fires inside
 * FromAbout's event loop and has to close the window itself.
 */
#include "appmain.h"

#include "application.h"
#include "dialogs.h"
#include "fmsplash.h"
#include "splashpicture.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QBitmap>
#include <QDir>
#include <QPainter>
#include <QRegion>

#include <QTimer>

using namespace kesp::app;

namespace {

// Turns a row name into one input: Esc, Return for any other key, or a left or right click at the
// widget's centre; an unknown name does nothing.
void act(QWidget *w, const QString &action)
{
    if (action == QLatin1String("esc"))
        QTest::keyClick(w, Qt::Key_Escape);
    else if (action == QLatin1String("click"))
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    else if (action == QLatin1String("other key"))
        QTest::keyClick(w, Qt::Key_Return);
    else if (action == QLatin1String("right click"))
        QTest::mouseClick(w, Qt::RightButton, {}, w->rect().center());
}

} // namespace

class TestSplash : public QObject
{
    Q_OBJECT
private slots:
    void shapeAndSize()
    {
        TfmSplash splash(TfmSplash::Instance::Temporary);
        QCOMPARE(splash.size(), QSize(314, 465));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        // Shaped by the picture: the centre belongs to the window, the corners do not.
        QVERIFY(splash.mask().contains(splash.rect().center()));
        // (0, 0) and (313, 464) are the first and last pixels of the 314 by 465 window.
        QVERIFY(!splash.mask().contains(QPoint(0, 0)));
        QVERIFY(!splash.mask().contains(QPoint(313, 464)));
        QVERIFY(!splash.isAbout);
    }

    // The shape is what Qt's own alpha mask of the placed picture covers, pixel for pixel.
    void theShapeIsThePicturesAlphaMask()
    {
        const QImage built = builtSplashPicture();
        QVERIFY(!built.isNull());
        // The picture is centred with integer halves of the size difference, the placement the
        // window's mask is expected to match.
        QImage placed(TfmSplash::kWindowSize, QImage::Format_ARGB32_Premultiplied);
        placed.fill(Qt::transparent);
        QPainter p(&placed);
        p.drawImage(
            QPoint((placed.width() - built.width()) / 2, (placed.height() - built.height()) / 2),
            built);
        p.end();
        const QRegion expected(QBitmap::fromImage(placed.createAlphaMask()));
        QVERIFY(!expected.isEmpty());
        TfmSplash splash(TfmSplash::Instance::Temporary);
        // xored is empty only when both regions cover exactly the same pixels; the temporary and
        // lasting instances must both match.
        QVERIFY(splash.mask().xored(expected).isEmpty());
        TfmSplash about(TfmSplash::Instance::Lasting);
        QVERIFY(about.mask().xored(expected).isEmpty());
    }

    // The build draws the picture once; it is the one the program would draw itself, for
    // the version built, pixel for pixel.
    void theBuiltPictureIsTheDrawnOne()
    {
        const QImage built = builtSplashPicture();
        QVERIFY(!built.isNull());
        QVERIFY(!appVersion().isEmpty());
        QCOMPARE(built, splashPicture(appVersion()));
        // And the splash shows it: its centre is the picture's centre.
        TfmSplash splash(TfmSplash::Instance::Temporary);
        const QImage shown = splash.grab().toImage();
        const QPoint centre(shown.width() / 2, shown.height() / 2);
        const QPoint offset((shown.width() - built.width()) / 2,
                            (shown.height() - built.height()) / 2);
        // The grabbed centre pixel, shifted back by the centring offset, has to equal the matching
        // pixel of the picture.
        QCOMPARE(shown.pixel(centre), built.pixel(centre - offset));
    }

    void startupSplashIgnoresKeysAndClicks_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::newRow("start-up instance") << true;
        QTest::newRow("lasting instance, not as About") << false;
    }
    void startupSplashIgnoresKeysAndClicks()
    {
        QFETCH(bool, temporary);
        TfmSplash splash(temporary ? TfmSplash::Instance::Temporary : TfmSplash::Instance::Lasting);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        // After each of the four inputs in turn, the splash must still be visible and must not
        // have become the About window.
        for (const char *action : {"esc", "click", "other key", "right click"}) {
            act(&splash, QString::fromLatin1(action));
            QVERIFY2(splash.isVisible(), action);
        }
        QVERIFY(!splash.isAbout);
    }

    void aboutClosesOnEscOrClickEveryTime_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("click") << "click";
    }
    void aboutClosesOnEscOrClickEveryTime()
    {
        QFETCH(QString, action);
        TfmSplash about;
        // A default-made splash is the one fmSplash returns.
        QCOMPARE(fmSplash(), &about);
        // Three rounds show it closes every time, not only the first.
        for (int round = 1; round <= 3; ++round) {
            bool aboutWhileShown = false;
            bool ignoredOther = false;
            bool closedByAction = false;
            // The timer fires inside FromAbout's modal loop; the lambda holds references to this
            // round's flags, which still exist because FromAbout returns before the round ends.
            QTimer::singleShot(0, this, [&] {
                aboutWhileShown = QApplication::activeModalWidget() == &about && about.isAbout;
                act(&about, QStringLiteral("other key"));
                act(&about, QStringLiteral("right click"));
                ignoredOther = about.isVisible();
                act(&about, action);
                closedByAction = !about.isVisible();
                if (!closedByAction)
                    about.done(0); // do not leave the test waiting
            });
            about.FromAbout();
            QVERIFY2(aboutWhileShown, qPrintable(QString::number(round)));
            QVERIFY(ignoredOther);
            QVERIFY2(closedByAction, qPrintable(QString::number(round)));
            QVERIFY(!about.isAbout);
        }
    }

    void aboutNamesTheDatabaseFileInUse()
    {
        kesp::test::TestFiles files;
        const QString path = files.delivered();
        kesp::RecordingDialogs boxes;
        kesp::setDialogs(&boxes);
        // TdmMain opened on the delivered path makes that file the database the About window
        // names; any box its opening shows goes to the recorder.
        kesp::storage::TdmMain dm(path);
        TfmSplash about;
        QString shown;
        QTimer::singleShot(0, this, [&] {
            shown = about.databaseFile();
            about.done(0);
        });
        about.FromAbout();
        kesp::setDialogs(nullptr);
        // The name is given with the platform's native separators.
        QCOMPARE(shown, QDir::toNativeSeparators(path));

        // The path is drawn between the title and the version, and nowhere else.
        const QImage plain = splashPicture(QStringLiteral("2.11.0.1040"));
        const QImage named = splashPicture(QStringLiteral("2.11.0.1040"), shown);
        QCOMPARE(named.size(), plain.size());
        QRect changed;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (plain.pixel(x, y) != named.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        QVERIFY(!changed.isEmpty());
        QVERIFY2(changed.top() >= 330 && changed.bottom() < 414,
                 qPrintable(QStringLiteral("%1..%2").arg(changed.top()).arg(changed.bottom())));
    }
};

KESP_APP_TEST_MAIN(TestSplash)
#include "tst_app_splash.moc"
