/*
 * Shows the certificates of a CertificateStore for signing, takes the PIN or password, and unlocks
 * the chosen key. The constructor builds the widgets and ends with fill(), which makes one row per
 * store entry and keeps that entry's index in the row's data. Choosing a row and typing a PIN both
 * run updateButtons(), which caches the entry's PIN state and sets OK, Remove and the labels.
 * accept() unlocks the entry into m_key, or reuses the key kept from a PKCS#12 import, and
 * takeKey() hands it out. Each change to the store is followed by m_store.refresh() and fill(),
 * because row indexes point into the store's entry vector.
 */
#include "certificatedialog.h"

#include "certificatestore.h"
#include "screenplace.h"
#include "signingerror.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace kesp::app {

using xml::SigningError;

namespace {

// Gives empty text when there is no time. Otherwise the seconds are read as UTC and shown in the
// local zone, so a notAfter of 23:30 UTC shows as the next day in a zone two hours east.
QString shortDate(const std::optional<std::time_t> &t)
{
    if (!t)
        return {};
    return QDateTime::fromSecsSinceEpoch(*t, Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("dd.MM.yyyy"));
}

// Store strings are UTF-8 std::string, and fromStdString reads them as UTF-8.
QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// Gives the State column text. fill() compares rows with the exact "Годен за подпис" text returned
// here, so that text must stay the same in both places. An unlisted usability gives empty text.
QString stateText(const xml::StoreEntry &entry)
{
    const xml::CertificateInfo &info = entry.info;
    switch (info.usability) {
    case xml::CertificateInfo::Usability::Usable:
        // A token that hides its keys until the login tells only then.
        if (entry.source == xml::StoreEntry::Source::Token &&
            entry.token.keyState != xml::KeyState::Present)
            return QStringLiteral("Ключът се проверява с ПИН кода");
        return QStringLiteral("Годен за подпис");
    case xml::CertificateInfo::Usability::Expired:
        return QStringLiteral("Изтекъл");
    case xml::CertificateInfo::Usability::NotYetValid:
        return QStringLiteral("Още не е валиден");
    case xml::CertificateInfo::Usability::NotForSigning:
        return QStringLiteral("Не е за подпис");
    }
    return {};
}

} // namespace

