/*
 * Builds the program's main window: the menus, the filter and grid taken over from a
 * DocumentRegister, and a bottom row of buttons. Each command goes to the register, PrintCommands,
 * BatchCommands, xmlCommands or a lookup window. The window records itself in a file-level pointer
 * that fmDeklaracii() returns. The row commands start disabled; setDeclarationEditor marks which
 * of them are built, and the register's commandsEnabled signal then turns on only the built ones,
 * and only while it allows them. Showing the window opens the lists and starts the update check;
 * closing it closes the lists.
 */
#include "fmdeklaracii.h"

#include "fmvrazka.h"

#include "application.h"
#include "batchcommands.h"
#include "comparecommands.h"
#include "dialogs.h"
#include "documentregister.h"
#include "envelopewriter.h"
#include "errors.h"
#include "fileio.h"
#include "fmcas.h"
#include "fmgradove.h"
#include "fmkid.h"
#include "fmnewversion.h"
#include "fmrdirekcii.h"
#include "fmsplash.h"
#include "icons.h"
#include "printcommands.h"
#include "registerstates.h"
#include "signingparts.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "updatecheck.h"
#include "xmlcommands.h"

#include <QTableView>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kesp::app {

namespace {

// Set only at the end of the constructor, so fmDeklaracii() returns null while the window is still
// being built.
TfmDeklaracii *g_fmDeklaracii = nullptr;

QMenu *addMenu(QMenuBar *bar, const QString &caption, const QString &name)
{
    QMenu *menu = bar->addMenu(caption);
    menu->setObjectName(name);
    return menu;
}

QAction *addItem(QMenu *menu, const QString &caption, const QString &name, IconKind picture)
{
    QAction *action = menu->addAction(icon(picture), caption);
    action->setObjectName(name);
    // Overrides any application-wide setting that hides icons in menus, so each item shows its
    // picture.
    action->setIconVisibleInMenu(true);
    return action;
}

} // namespace

TfmDeklaracii *fmDeklaracii()
{
    return g_fmDeklaracii;
}

