// "Подписване с УЕП..." as a person uses it: the open dialog, the certificate
// dialog over a SoftHSM2 token, the PIN, and the boxes that follow.
#include "appmain.h"

#include "certificatedialog.h"
#include "certificatestore.h"
#include "dialogs.h"
#include "fmdeklaracii.h"
#include "signing.h"
#include "signingfixture.h"
#include "startup.h"
#include "testdb.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <unistd.h>

using namespace kesp;
using app::CertificateDialog;

namespace {

// The one information box a successful signing must show, compared whole, "\n\r" pairs included,
// in signsThroughTheMenu. Any change to the program's wording has to be made here too.
const QString kSigned = QStringLiteral(
    "Файлът беше подписан с УЕП успешно!\n\r\n\rСъздаденият в резултат на подписването файл (с "
    "разширение P7M) е записан в същата папка, в която се намира и оригиналният XML "
    "файл.\n\r\n\rПодписаният файл (с разширение P7M) можете да използвате, за да подадете "
    "декларацията през Интернет - чрез сайта на ИА \"Главна Инспекция по Труда\".");
// The only box expected for a failure that is not a cancelled choice. failuresLeaveNothingBehind
// expects it for unreadable input and for an unwritable folder, and checks that its box carries
// the error icon.
const QString kNotSigned = QStringLiteral(
    "Файлът НЕ беше подписан успешно!\n\r\n\rНай-вероятната причина за това е, че на Вашия "
    "компютър не са инсталирани системните файлове, необходими за работата на функционалността "
    "\"Подписване с УЕП\".\n\r\n\rЗа повече информация вижте Интернет сайта на ИА \"Главна "
    "Инспекция по Труда\" - секция \"Декларация по чл. 15 от ЗКЕСП\" / \"Специализиран софтуер "
    "за попълване\" или се свържете с нас на посочените координати за контакт по технически "
    "въпроси, публикувани в секцията \"Въпроси и отговори\".");

// PKCS#11 token flags CKF_USER_PIN_FINAL_TRY and CKF_USER_PIN_LOCKED.
const QByteArray kFinalTry = "0x20000";
// Both are put as text into KESP_TEST_TOKEN_FLAGS in pinStateAndEmptyPinInTheDialog just before a
// row is clicked, so the dialog, working through the counting module, shows that PIN state.
const QByteArray kLocked = "0x40000";

// Runs an action on the certificate dialog once it is up; reading the token may take a while.
void onCertificateDialog(std::function<void(CertificateDialog *)> act)
{
    onModal<CertificateDialog>(std::move(act), 1000);
}

// Matches the subject column exactly and takes the first hit. It gives nullptr when no row has
// that subject, which dialogListsTokenRegisteredWithP11Kit reads as the token being absent and
// skips.
QTreeWidgetItem *row(CertificateDialog *d, const QString &subject)
{
    const auto found =
        d->lvCertificates->findItems(subject, Qt::MatchExactly, CertificateDialog::ColSubject);
    return found.isEmpty() ? nullptr : found.first();
}

// Clicks a row as a person would; a row that is not offered takes no selection.
void clickRow(CertificateDialog *d, QTreeWidgetItem *item)
{
    // The click goes to the viewport at the centre of the item's rectangle rather than through
    // setSelected, so the view applies its own rule that a disabled item cannot be selected; the
    // expired-row checks depend on this.
    const QRect r = d->lvCertificates->visualItemRect(item);
    QTest::mouseClick(d->lvCertificates->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

// Signing tests run against one program started for the whole class. m_boxes, from AppTest,
// records every box shown and hands queued paths and answers to the program's dialogs, so each
// file the code asks for must be pushed into m_boxes.paths before the click or menu action that
// asks for it.
class TestSigningCommand : public AppTest
{
    Q_OBJECT

    SigningFixture m_fx;
    // Subject of the certificate on the token that may sign; tests find its row by this name.
    const QString signer = QString::fromUtf8(SigningFixture::kSignerName);

private slots:
    // The order matters. The fixture must exist before its paths are used, and XDG_CONFIG_HOME
    // must point into it before defaultSettingsFile is read, so the default store file lands under
    // the fixture folder as the QVERIFY checks. The module must be saved there before startProgram
    // so the running program's dialog finds the token.
    void initTestCase()
    {
        QVERIFY2(m_fx.setUp(), qPrintable(m_fx.error()));
        // The user's configuration folder, where the store keeps its module list.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_fx.path(QStringLiteral("config"))));
        // The second argument is false in every store here except the one in
        // dialogListsTokenRegisteredWithP11Kit, which passes true and expects the token without
        // any module added.
        xml::CertificateStore(xml::CertificateStore::defaultSettingsFile(), false)
            .addModule(m_fx.softhsmModule().toStdString());
        QVERIFY(QString::fromStdString(xml::CertificateStore::defaultSettingsFile())
                    .startsWith(m_fx.dir()));

        startProgram();
    }
    // clear() alone leaves the queued paths, so both are emptied; otherwise a path one test left
    // unused would answer the next test's file dialog.
    void init()
    {
        m_boxes.clear();
        m_boxes.paths.clear();
    }
    // The program stays up from initTestCase to here, so later tests see whatever state earlier
    // ones left in it.
    void cleanupTestCase() { stopProgram(); }

    // The module added by path from the dialog: the token's certificates appear,
    // those that may not sign greyed with their reason.
    void dialogListsTokenAddedByPath()
    {
        // A new settings file with no module: the dialog must open with an empty list, the
        // empty-list label showing and OK disabled.
        xml::CertificateStore store(m_fx.path(QStringLiteral("dialog.ini")).toStdString(), false);
        store.refresh();
        CertificateDialog d(store);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.lvCertificates->topLevelItemCount(), 0);
        QVERIFY(d.lblEmpty->isVisible());
        QVERIFY(!d.btnOK->isEnabled());

        // Answers the file dialog that the add-module button opens.
        m_boxes.paths << m_fx.softhsmModule();
        QTest::mouseClick(d.btnAddModule, Qt::LeftButton);
        // Three on the first token, two on the second.
        QCOMPARE(d.lvCertificates->topLevelItemCount(), 5);
        // The EC signer's row names the second token, proving the certificates of both tokens are
        // listed and not only the first.
        QCOMPARE(row(&d, QString::fromUtf8(SigningFixture::kEcSignerName))
                     ->text(CertificateDialog::ColContainer),
                 QStringLiteral("KESP EC"));
        QVERIFY(!d.lblEmpty->isVisible());

        QTreeWidgetItem *usable = row(&d, signer);
        QVERIFY(usable);
        QCOMPARE(usable->text(CertificateDialog::ColIssuer),
                 QStringLiteral("KESP Test Issuing CA"));
        QCOMPARE(usable->text(CertificateDialog::ColContainer), QStringLiteral("KESP Test"));
        QCOMPARE(usable->text(CertificateDialog::ColState), QStringLiteral("Годен за подпис"));
        // Dates are shown as day.month.year.
        QCOMPARE(usable->text(CertificateDialog::ColTo), QStringLiteral("01.01.2045"));
        // The first usable certificate comes chosen.
        QCOMPARE(d.lvCertificates->selectedItems().size(), 1);
        QCOMPARE(d.lvCertificates->selectedItems().first()->text(CertificateDialog::ColState),
                 QStringLiteral("Годен за подпис"));
        // OK waits for the PIN: an empty one is never sent to the card.
        QVERIFY(!d.btnOK->isEnabled());
        QTest::keyClicks(d.edtPin, QStringLiteral("1"));
        QVERIFY(d.btnOK->isEnabled());
        d.edtPin->clear();
        QVERIFY(!d.btnOK->isEnabled());

        // The expired row is shown but not enabled, so the click below must leave it unselected.
        QTreeWidgetItem *expired = row(&d, QStringLiteral("Изтекъл Сертификат"));
        QVERIFY(expired);
        QCOMPARE(expired->text(CertificateDialog::ColState), QStringLiteral("Изтекъл"));
        QVERIFY(!(expired->flags() & Qt::ItemIsEnabled));
        clickRow(&d, expired);
        QVERIFY(!expired->isSelected());
        QCOMPARE(row(&d, QStringLiteral("Само Шифриране"))->text(CertificateDialog::ColState),
                 QStringLiteral("Не е за подпис"));

        // Remembered for the next time.
        QCOMPARE(store.modulePaths(), std::vector<std::string>{m_fx.softhsmModule().toStdString()});

        // A picture is taken only when KESP_SHOTS names a folder, with the signer chosen and a PIN
        // typed so the picture shows the dialog ready to sign.
        const QString shots = qEnvironmentVariable("KESP_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            clickRow(&d, usable);
            d.edtPin->setText(QStringLiteral("1234"));
            QVERIFY(d.grab().save(shots + QStringLiteral("/certificate-dialog.png")));
        }
    }

    // Lists only what p11-kit registers on the system; where SoftHSM2 is not registered the
    // signer's row is missing and the test is skipped, not failed. The dialog is never shown: rows
    // and the OK state are checked on the hidden widget.
    void dialogListsTokenRegisteredWithP11Kit()
    {
        xml::CertificateStore store(m_fx.path(QStringLiteral("registered.ini")).toStdString(),
                                    true);
        store.refresh();
        CertificateDialog d(store);
        if (!row(&d, signer))
            QSKIP("SoftHSM2 is not registered with p11-kit here");
        QCOMPARE(row(&d, signer)->text(CertificateDialog::ColContainer),
                 QStringLiteral("KESP Test"));
        d.edtPin->setText(QStringLiteral("1234"));
        QVERIFY(d.btnOK->isEnabled());
    }

    // A wrong PIN is said to be one; the dialog stays for another try.
    void wrongPinThenRightPin()
    {
        // Nothing is added to this store. It reads dialog.ini, where dialogListsTokenAddedByPath,
        // run earlier in declaration order, saved the module path, so this test needs that one to
        // have run first.
        xml::CertificateStore store(m_fx.path(QStringLiteral("dialog.ini")).toStdString(), false);
        store.refresh();
        CertificateDialog d(store);
        d.show();
        clickRow(&d, row(&d, signer));
        QTest::keyClicks(d.edtPin, QStringLiteral("0000"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        // A wrong PIN gives exactly one box naming the token, keeps the dialog open and empties
        // the PIN field for the next try.
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY2(
            m_boxes.shown.first().text.startsWith(QStringLiteral("Грешен ПИН код на „KESP Test“")),
            qPrintable(m_boxes.shown.first().text));
        QVERIFY(d.isVisible());
        QCOMPARE(d.edtPin->text(), QString());

        QTest::keyClicks(d.edtPin, QStringLiteral("1234"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        // After the right PIN the dialog is accepted and takeKey hands over the opened key with
        // its private key.
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const auto key = d.takeKey();
        QVERIFY(key && key->privateKey());
    }

    // Through a module that counts logins: an empty PIN field never reaches the
    // token; a final try is shown in red and asked once more; a locked PIN takes no
    // try at all.
    void pinStateAndEmptyPinInTheDialog()
    {
        // logins() counts the word "login" in the log the counting module writes, so each check of
        // it says how many logins reached the token. The real module and the log path reach the
        // counting module through the environment.
        const QString log = m_fx.path(QStringLiteral("dialog-logins.txt"));
        qputenv("KESP_TEST_REAL_MODULE", QFile::encodeName(m_fx.softhsmModule()));
        qputenv("KESP_TEST_LOGIN_LOG", QFile::encodeName(log));
        const auto logins = [&] { return int(readAll(log).count("login")); };
        // An empty settings path and one module added by addTransientModule, so the rows come
        // through the counting module.
        xml::CertificateStore store(std::string(), false);
        store.addTransientModule(KESP_PKCS11_COUNTER);
        store.refresh();
        CertificateDialog d(store);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        clickRow(&d, row(&d, signer));

        // The details of the chosen certificate.
        QVERIFY(d.lblDetails->isVisible());
        // The details label lists subject, issuer, serial number in upper-case hex ending in a
        // newline, validity, key usage and the token with its serial.
        const QString details = d.lblDetails->text();
        QVERIFY2(
            details.contains(QStringLiteral("Издаден на: C=BG,O=Тестова фирма ЕООД,CN=") + signer),
            qPrintable(details));
        QVERIFY2(details.contains(QStringLiteral("Издаден от: CN=KESP Test Issuing CA")),
                 qPrintable(details));
        QVERIFY(QRegularExpression(QStringLiteral("Сериен номер: [0-9A-F]+\n"))
                    .match(details)
                    .hasMatch());
        QVERIFY(details.contains(QStringLiteral("Валиден: от 01.01.2019 до 01.01.2045")));
        QVERIFY(details.contains(QStringLiteral("Предназначение: цифров подпис, неотричане")));
        QVERIFY(details.contains(QStringLiteral("Носител: KESP Test (сериен № ")));

        // Empty field: OK stays disabled, and even a forced accept sends nothing.
        QVERIFY(!d.btnOK->isEnabled());
        // accept() is called directly because the disabled button cannot be clicked. The dialog
        // still refuses: it asks for the PIN in one box, makes no login and stays open.
        d.accept();
        QCOMPARE(m_boxes.texts(), QStringList{QStringLiteral("Въведете ПИН кода.")});
        QCOMPARE(logins(), 0);
        QVERIFY(d.isVisible());

        // Final try: said in red before anything is typed, asked once more.
        qputenv("KESP_TEST_TOKEN_FLAGS", kFinalTry);
        // Clearing first makes the click a new selection, so the PIN-state label is filled again
        // from the flags just set.
        d.lvCertificates->clearSelection();
        clickRow(&d, row(&d, signer));
        QVERIFY(d.lblPinState->isVisible());
        QVERIFY2(d.lblPinState->text().startsWith(QStringLiteral("Остава последен опит")),
                 qPrintable(d.lblPinState->text()));
        // The final-try warning is drawn in red through the label's style sheet.
        QVERIFY(d.lblPinState->styleSheet().contains(QStringLiteral("#c00000")));
        QTest::keyClicks(d.edtPin, QStringLiteral("1234"));
        const QString shots = qEnvironmentVariable("KESP_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(d.grab().save(shots + QStringLiteral("/i32-dialog-final-try.png")));
        }
        m_boxes.clear();
        // The No answers the "are you sure" question that OK raises on a final try: no login is
        // made and the dialog stays open.
        m_boxes.answers = {Dialogs::No};
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY(m_boxes.shown.first().text.contains(QStringLiteral("Сигурни ли сте")));
        QCOMPARE(logins(), 0);
        QVERIFY(d.isVisible());

        // Locked: said, and OK cannot try.
        qputenv("KESP_TEST_TOKEN_FLAGS", kLocked);
        // Reselected with the locked flag: the label says the PIN is blocked, OK stays disabled
        // and no login is tried.
        d.lvCertificates->clearSelection();
        clickRow(&d, row(&d, signer));
        QVERIFY(d.lblPinState->text().contains(QStringLiteral("е блокиран")));
        QVERIFY(!d.btnOK->isEnabled());
        QCOMPARE(logins(), 0);

        // Confirmed final try: one login, and the key.
        qputenv("KESP_TEST_TOKEN_FLAGS", kFinalTry);
        // Reselected with the final-try flags again. The queued Yes confirms the question, so OK
        // goes on to exactly one login.
        d.lvCertificates->clearSelection();
        clickRow(&d, row(&d, signer));
        m_boxes.answers = {Dialogs::Yes};
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        // Unset before the checks, so a failing check cannot leave the flag set for later tests.
        qunsetenv("KESP_TEST_TOKEN_FLAGS");
        QCOMPARE(logins(), 1);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(d.takeKey());
    }

    // The file just imported signs without its password asked again; it can be
    // taken off the list again.
    void importedFileSignsWithoutSecondPasswordAndCanBeRemoved()
    {
        // A fresh store. askPassword is replaced so no password window opens, and asked counts how
        // often the dialog asks.
        xml::CertificateStore store(m_fx.path(QStringLiteral("once.ini")).toStdString(), false);
        store.refresh();
        CertificateDialog d(store);
        d.show();
        int asked = 0;
        d.askPassword = [&asked](const QString &) {
            ++asked;
            return std::optional<QString>(QStringLiteral("1234"));
        };
        m_boxes.paths << m_fx.signerP12();
        QTest::mouseClick(d.btnImportP12, Qt::LeftButton);
        clickRow(&d, row(&d, signer));
        // A row from a just imported file offers an empty PIN field with this placeholder and OK
        // already enabled, unlike a token row.
        QCOMPARE(d.edtPin->placeholderText(),
                 QStringLiteral("паролата е въведена при импортирането"));
        QVERIFY(d.btnOK->isEnabled());
        QVERIFY(d.btnRemove->isEnabled());

        // Removed after a question (answered yes), and gone from the store.
        m_boxes.clear();
        // Remove asks one question before it takes the file off both the list and the store.
        QTest::mouseClick(d.btnRemove, Qt::LeftButton);
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Question);
        QCOMPARE(d.lvCertificates->topLevelItemCount(), 0);
        QVERIFY(store.pkcs12Files().empty());

        // Imported again: OK with the field empty unlocks the key already opened.
        m_boxes.paths << m_fx.signerP12();
        // The import asks for the password again, but OK with the field empty then opens the key
        // without a third ask.
        QTest::mouseClick(d.btnImportP12, Qt::LeftButton);
        clickRow(&d, row(&d, signer));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(d.takeKey());
        QCOMPARE(asked, 2); // once per import, never again for the signing
    }

    // An added module is removed from the list; p11-kit's own are not offered.
    void addedModuleCanBeRemoved()
    {
        // The module is added to the store directly, not through the dialog. Remove is enabled for
        // its row, the question names the module's path, and afterwards both the list and the
        // store's module paths are empty.
        xml::CertificateStore store(m_fx.path(QStringLiteral("remove.ini")).toStdString(), false);
        store.addModule(m_fx.softhsmModule().toStdString());
        store.refresh();
        CertificateDialog d(store);
        d.show();
        clickRow(&d, row(&d, signer));
        QVERIFY(d.btnRemove->isEnabled());
        m_boxes.clear();
        QTest::mouseClick(d.btnRemove, Qt::LeftButton);
        QVERIFY(m_boxes.shown.first().text.contains(m_fx.softhsmModule()));
        QCOMPARE(d.lvCertificates->topLevelItemCount(), 0);
        QVERIFY(store.modulePaths().empty());
    }

    // A wrong password gives one box naming the file and lists nothing. With the right one the
    // file's single certificate appears, its container column showing the file name.
    void importsPkcs12File()
    {
        xml::CertificateStore store(m_fx.path(QStringLiteral("import.ini")).toStdString(), false);
        store.refresh();
        CertificateDialog d(store);
        d.askPassword = [](const QString &) {
            return std::optional<QString>(QStringLiteral("bad"));
        };
        m_boxes.paths << m_fx.signerP12();
        QTest::mouseClick(d.btnImportP12, Qt::LeftButton);
        QCOMPARE(m_boxes.texts(),
                 QStringList{QStringLiteral("Грешна парола на файла „%1“.").arg(m_fx.signerP12())});
        QCOMPARE(d.lvCertificates->topLevelItemCount(), 0);

        d.askPassword = [](const QString &) {
            return std::optional<QString>(QStringLiteral("1234"));
        };
        m_boxes.paths << m_fx.signerP12();
        QTest::mouseClick(d.btnImportP12, Qt::LeftButton);
        QCOMPARE(d.lvCertificates->topLevelItemCount(), 1);
        QCOMPARE(row(&d, signer)->text(CertificateDialog::ColContainer),
                 QStringLiteral("signer.p12"));
    }

    // The input is written in the fixture folder and its path queued for the menu command's open
    // dialog. The certificate handler is set before trigger, which returns only after the whole
    // command, result box included, has run.
    void signsThroughTheMenu()
    {
        const QString file = m_fx.path(QStringLiteral("D123456789.XML"));
        writeFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DEKLARACIA/>");
        m_boxes.paths << file;
        onCertificateDialog([this](CertificateDialog *d) {
            clickRow(d, row(d, signer));
            QTest::keyClicks(d->edtPin, QStringLiteral("1234"));
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
        window()->miPodpisvane->trigger();

        QCOMPARE(m_boxes.texts(), QStringList{kSigned});
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Information);
        // The envelope is written next to the input with .p7m appended; verifyEnvelope must find
        // it valid and its content equal to the input's bytes.
        const xml::EnvelopeCheck check =
            xml::verifyEnvelope(readAll(file + QStringLiteral(".p7m")).toStdString());
        QVERIFY2(check.valid, check.problem.c_str());
        QCOMPARE(QByteArray::fromStdString(check.content), readAll(file));
    }

    // No path is queued, so the menu command's open dialog ends without a file and nothing else is
    // shown.
    void cancellingTheOpenDialogDoesNothing()
    {
        window()->miPodpisvane->trigger();
        QVERIFY(m_boxes.shown.isEmpty());
    }

    // Each failure shows the one failure text; no envelope appears and an earlier
    // one keeps its bytes.
    void failuresLeaveNothingBehind_data()
    {
        // Each row names the failure to cause and the exact box texts expected, in order.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("boxes");
        // A cancelled choice is no failure: nothing is said after it.
        QTest::newRow("wrong PIN, then cancelled")
            << "wrong PIN"
            << QStringList{QStringLiteral("Грешен ПИН код на „KESP Test“. Внимание: след няколко "
                                          "грешни опита картата се блокира.")};
        // An expired certificate cannot be chosen, so only cancelling remains and no box follows.
        QTest::newRow("only an expired certificate tried, then cancelled")
            << "expired" << QStringList();
        QTest::newRow("unreadable input") << "unreadable" << QStringList{kNotSigned};
        QTest::newRow("unwritable folder") << "unwritable" << QStringList{kNotSigned};
    }
    void failuresLeaveNothingBehind()
    {
        QFETCH(QString, failure);
        QFETCH(QStringList, boxes);
        // Each row gets its own folder inside the fixture, removed when the row ends.
        QTemporaryDir dir(m_fx.path(QStringLiteral("flow-XXXXXX")));
        // For unreadable input the named file is never written, so the command is given a path
        // that does not exist.
        const QString file =
            dir.filePath(failure == QLatin1String("unreadable") ? QStringLiteral("missing.XML")
                                                                : QStringLiteral("U123456789.XML"));
        if (failure != QLatin1String("unreadable"))
            writeFile(file, "<UVEDOMLENIE/>");
        const QString envelope = file + QStringLiteral(".p7m");
        // Root ignores permission bits, so for root the unwritable case puts a folder where the
        // envelope would go. For anyone else an earlier envelope file is written and the folder is
        // made read-only below.
        const bool root = geteuid() == 0;
        if (failure == QLatin1String("unwritable") && root)
            QDir().mkpath(envelope); // even root cannot put a file where a folder is
        else
            writeFile(envelope, "earlier envelope");
        // The sum of what stands at the envelope's path, compared at the end to prove the failure
        // left it untouched.
        const QByteArray before = fileSum(envelope);
        if (failure == QLatin1String("unwritable") && !root)
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);

        m_boxes.paths << file;
        bool asked = false;
        // asked records whether the certificate dialog came up at all.
        onCertificateDialog([&](CertificateDialog *d) {
            asked = true;
            if (failure == QLatin1String("wrong PIN")) {
                clickRow(d, row(d, signer));
                QTest::keyClicks(d->edtPin, QStringLiteral("4321"));
                QTest::mouseClick(d->btnOK, Qt::LeftButton);
            } else if (failure == QLatin1String("expired")) {
                d->lvCertificates->clearSelection();
                clickRow(d, row(d, QStringLiteral("Изтекъл Сертификат")));
                QVERIFY(!d->btnOK->isEnabled());
                // The click on the disabled OK must do nothing. This branch and the wrong-PIN one
                // then fall through to Cancel, while the branch below returns because its OK
                // already closes the dialog.
                QTest::mouseClick(d->btnOK, Qt::LeftButton);
            } else {
                clickRow(d, row(d, signer));
                QTest::keyClicks(d->edtPin, QStringLiteral("1234"));
                QTest::mouseClick(d->btnOK, Qt::LeftButton);
                return;
            }
            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        window()->miPodpisvane->trigger();
        // Write permission is given back straight after the command, before any check can return
        // early, so the temporary folder can still be removed.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(m_boxes.texts(), boxes);
        if (boxes.contains(kNotSigned))
            QCOMPARE(m_boxes.shown.last().icon, Dialogs::Icon::Error);
        // An unreadable file is refused before any PIN is asked.
        QCOMPARE(asked, failure != QLatin1String("unreadable"));
        QCOMPARE(fileSum(envelope), before);
        // Apart from the input, when it exists, and the earlier envelope (or, for root, the folder
        // in its place), nothing is left in the folder: no new or half-written file.
        QStringList left =
            QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        QStringList expected{QFileInfo(envelope).fileName()};
        if (QFile::exists(file))
            expected << QFileInfo(file).fileName();
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
    }
};

KESP_APP_TEST_MAIN(TestSigningCommand)
#include "tst_signing_command.moc"
