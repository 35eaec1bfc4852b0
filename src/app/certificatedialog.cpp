#include "certificatedialog.h"

#include "application.h"
#include "certificatestore.h"
#include "dialogs.h"
#include "signingerror.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kesp::app {

using xml::SigningError;

namespace {

QString shortDate(const std::optional<std::time_t> &t)
{
    if (!t)
        return {};
    return QDateTime::fromSecsSinceEpoch(*t, Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("dd.MM.yyyy"));
}

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

QString stateText(const xml::CertificateInfo &info)
{
    switch (info.usability) {
    case xml::CertificateInfo::Usability::Usable:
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

CertificateDialog::CertificateDialog(xml::CertificateStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("fmCertificates"));
    setWindowTitle(QStringLiteral("Избор на сертификат за подписване с УЕП"));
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
    lvCertificates->header()->setStretchLastSection(false);
    lvCertificates->header()->setSectionResizeMode(ColSubject, QHeaderView::Stretch);
    column->addWidget(lvCertificates, 1);

    lblEmpty = new QLabel(this);
    lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
    lblEmpty->setWordWrap(true);
    lblEmpty->setText(QStringLiteral("Не е намерен сертификат, годен за подписване. Поставете "
                                     "картата в четеца и натиснете „Обновяване“, добавете "
                                     "PKCS#11 модула на токена или импортирайте PKCS#12 файл."));
    column->addWidget(lblEmpty);

    auto *storeRow = new QHBoxLayout;
    btnAddModule = new QPushButton(QStringLiteral("Добавяне на PKCS#11 модул..."), this);
    btnAddModule->setObjectName(QStringLiteral("btnAddModule"));
    btnImportP12 = new QPushButton(QStringLiteral("Импортиране на PKCS#12 файл..."), this);
    btnImportP12->setObjectName(QStringLiteral("btnImportP12"));
    btnRefresh = new QPushButton(QStringLiteral("Обновяване"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    for (QPushButton *b : {btnAddModule, btnImportP12, btnRefresh}) {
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

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    column->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CertificateDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lvCertificates,
            &QTreeWidget::itemSelectionChanged,
            this,
            &CertificateDialog::updateButtons);
    connect(btnAddModule, &QPushButton::clicked, this, &CertificateDialog::addModuleClick);
    connect(btnImportP12, &QPushButton::clicked, this, &CertificateDialog::importP12Click);
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        m_store.refresh();
        fill();
    });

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

    resize(820, 360);
    fill();
}

CertificateDialog::~CertificateDialog() = default;

std::unique_ptr<xml::SigningKey> CertificateDialog::choose(QWidget *parent)
{
    xml::CertificateStore store;
    store.refresh();
    CertificateDialog dialog(store, parent);
    centreOnScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return dialog.takeKey();
}

std::unique_ptr<xml::SigningKey> CertificateDialog::takeKey()
{
    return std::move(m_key);
}

void CertificateDialog::fill()
{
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
        item->setText(ColState, stateText(e.info));
        item->setData(0, Qt::UserRole, i);
        item->setToolTip(ColSubject, text(e.info.subjectDn));
        // Certificates that may not sign now are shown, with the reason, but not offered.
        if (!e.info.usable()) {
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            for (int c = 0; c < ColumnCount; ++c)
                item->setToolTip(c, text(e.info.refusal()));
        } else if (!firstUsable) {
            firstUsable = item;
        }
    }
    for (int c = ColIssuer; c < ColumnCount; ++c)
        lvCertificates->resizeColumnToContents(c);
    lblEmpty->setVisible(!firstUsable);
    if (firstUsable)
        lvCertificates->setCurrentItem(firstUsable);
    updateButtons();
}

void CertificateDialog::updateButtons()
{
    const QList<QTreeWidgetItem *> chosen = lvCertificates->selectedItems();
    btnOK->setEnabled(!chosen.isEmpty());
    const int index = chosen.isEmpty() ? -1 : chosen.first()->data(0, Qt::UserRole).toInt();
    const bool pinPad = index >= 0 && m_store.entries().at(std::size_t(index)).pinPad();
    edtPin->setPlaceholderText(pinPad ? QStringLiteral("въвежда се на четеца") : QString());
}

void CertificateDialog::accept()
{
    const QList<QTreeWidgetItem *> chosen = lvCertificates->selectedItems();
    if (chosen.isEmpty())
        return;
    const xml::StoreEntry entry =
        m_store.entries().at(std::size_t(chosen.first()->data(0, Qt::UserRole).toInt()));
    std::string pin = edtPin->text().toStdString();
    const auto forget = [&pin] { std::fill(pin.begin(), pin.end(), '\0'); };
    try {
        m_key = m_store.unlock(entry, pin);
    } catch (const SigningError &e) {
        forget();
        edtPin->clear();
        QString message = text(e.message());
        if (e.kind() == SigningError::Kind::WrongPin)
            message =
                entry.source == xml::StoreEntry::Source::Pkcs12
                    ? QStringLiteral("Грешна парола на файла „%1“.").arg(text(entry.container))
                    : QStringLiteral("Грешен ПИН код на „%1“. Внимание: след няколко грешни "
                                     "опита картата се блокира.")
                          .arg(text(entry.container));
        dialogs().warning(message);
        edtPin->setFocus();
        return;
    }
    forget();
    edtPin->clear();
    QDialog::accept();
}

void CertificateDialog::addModuleClick()
{
    const QString path =
        dialogs().openFileName(QStringLiteral("Добавяне на PKCS#11 модул"),
                               QString(),
                               QStringLiteral("PKCS#11 модул (*.so *.so.*);;Всички файлове (*)"));
    if (path.isEmpty())
        return;
    try {
        m_store.addModule(path.toStdString());
    } catch (const SigningError &e) {
        dialogs().warning(text(e.message()));
        return;
    }
    m_store.refresh();
    fill();
}

void CertificateDialog::importP12Click()
{
    const QString path =
        dialogs().openFileName(QStringLiteral("Импортиране на PKCS#12 файл"),
                               QString(),
                               QStringLiteral("PKCS#12 файл (*.p12 *.pfx *.P12 *.PFX)"));
    if (path.isEmpty())
        return;
    const std::optional<QString> password = askPassword(path);
    if (!password)
        return;
    try {
        m_store.importPkcs12(path.toStdString(), password->toStdString());
    } catch (const SigningError &e) {
        dialogs().warning(e.kind() == SigningError::Kind::WrongPin
                              ? QStringLiteral("Грешна парола на файла „%1“.").arg(path)
                              : text(e.message()));
        return;
    }
    m_store.refresh();
    fill();
}

} // namespace kesp::app