TfmDeklaracii::TfmDeklaracii(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmDeklaracii"));
    setWindowTitle(QStringLiteral("КЕСП+"));
    // A fixed window with only the minimise and close buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    // The rule texts and the rule-field links are read once, before any window shows;
    // first, since the fonts the controls below are measured in may still be being read.
    if (rules::TdmValidacii *rulesModule = rules::dmValidacii()) {
        rulesModule->UpdatePravila();
        rulesModule->UpdatePoletaPravila();
    }
    // The menu comes before the client area, and the bottom bar before the connections below,
    // because those connections use the actions and buttons these steps create.
    buildMenu();

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    client->setFixedSize(kClientSize);
    auto *column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_registerArea = new QWidget(client);
    m_registerArea->setObjectName(QStringLiteral("registerArea"));
    m_registerLayout = new QVBoxLayout(m_registerArea);
    m_registerLayout->setContentsMargins(6, 4, 6, 0);
    m_registerLayout->setSpacing(6);

    // The register makes its own filter group and grid; setParent moves them into this window's
    // register area, where the layout places them.
    m_register = new DocumentRegister(this);
    m_filterGroup = m_register->filterGroup();
    m_filterGroup->setParent(m_registerArea);
    m_filterGroup->setFixedHeight(kFilterHeight);
    m_grid = m_register->grid();
    m_grid->setParent(m_registerArea);
    m_registerLayout->addWidget(m_filterGroup);
    // The stretch factor of 1 gives the grid all the height the fixed-height filter leaves.
    m_registerLayout->addWidget(m_grid, 1);

    column->addWidget(m_registerArea, 1);
    column->addWidget(buildBottomBar());
    setCentralWidget(client);
    // The buttons exist only after buildBottomBar above, so these connections have to follow it.
    connect(btnAdd, &QPushButton::clicked, m_register, &DocumentRegister::createDocument);
    connect(btnEdit, &QPushButton::clicked, m_register, &DocumentRegister::openDocument);
    connect(btnDelete, &QPushButton::clicked, m_register, &DocumentRegister::deleteDocument);
    m_print = new PrintCommands(*m_register, this);
    m_batch = new BatchCommands(*m_register, this);
    // The batch commands get the first chance. Only when printSelection returns false does the
    // single-document print run.
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        if (!m_batch->printSelection())
            m_print->btnPrintClick();
    });
    connect(miProverka, &QAction::triggered, m_batch, &BatchCommands::checkSelection);
    connect(miPodavane, &QAction::triggered, m_batch, &BatchCommands::filingData);
    connect(
        m_batch, &BatchCommands::statesChanged, this, [this] { m_register->states().forget(); });
    connect(miRabotenVariant, &QAction::triggered, m_print, &PrintCommands::miRabotenVariantClick);
    connect(
        miPrintBlankaDeklaracia, &QAction::triggered, m_print, &PrintCommands::miPrintBlankaClick);
    connect(miPrintBlankaUvedomlenie,
            &QAction::triggered,
            m_print,
            &PrintCommands::miPrintBlankaUvedomlenie);
    // Only the XML button is marked built here. Edit, delete and print wait for
    // setDeclarationEditor, so commandsEnabled keeps them off until it runs.
    btnGeneraetXML->setProperty("built", true);
    connect(btnGeneraetXML, &QPushButton::clicked, this, [this] {
        // An Error from either path ends in an error dialog and does not leave the slot. Other
        // exception types are not caught here.
        try {
            if (m_batch->exportSelection())
                return;
            // Without a batch export, the current row's DEKLARACIA_CODE goes to the single export;
            // toInt gives 0 when that value does not convert.
            xmlCommands().btnGeneraetXMLClick(
                m_register->currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt());
        } catch (const Error &e) {
            dialogs().error(e.message());
        }
    });
    connect(miImportXML, &QAction::triggered, this, [this] {
        // No result means no import and the grid is left alone. Any result reloads the grid, and a
        // positive code also selects that document, so 0 reloads without selecting one.
        const std::optional<int> code = xmlCommands().XML1Click();
        if (!code)
            return;
        m_register->openGridData();
        if (*code > 0)
            m_register->selectCode(*code);
    });
    connect(m_register, &DocumentRegister::commandsEnabled, this, [this](bool enabled) {
        // A button turns on only when it is built and the register allows the row commands; edit,
        // delete and print stay off until setDeclarationEditor marks them built. The three items
        // after miRabotenVariant have no such mark and follow the signal alone.
        for (QPushButton *b : {btnEdit, btnDelete, btnPrint, btnGeneraetXML})
            b->setEnabled(enabled && b->property("built").toBool());
        miRabotenVariant->setEnabled(enabled && miRabotenVariant->property("built").toBool());
        miSravniavane->setEnabled(enabled);
        miProverka->setEnabled(enabled);
        miPodavane->setEnabled(enabled);
    });
    connect(miSravniavane, &QAction::triggered, this, [this] {
        compareSelectedDocument(*m_register, this);
    });
    // Types other than 1 and 2 leave the caption as it was.
    connect(m_register, &DocumentRegister::currentDocumentTypeChanged, this, [this](int type) {
        if (type == 1)
            miRabotenVariant->setText(
                QStringLiteral("Отпечатване на работен вариант на избраната декларация..."));
        else if (type == 2)
            miRabotenVariant->setText(
                QStringLiteral("Отпечатване на работен вариант на избраното уведомление..."));
    });

    m_updateCheck = new UpdateCheck(this);
    // Queued: the notice waits for the user, the network's handler should not.
    connect(
        m_updateCheck,
        &UpdateCheck::newReleaseFound,
        this,
        [](const QString &text) {
            // Without the notice window, the found release is not shown.
            if (TfmNewVersion *notice = fmNewVersion())
                notice->ShowSpecial(QStringLiteral("Налична е нова версия на софтуера КЕСП+ (") +
                                    text + QStringLiteral(")."));
        },
        Qt::QueuedConnection);

    // The client area is fixed; the menu bar comes on top of it.
    setFixedSize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height());
    // Centred after the size is fixed, so the centring uses the final size, menu bar included.
    centreOnScreen(this);

    // Published only now, once everything above is built and connected.
    g_fmDeklaracii = this;
}

TfmDeklaracii::~TfmDeklaracii()
{
    // Cleared only if it still points here, so destroying some other instance leaves the live
    // window's pointer alone.
    if (g_fmDeklaracii == this)
        g_fmDeklaracii = nullptr;
}

QString TfmDeklaracii::GetAppVersion()
{
    return appVersion();
}