// All widgets are made here, and fill() runs last so the list is filled before the dialog is
// shown. askPassword gets a QInputDialog default, but it is a public std::function that can be
// replaced.
CertificateDialog::CertificateDialog(xml::CertificateStore &store, QWidget *parent, Dialogs &boxes)
    : QDialog(parent)
    , m_store(store)
    , m_boxes(boxes)
{
    setObjectName(QStringLiteral("fmCertificates"));
    setWindowTitle(QStringLiteral("Избор на сертификат за подписване с УЕП"));
    // Removes the title-bar help button from the inherited window flags.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *column = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("Сертификати с частен ключ от смарт карти, токени и "
                                              "импортирани PKCS#12 файлове:"),
                               this);
    column->addWidget(caption);

    lvCertificates = new QTreeWidget(this);
    lvCertificates->setObjectName(QStringLiteral("lvCertificates"));
    lvCertificates->setRootIsDecorated(false);
    lvCertificates->setUniformRowHeights(true);
    lvCertificates->setAllColumnsShowFocus(true);
    lvCertificates->setHeaderLabels({QStringLiteral("Издаден на"),
                                     QStringLiteral("Издаден от"),
                                     QStringLiteral("Валиден от"),
                                     QStringLiteral("Валиден до"),
                                     QStringLiteral("Носител"),
                                     QStringLiteral("Състояние")});
    // Only the subject column stretches to the spare width. fill() sizes the other columns to
    // their contents.
    lvCertificates->header()->setStretchLastSection(false);
    lvCertificates->header()->setSectionResizeMode(ColSubject, QHeaderView::Stretch);
    column->addWidget(lvCertificates, 1);

    lblDetails = new QLabel(this);
    lblDetails->setObjectName(QStringLiteral("lblDetails"));
    lblDetails->setWordWrap(true);
    lblDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblDetails->setFrameShape(QFrame::StyledPanel);
    lblDetails->setMargin(4);
    column->addWidget(lblDetails);

    lblEmpty = new QLabel(this);
    lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
    lblEmpty->setWordWrap(true);
    lblEmpty->setText(QStringLiteral("Не е намерен сертификат, годен за подписване. Поставете "
                                     "картата в четеца и натиснете „Обновяване“, добавете "
                                     "PKCS#11 модула на токена или импортирайте PKCS#12 файл."));
    column->addWidget(lblEmpty);

    auto *storeRow = new QHBoxLayout;
    btnAddModule = new QPushButton(QStringLiteral("&Добавяне на PKCS#11 модул..."), this);
    btnAddModule->setObjectName(QStringLiteral("btnAddModule"));
    btnImportP12 = new QPushButton(QStringLiteral("&Импортиране на PKCS#12 файл..."), this);
    btnImportP12->setObjectName(QStringLiteral("btnImportP12"));
    btnRemove = new QPushButton(QStringLiteral("&Премахване на файла/модула"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRefresh = new QPushButton(QStringLiteral("&Обновяване"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    // With auto-default off, a focused store button does not become the default button, so Enter
    // still goes to the button box's OK.
    for (QPushButton *b : {btnAddModule, btnImportP12, btnRemove, btnRefresh}) {
        b->setAutoDefault(false);
        storeRow->addWidget(b);
    }
    storeRow->addStretch(1);
    column->addLayout(storeRow);

    auto *pinRow = new QHBoxLayout;
    auto *pinLabel = new QLabel(QStringLiteral("ПИН код / парола:"), this);
    edtPin = new QLineEdit(this);
    edtPin->setObjectName(QStringLiteral("edtPin"));
    edtPin->setEchoMode(QLineEdit::Password);
    pinLabel->setBuddy(edtPin);
    pinRow->addWidget(pinLabel);
    pinRow->addWidget(edtPin, 1);
    column->addLayout(pinRow);

    lblPinState = new QLabel(this);
    lblPinState->setObjectName(QStringLiteral("lblPinState"));
    lblPinState->setWordWrap(true);
    column->addWidget(lblPinState);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    column->addWidget(buttons);

    // OK runs this class's accept(), which may keep the dialog open. Cancel closes it through the
    // base class.
    connect(buttons, &QDialogButtonBox::accepted, this, &CertificateDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lvCertificates,
            &QTreeWidget::itemSelectionChanged,
            this,
            &CertificateDialog::updateButtons);
    connect(btnAddModule, &QPushButton::clicked, this, &CertificateDialog::addModuleClick);
    connect(btnImportP12, &QPushButton::clicked, this, &CertificateDialog::importP12Click);
    connect(btnRemove, &QPushButton::clicked, this, &CertificateDialog::removeClick);
    connect(edtPin, &QLineEdit::textChanged, this, &CertificateDialog::updateButtons);
    // Re-reads the store and rebuilds the rows, so the selection goes back to the first usable
    // row.
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        m_store.refresh();
        fill();
    });

    // Cancelling gives nullopt. OK with an empty field gives an empty password, which is passed on
    // as it is.
    askPassword = [this](const QString &file) -> std::optional<QString> {
        bool ok = false;
        const QString password =
            QInputDialog::getText(this,
                                  QStringLiteral("Импортиране на PKCS#12 файл"),
                                  QStringLiteral("Парола на файла %1:").arg(file),
                                  QLineEdit::Password,
                                  QString(),
                                  &ok);
        if (!ok)
            return std::nullopt;
        return password;
    };

    resize(860, 480);
    fill();
}

CertificateDialog::~CertificateDialog() = default;

// A fresh store is built and refreshed just for this call, and the dialog is centred over it. The
// key is moved out before the store and the dialog go out of scope. A cancel gives null.
std::unique_ptr<xml::SigningKey> CertificateDialog::choose(QWidget *parent, Dialogs &boxes)
{
    xml::CertificateStore store;
    store.refresh();
    CertificateDialog dialog(store, parent, boxes);
    centreOnScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return dialog.takeKey();
}

// Moving out of the unique_ptr leaves m_key null, so a second call returns null.
std::unique_ptr<xml::SigningKey> CertificateDialog::takeKey()
{
    return std::move(m_key);
}

// Resetting m_stateOf makes updateButtons() read the PIN state again, since the same row index may
// now name another entry. Column 0 of each row holds, under Qt::UserRole, the entry's index i in
// entries(). chosenEntry() reads it back.
void CertificateDialog::fill()
{
    m_stateOf = -1;
    lvCertificates->clear();
    QTreeWidgetItem *firstUsable = nullptr;
    const std::vector<xml::StoreEntry> &entries = m_store.entries();
    for (int i = 0; i < int(entries.size()); ++i) {
        const xml::StoreEntry &e = entries.at(std::size_t(i));
        auto *item = new QTreeWidgetItem(lvCertificates);
        item->setText(ColSubject, text(e.info.subject));
        item->setText(ColIssuer, text(e.info.issuer));
        item->setText(ColFrom, shortDate(e.info.notBefore));
        item->setText(ColTo, shortDate(e.info.notAfter));
        item->setText(ColContainer, text(e.container));
        item->setText(ColState, stateText(e));
        item->setData(0, Qt::UserRole, i);
        item->setToolTip(ColSubject, text(e.info.subjectDn));
        // Certificates that may not sign now are shown, with the reason, but not offered.
        if (!e.info.usable()) {
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            for (int c = 0; c < ColumnCount; ++c)
                item->setToolTip(c, text(e.info.refusal()));
        } else if (!firstUsable || (item->text(ColState) == QStringLiteral("Годен за подпис") &&
                                    firstUsable->text(ColState) != item->text(ColState))) {
            // A certificate whose key is seen comes before one whose key is not yet.
            firstUsable = item;
        }
    }
    for (int c = ColIssuer; c < ColumnCount; ++c)
        lvCertificates->resizeColumnToContents(c);
    // The hint shows whenever no row is usable, even when unusable rows are listed.
    lblEmpty->setVisible(!firstUsable);
    if (firstUsable)
        lvCertificates->setCurrentItem(firstUsable);
    // Called here so the buttons and labels are right even when no row is selected and no
    // selection signal fires.
    updateButtons();
}

// Returns a pointer into the store's entry vector, found through the index kept in column 0. It is
// valid only until the store refreshes. It is null when no row is selected.
const xml::StoreEntry *CertificateDialog::chosenEntry() const
{
    const QList<QTreeWidgetItem *> chosen = lvCertificates->selectedItems();
    if (chosen.isEmpty())
        return nullptr;
    return &m_store.entries().at(std::size_t(chosen.first()->data(0, Qt::UserRole).toInt()));
}

// A PKCS#12 entry gives its file path. A token entry gives its module file only if that file is
// among modulePaths(). Otherwise the text is empty, and that empty text disables Remove.
std::string CertificateDialog::removableSource(const xml::StoreEntry &entry) const
{
    if (entry.source == xml::StoreEntry::Source::Pkcs12)
        return entry.pkcs12Path;
    const std::vector<std::string> added = m_store.modulePaths();
    return std::find(added.begin(), added.end(), entry.token.moduleFile) != added.end()
               ? entry.token.moduleFile
               : std::string();
}

// The index comes from the pointer's offset in entries(), which is valid because chosenEntry()
// points into that same vector. The PIN state is asked of the store only when this index differs
// from m_stateOf.
void CertificateDialog::updateButtons()
{
    const xml::StoreEntry *entry = chosenEntry();
    // True only for the PKCS#12 file whose key was kept at import. That key can be used with an
    // empty field.
    const bool imported = entry && entry->source == xml::StoreEntry::Source::Pkcs12 &&
                          m_importedKey && entry->pkcs12Path == m_importedPath;
    const int index = entry ? int(entry - m_store.entries().data()) : -1;
    if (index != m_stateOf) {
        m_stateOf = index;
        m_pinState = entry ? m_store.pinState(*entry) : xml::PinState::Ok;
    }
    const xml::PinState state = m_pinState;
    // A token's PIN is never sent empty: a card counts that as a wrong one.
    const bool pinGiven = !edtPin->text().isEmpty() || (entry && entry->emptyPinAllowed());
    // OK needs a chosen entry and an unlocked PIN state. It also needs a typed PIN, an entry that
    // allows an empty one, or the kept import key.
    btnOK->setEnabled(entry && state != xml::PinState::Locked && (pinGiven || imported));
    btnRemove->setEnabled(entry && !removableSource(*entry).empty());
    // The PIN-pad hint takes precedence over the import hint.
    edtPin->setPlaceholderText(entry && entry->pinPad() ? QStringLiteral("въвежда се на четеца")
                               : imported ? QStringLiteral("паролата е въведена при импортирането")
                                          : QString());

    // The label hides whenever pinStateText gives nothing. CountLow gets the first style and every
    // other state gets the second.
    lblPinState->setText(entry ? text(xml::pinStateText(state, entry->container)) : QString());
    lblPinState->setVisible(!lblPinState->text().isEmpty());
    lblPinState->setStyleSheet(state == xml::PinState::CountLow
                                   ? QStringLiteral("color: #8a5a00;")
                                   : QStringLiteral("color: #c00000; font-weight: bold;"));

    if (!entry) {
        lblDetails->clear();
        lblDetails->setVisible(false);
        return;
    }
    const xml::CertificateInfo &i = entry->info;
    // A token row shows its serial and module file, and a PKCS#12 row shows its file path.
    QString holder = text(entry->container);
    if (entry->source == xml::StoreEntry::Source::Token)
        holder += QStringLiteral(" (сериен № %1, модул %2)")
                      .arg(text(entry->token.tokenSerial), text(entry->token.moduleFile));
    else
        holder += QStringLiteral(" (%1)").arg(text(entry->pkcs12Path));
    lblDetails->setText(QStringLiteral("Издаден на: %1\nИздаден от: %2\nСериен номер: %3\n"
                                       "Валиден: от %4 до %5\nПредназначение: %6\nНосител: %7")
                            .arg(text(i.subjectDn),
                                 text(i.issuerDn),
                                 text(i.serial),
                                 shortDate(i.notBefore),
                                 shortDate(i.notAfter),
                                 text(i.usage),
                                 holder));
    lblDetails->setVisible(true);
}

// Puts the token's own final-try text before the confirmation question.
QString CertificateDialog::finalTryQuestion(const std::string &tokenLabel)
{
    return text(xml::pinStateText(xml::PinState::FinalTry, tokenLabel)) +
           QStringLiteral("\n\nСигурни ли сте, че ПИН кодът е верен?");
}

// Returns without closing whenever no key is unlocked, so the user can retry or cancel.
void CertificateDialog::accept()
{
    const xml::StoreEntry *chosen = chosenEntry();
    if (!chosen)
        return;
    // Works on a copy, so the values used below stay valid even if the store's vector changes
    // while unlock runs.
    const xml::StoreEntry entry = *chosen;
    // The kept import key is used only when the field is empty. Typing anything forces a fresh
    // unlock through the store.
    if (entry.source == xml::StoreEntry::Source::Pkcs12 && m_importedKey &&
        entry.pkcs12Path == m_importedPath && edtPin->text().isEmpty()) {
        m_key = std::move(m_importedKey);
        QDialog::accept();
        return;
    }
    if (edtPin->text().isEmpty() && !entry.emptyPinAllowed()) {
        m_boxes.warning(QStringLiteral("Въведете ПИН кода."));
        return;
    }
    // One try left: the user says so once more before it is spent.
    bool finalTry = false;
    // Reads the state from the store now rather than using m_pinState, and tells unlock that this
    // is the final try.
    if (m_store.pinState(entry) == xml::PinState::FinalTry) {
        if (m_boxes.message(Dialogs::Icon::Warning,
                            finalTryQuestion(entry.container),
                            Dialogs::Yes | Dialogs::No,
                            Dialogs::No) != Dialogs::Yes)
            return;
        finalTry = true;
    }
    // The std::string copy of the PIN is zeroed on both the failure and the success path, and the
    // field is cleared as well.
    std::string pin = edtPin->text().toStdString();
    const auto forget = [&pin] { std::fill(pin.begin(), pin.end(), '\0'); };
    try {
        m_key = m_store.unlock(entry, pin, finalTry);
    } catch (const SigningError &e) {
        forget();
        edtPin->clear();
        QString message = text(e.message());
        // A wrong PIN gets its own message for a file or a token. Any other error shows the
        // store's message.
        if (e.kind() == SigningError::Kind::WrongPin)
            message =
                entry.source == xml::StoreEntry::Source::Pkcs12
                    ? QStringLiteral("Грешна парола на файла „%1“.").arg(text(entry.container))
                    : QStringLiteral("Грешен ПИН код на „%1“. Внимание: след няколко грешни "
                                     "опита картата се блокира.")
                          .arg(text(entry.container));
        m_boxes.warning(message);
        m_stateOf = -1; // the token may count the try: read its state again
        updateButtons();
        edtPin->setFocus();
        return;
    }
    forget();
    edtPin->clear();
    QDialog::accept();
}

// An empty path means the file dialog was cancelled. When the store refuses the module, the list
// stays as it was.
void CertificateDialog::addModuleClick()
{
    const QString path =
        m_boxes.openFileName(QStringLiteral("Добавяне на PKCS#11 модул"),
                             QString(),
                             QStringLiteral("PKCS#11 модул (*.so *.so.*);;Всички файлове (*)"));
    if (path.isEmpty())
        return;
    try {
        m_store.addModule(path.toStdString());
    } catch (const SigningError &e) {
        m_boxes.warning(text(e.message()));
        return;
    }
    m_store.refresh();
    fill();
}

void CertificateDialog::importP12Click()
{
    const QString path =
        m_boxes.openFileName(QStringLiteral("Импортиране на PKCS#12 файл"),
                             QString(),
                             QStringLiteral("PKCS#12 файл (*.p12 *.pfx *.P12 *.PFX)"));
    if (path.isEmpty())
        return;
    // Cancelling the password prompt stops the import before the store is touched.
    const std::optional<QString> password = askPassword(path);
    if (!password)
        return;
    try {
        m_importedKey = m_store.importPkcs12(path.toStdString(), password->toStdString());
        // The path is stored absolute and normalised for the equality checks in updateButtons,
        // accept and removeClick. For example, "keys/../me.p12" run from /home/u becomes
        // /home/u/me.p12. The key is kept so OK needs no second password.
        m_importedPath = std::filesystem::absolute(path.toStdString()).lexically_normal().string();
    } catch (const SigningError &e) {
        m_boxes.warning(e.kind() == SigningError::Kind::WrongPin
                            ? QStringLiteral("Грешна парола на файла „%1“.").arg(path)
                            : text(e.message()));
        return;
    }
    m_store.refresh();
    fill();
}

// Only a source given by removableSource() can be removed, and only after the user confirms.
void CertificateDialog::removeClick()
{
    const xml::StoreEntry *entry = chosenEntry();
    if (!entry)
        return;
    const std::string source = removableSource(*entry);
    if (source.empty())
        return;
    const bool file = entry->source == xml::StoreEntry::Source::Pkcs12;
    const QString question =
        file ? QStringLiteral("Да бъде ли премахнат файлът „%1“ от списъка? Самият файл не се "
                              "изтрива.")
                   .arg(text(source))
             : QStringLiteral("Да бъде ли премахнат PKCS#11 модулът „%1“ от списъка? "
                              "Сертификатите от неговите токени няма да се показват.")
                   .arg(text(source));
    if (!m_boxes.confirm(question))
        return;
    try {
        if (file)
            m_store.removePkcs12(source);
        else
            m_store.removeModule(source);
    } catch (const SigningError &e) {
        m_boxes.warning(text(e.message()));
        return;
    }
    // Removing the imported file drops its kept key, so OK cannot use it afterwards.
    if (source == m_importedPath)
        m_importedKey.reset();
    m_store.refresh();
    fill();
}

} // namespace kesp::app