void TfmDeklaracii::buildMenu()
{
    // Each menu and item gets an object name equal to its member's name. The enabled states set
    // below are only the start; commandsEnabled and setDeclarationEditor change them later.
    miProgram = addMenu(menuBar(), QStringLiteral("Програма"), QStringLiteral("miProgram"));
    miVrazka = addItem(miProgram,
                       QStringLiteral("Връзка с база от данни..."),
                       QStringLiteral("miVrazka"),
                       IconKind::Database);
    miProgram->addSeparator();
    miIzhod =
        addItem(miProgram, QStringLiteral("Изход"), QStringLiteral("miIzhod"), IconKind::Exit);
    miNomenklaturi =
        addMenu(menuBar(), QStringLiteral("Номенклатури"), QStringLiteral("miNomenklaturi"));
    miKid = addItem(miNomenklaturi,
                    QStringLiteral("Регистър на иконимическите дейности (КИД 2008)..."),
                    QStringLiteral("miKid"),
                    IconKind::Activities);
    miCAS = addItem(miNomenklaturi,
                    QStringLiteral("Регистър на химичните агенти (CAS)..."),
                    QStringLiteral("miCAS"),
                    IconKind::Chemicals);
    miGradove = addItem(miNomenklaturi,
                        QStringLiteral("Регистър на населените места (ЕКАТТЕ)..."),
                        QStringLiteral("miGradove"),
                        IconKind::Settlements);
    miInstrumenti =
        addMenu(menuBar(), QStringLiteral("Инструменти"), QStringLiteral("miInstrumenti"));
    miPodpisvane = addItem(miInstrumenti,
                           QStringLiteral("Подписване с УЕП..."),
                           QStringLiteral("miPodpisvane"),
                           IconKind::Sign);
    miInstrumenti->addSeparator();
    miPrintBlankaDeklaracia =
        addItem(miInstrumenti,
                QStringLiteral("Отпечатване на непопълнена бланка за Декларация..."),
                QStringLiteral("miPrintBlankaDeklaracia"),
                IconKind::BlankDeclaration);
    miPrintBlankaUvedomlenie =
        addItem(miInstrumenti,
                QStringLiteral("Отпечатване на непопълнена бланка за Уведомление..."),
                QStringLiteral("miPrintBlankaUvedomlenie"),
                IconKind::BlankNotification);
    miRabotenVariant =
        addItem(miInstrumenti,
                QStringLiteral("Отпечатване на работен вариант на избраната декларация..."),
                QStringLiteral("miRabotenVariant"),
                IconKind::WorkingCopy);
    miSravniavane = addItem(miInstrumenti,
                            QStringLiteral("Сравняване с предходна..."),
                            QStringLiteral("miSravniavane"),
                            IconKind::Edit);
    // Comparing, checking and filing act on the selected document, so they start off until
    // commandsEnabled turns them on.
    miSravniavane->setEnabled(false);
    miProverka = addItem(
        miInstrumenti, QStringLiteral("Проверка..."), QStringLiteral("miProverka"), IconKind::Edit);
    miProverka->setEnabled(false);
    miPodavane = addItem(miInstrumenti,
                         QStringLiteral("Данни за подаване..."),
                         QStringLiteral("miPodavane"),
                         IconKind::Edit);
    miPodavane->setEnabled(false);
    miInstrumenti->addSeparator();
    miImportXML = addItem(miInstrumenti,
                          QStringLiteral("Импортиране на декларация от XML..."),
                          QStringLiteral("miImportXML"),
                          IconKind::Import);
    miPomosht = addMenu(menuBar(), QStringLiteral("Помощ"), QStringLiteral("miPomosht"));
    miRDirekcii =
        addItem(miPomosht,
                QStringLiteral("Регионални дирекции на ИА \"Главна инспекция по труда\"..."),
                QStringLiteral("miRDirekcii"),
                IconKind::Directorates);
    miPomosht->addSeparator();
    miOtdalechenDostap = addItem(miPomosht,
                                 QStringLiteral("Отдалечен достъп до този компютър..."),
                                 QStringLiteral("miOtdalechenDostap"),
                                 IconKind::RemoteSupport);
    miPomosht->addSeparator();
    miZaProgramata = addItem(miPomosht,
                             QStringLiteral("За програмата..."),
                             QStringLiteral("miZaProgramata"),
                             IconKind::About);

    connect(miIzhod, &QAction::triggered, this, &QWidget::close);
    connect(miVrazka, &QAction::triggered, this, [this] {
        // The choice object is local and is destroyed as soon as Choose returns.
        TfmVrazka choice(this);
        choice.Choose();
    });
    connect(miOtdalechenDostap, &QAction::triggered, this, &TfmDeklaracii::miOtdalechenDostapClick);
    connect(miZaProgramata, &QAction::triggered, this, &TfmDeklaracii::miZaProgramataClick);
    connect(miPodpisvane, &QAction::triggered, this, &TfmDeklaracii::N2Click);
    // window is a function returning the dialog, called on each trigger, so a dialog that does not
    // exist is skipped rather than used.
    const auto showRegister = [this](QAction *item, auto window) {
        connect(item, &QAction::triggered, this, [window] {
            if (QDialog *w = window())
                w->exec();
        });
    };
    showRegister(miKid, &registers::fmKid);
    showRegister(miCAS, &registers::fmCAS);
    showRegister(miGradove, &registers::fmGradove);
    showRegister(miRDirekcii, &registers::fmRDirekcii);

    // Their windows and flows come with the printing.
    for (QAction *pending : {miPrintBlankaDeklaracia, miRabotenVariant})
        pending->setEnabled(false);
}

QWidget *TfmDeklaracii::buildBottomBar()
{
    // Made without a parent; the constructor's column layout takes it over when it adds the bar.
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setFixedHeight(kBottomBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 8, 6, 9);
    row->setSpacing(6);

    // Every button gets the same minimum width and height and no auto-default, and joins the row
    // in the order made, which is its order on screen.
    auto addButton =
        [&](const QString &caption, const QString &hint, const QString &name, IconKind picture) {
            auto *button = new QPushButton(icon(picture), caption, bar);
            button->setObjectName(name);
            button->setToolTip(hint);
            button->setMinimumWidth(112);
            button->setFixedHeight(27);
            button->setAutoDefault(false);
            row->addWidget(button);
            return button;
        };
    btnAdd = addButton(QStringLiteral("&Създаване..."),
                       QStringLiteral("Създаване на нова декларация или уведомление"),
                       QStringLiteral("btnAdd"),
                       IconKind::Add);
    btnEdit = addButton(
        QStringLiteral("&Редактиране..."),
        QStringLiteral("Редактиране на текущо маркираната в таблицата декларация или уведомление"),
        QStringLiteral("btnEdit"),
        IconKind::Edit);
    btnDelete = addButton(
        QStringLiteral("&Изтриване..."),
        QStringLiteral("Изтриване на текущо маркираната в таблицата декларация или уведомление"),
        QStringLiteral("btnDelete"),
        IconKind::Delete);
    btnPrint = addButton(
        QStringLiteral("&Печат..."),
        QStringLiteral("Отпечатване на текущо маркираната в таблицата декларация или уведомление"),
        QStringLiteral("btnPrint"),
        IconKind::Print);
    btnGeneraetXML = addButton(
        QStringLiteral("Създай &XML файл..."),
        QStringLiteral(
            "Създаване на XML файл за текущо маркираната в таблицата декларация или уведомление"),
        QStringLiteral("btnGeneraetXML"),
        IconKind::Xml);
    // The stretch pushes the close button to the right end, apart from the document commands.
    row->addStretch(1);
    btnClose = addButton(QStringLiteral("Из&ход"),
                         QStringLiteral("Затваряне на софтуера КЕСП+."),
                         QStringLiteral("btnClose"),
                         IconKind::Exit);

    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    // Creating needs the register and the editors; the row commands also need a row.
    for (QPushButton *pending : {btnAdd, btnEdit, btnDelete, btnPrint, btnGeneraetXML})
        pending->setEnabled(false);
    return bar;
}

void TfmDeklaracii::setDeclarationEditor(DocumentEditor *editor,
                                         std::function<int()> selectDocument)
{
    m_register->declarations = editor;
    m_register->selectDocument = std::move(selectDocument);
    // Creating needs both an editor and a selectDocument function; without either, btnAdd stays
    // off and the row commands are marked not built.
    const bool ready = editor && m_register->selectDocument;
    btnAdd->setEnabled(ready);
    for (QPushButton *b : {btnEdit, btnDelete, btnPrint})
        b->setProperty("built", ready);
    miRabotenVariant->setProperty("built", ready);
    // Turned on by every call, whether or not the editor is ready.
    miPrintBlankaDeklaracia->setEnabled(true);
    // The row commands are set now rather than at the next commandsEnabled signal. Edit is on only
    // when ready and the grid holds at least one row; delete, print and the working-copy item copy
    // it.
    btnEdit->setEnabled(ready && m_register->gridData().rowCount() > 0);
    btnDelete->setEnabled(btnEdit->isEnabled());
    btnPrint->setEnabled(btnEdit->isEnabled());
    miRabotenVariant->setEnabled(btnEdit->isEnabled());
}

void TfmDeklaracii::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A restore from the task bar is not a showing of the window.
    if (!event->spontaneous())
        FormShow();
}

void TfmDeklaracii::closeEvent(QCloseEvent *event)
{
    FormClose();
    // Always accepted, so the window closes once the lists are closed.
    event->accept();
}

void TfmDeklaracii::FormShow()
{
    // Without the main data module the lists stay closed, but the focus and the update check below
    // still go ahead.
    if (storage::dmMain())
        m_register->openLists();
    // The keyboard starts in the filter, on its first control.
    for (QWidget *w : m_filterGroup->findChildren<QWidget *>()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus();
            break;
        }
    }
    OnlineUpdate();
}

void TfmDeklaracii::OnlineUpdate()
{
    // Whatever goes wrong here leaves the window as it is.
    try {
        m_updateCheck->start();
    } catch (...) {
    }
}

void TfmDeklaracii::FormClose()
{
    // Nothing is asked: closing this window ends the program.
    m_register->closeLists();
}

void TfmDeklaracii::miOtdalechenDostapClick()
{
    m_remoteSupport.run();
}

void TfmDeklaracii::miZaProgramataClick()
{
    // Without the splash window nothing is shown.
    if (TfmSplash *about = fmSplash())
        about->FromAbout();
}

QString TfmDeklaracii::signedText()
{
    return QStringLiteral(
        "Файлът беше подписан с УЕП успешно!\n\r\n\rСъздаденият в резултат на подписването файл "
        "(с разширение P7M) е записан в същата папка, в която се намира и оригиналният XML "
        "файл.\n\r\n\rПодписаният файл (с разширение P7M) можете да използвате, за да подадете "
        "декларацията през Интернет - чрез сайта на ИА \"Главна Инспекция по Труда\".");
}

QString TfmDeklaracii::notSignedText()
{
    return QStringLiteral(
        "Файлът НЕ беше подписан успешно!\n\r\n\rНай-вероятната причина за това е, че на Вашия "
        "компютър не са инсталирани системните файлове, необходими за работата на "
        "функционалността \"Подписване с УЕП\".\n\r\n\rЗа повече информация вижте Интернет "
        "сайта на ИА \"Главна Инспекция по Труда\" - секция \"Декларация по чл. 15 от "
        "ЗКЕСП\" / \"Специализиран софтуер за попълване\" или се свържете с нас на "
        "посочените координати за контакт по технически въпроси, публикувани в секцията "
        "\"Въпроси и отговори\".");
}

void TfmDeklaracii::N2Click()
{
    // When the batch commands signed a selection, the single-file steps below are skipped.
    if (m_batch->signSelection())
        return;
    const QString path =
        dialogs().openFileName(QStringLiteral("Избор на XML файл за подписване с УЕП"),
                               QString(),
                               QStringLiteral("XML File (*.xml *.XML)"));
    // An empty path ends the command without a message.
    if (path.isEmpty())
        return;
    // Read, choose the key, sign and check in memory; the envelope is written last,
    // so a failure at any step leaves no file and an earlier envelope as it was.
    try {
        const std::string file = path.toStdString();
        const std::string content = xml::readFileToSign(file);
        const std::unique_ptr<xml::EnvelopeWriter> signer = chooseSigningKey(this);
        // The user cancelled the choice: nothing failed, nothing to say.
        if (!signer)
            return;
        // The envelope goes at the path envelopePath derives from the XML file's path.
        signer->write(content, xml::envelopePath(file));
    } catch (const std::exception &) {
        dialogs().error(notSignedText());
        return;
    }
    // Reached only when a key was chosen and write returned without throwing.
    dialogs().information(signedText());
}

} // namespace kesp::app
