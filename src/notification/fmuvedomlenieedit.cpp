#include "fmuvedomlenieedit.h"

#include "bindings.h"
#include "columncatalogue.h"
#include "database.h"
#include "datasetroutines.h"
#include "dialogs.h"
#include "errors.h"
#include "fmpreview.h"
#include "listmodel.h"
#include "notificationform.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "uvedomleniechecks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kesp::notification {

using declaration::CheckBinding;
using declaration::LineEditBinding;
using declaration::LookupBinding;
using storage::ListModel;
using storage::RowSource;

namespace {

TfmUvedomlenieEdit *g_fmUvedomlenieEdit = nullptr;

constexpr int kNewYear = 2010;
constexpr int kNotificationType = 2;
constexpr int kInfoGodina = 55;

const QString kCode = QStringLiteral("DEKLARACIA_CODE");
const QString kOblast = QStringLiteral("I_OBLAST_CODE");
const QString kObshtina = QStringLiteral("I_OBSHTINA_CODE");
const QString kGrad = QStringLiteral("I_GRAD_CODE");

const QString kCaption = QStringLiteral("Уведомление по чл. 15 от ЗКЕСП");
const QString kNewCancel =
    QStringLiteral(" Сигурни ли сте, че искате да излезете без да запишете\n\rвъведените данни?");
const QString kEditCancel =
    QStringLiteral("Излизането с \"Отказ\" ще доведе до загуба на последните промени!\n\r\n\r"
                   "Сигурни ли сте, че желаете да излезете от прозореца?");
const QString kSibt =
    QStringLiteral("Възникна вътрешна грешка! Неправилно извикване на функцията SIBT!");

bool editing(const RowSource *rows)
{
    return rows->state() == RowSource::State::Edit || rows->state() == RowSource::State::Insert;
}

bool isEmptyValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool sameCode(const QVariant &a, const QVariant &b)
{
    if (isEmptyValue(a) || isEmptyValue(b))
        return isEmptyValue(a) == isEmptyValue(b);
    return a.toLongLong() == b.toLongLong();
}

ListModel *makeList(const QSqlDatabase &db, const QString &name, const QString &sql, QObject *p)
{
    auto *list = new ListModel(db, p);
    list->setObjectName(name);
    list->setSql(sql);
    list->setColumns({{QStringLiteral("NAIMENOVANIE"), QString(), Qt::AlignLeft, {}}});
    return list;
}

int fieldCodeOf(const QString &column)
{
    const storage::ColumnDef *c =
        storage::ColumnCatalogue::find(QStringLiteral("DEKLARACIA"), column);
    return c ? c->fieldCode : 0;
}

} // namespace

TfmUvedomlenieEdit *fmUvedomlenieEdit()
{
    return g_fmUvedomlenieEdit;
}

QColor TfmUvedomlenieEdit::markedColour()
{
    return QColor(255, 230, 242);
}

QColor TfmUvedomlenieEdit::validaciiColour()
{
    return QColor(255, 255, 210);
}

TfmUvedomlenieEdit::TfmUvedomlenieEdit(QWidget *parent)
    : QDialog(parent)
    , m_bindings(std::make_unique<declaration::BindingSet>())
{
    const QSqlDatabase db = storage::dmMain() ? storage::dmMain()->database() : QSqlDatabase();
    m_qryDataEdit = new RowSource(db, QStringLiteral("DEKLARACIA"), this);
    m_qryDataEdit->setObjectName(QStringLiteral("qryDataEdit"));
    showReport = [](const print::PrintJob &job) {
        print::TfmPreview preview(job, QApplication::activeWindow());
        preview.exec();
    };
    m_qryDataEdit->setSql(
        QStringLiteral("select * from DEKLARACIA where DEKLARACIA_CODE = :PK_CODE"));
    m_qryOblasti = makeList(
        db,
        QStringLiteral("qryOblasti"),
        QStringLiteral("select OBLAST_CODE, NAIMENOVANIE from OBLASTI order by NAIMENOVANIE"),
        this);
    m_qryObshtina =
        makeList(db,
                 QStringLiteral("qryObshtina"),
                 QStringLiteral("select OBSHTINA_CODE, NAIMENOVANIE from OBSHTINI "
                                "where OBLAST_CODE = :OBLAST_CODE order by NAIMENOVANIE"),
                 this);
    m_qryGradove = makeList(db,
                            QStringLiteral("qryGradove"),
                            QStringLiteral("select GRAD_CODE, NAIMENOVANIE from GRADOVE where "
                                           "OBLAST_CODE = :OBLAST_CODE and OBSHTINA_CODE = "
                                           ":OBSHTINA_CODE order by NAIMENOVANIE"),
                            this);

    setObjectName(QStringLiteral("fmUvedomlenieEdit"));
    buildWindow();
    connectCascade();
    g_fmUvedomlenieEdit = this;
}

TfmUvedomlenieEdit::~TfmUvedomlenieEdit()
{
    if (g_fmUvedomlenieEdit == this)
        g_fmUvedomlenieEdit = nullptr;
    // Bindings go before the controls they watch; no focus event may reach them after.
    for (QWidget *w : findChildren<QWidget *>())
        w->removeEventFilter(this);
    m_bindings.reset();
}

// --- The window ---------------------------------------------------------------------------

void TfmUvedomlenieEdit::buildWindow()
{
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    RowSource *rows = m_qryDataEdit;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    const auto text = [&](QWidget *parent, const char *name, const char *column, int width = 0) {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QLatin1String(name));
        if (width > 0)
            edit->setFixedWidth(width);
        m_bindings->add(std::make_unique<LineEditBinding>(edit,
                                                          rows,
                                                          QLatin1String(column),
                                                          fieldCodeOf(QLatin1String(column)),
                                                          LineEditBinding::Kind::Text));
        edit->installEventFilter(this);
        return edit;
    };
    const auto lookup = [&](QWidget *parent,
                            const char *name,
                            const char *column,
                            ListModel *list,
                            const char *key) {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QLatin1String(name));
        combo->setMinimumWidth(180);
        m_bindings->add(std::make_unique<LookupBinding>(combo,
                                                        rows,
                                                        QLatin1String(column),
                                                        fieldCodeOf(QLatin1String(column)),
                                                        list,
                                                        QLatin1String(key),
                                                        QStringLiteral("NAIMENOVANIE")));
        combo->installEventFilter(this);
        return combo;
    };
    const auto caption = [](const QString &s, QWidget *parent, QWidget *buddy = nullptr) {
        auto *l = new QLabel(s, parent);
        if (buddy)
            l->setBuddy(buddy);
        return l;
    };

    // The number and the year.
    auto *top = new QGroupBox(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto *topRow = new QHBoxLayout(top);
    QLineEdit *nomer = text(top, "edtIzhNomer", "UVED_IZH_NOMER", 160);
    topRow->addWidget(caption(QStringLiteral("Изх. № / Дата"), top, nomer));
    topRow->addWidget(nomer);
    topRow->addSpacing(30);
    auto *godina = new QLineEdit(top);
    godina->setObjectName(QStringLiteral("edtGodina"));
    godina->setFixedWidth(60);
    godina->setReadOnly(true);
    m_bindings->add(std::make_unique<LineEditBinding>(godina,
                                                      rows,
                                                      QStringLiteral("GODINA"),
                                                      fieldCodeOf(QStringLiteral("GODINA")),
                                                      LineEditBinding::Kind::Integer));
    godina->installEventFilter(this);
    topRow->addWidget(caption(QStringLiteral("Година за деклариране:"), top, godina));
    topRow->addWidget(godina);
    topRow->addWidget(caption(QStringLiteral("(задава се автоматично)"), top));
    auto *info = new QToolButton(top);
    info->setObjectName(QStringLiteral("btnInfo%1").arg(kInfoGodina));
    info->setProperty("infoCode", kInfoGodina);
    info->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    info->setAutoRaise(true);
    info->setFocusPolicy(Qt::NoFocus);
    connect(info, &QToolButton::clicked, this, [this, info] {
        try {
            ShowInfoButtonText(info);
        } catch (const Error &e) {
            showError(e.message());
        }
    });
    topRow->addWidget(info);
    topRow->addStretch(1);
    layout->addWidget(top);

    // The obliged person.
    auto *names = new QGroupBox(QStringLiteral("Име / наименование  на  задълженото лице:"), this);
    names->setObjectName(QStringLiteral("grpNames"));
    auto *ng = new QGridLayout(names);
    ng->setVerticalSpacing(4);
    m_imeUL = text(names, "edtIImeUL", "I_NAIMENOVANIE_UL");
    m_imenaFL = text(names, "edtIImenaFL", "I_IMENA_FL");
    m_chujdenec = new QCheckBox(QStringLiteral("Чужденец"), names);
    m_chujdenec->setObjectName(QStringLiteral("chkIS_CHUJDENEC"));
    m_bindings->add(std::make_unique<CheckBinding>(m_chujdenec,
                                                   rows,
                                                   QStringLiteral("IS_CHUJDENEC"),
                                                   fieldCodeOf(QStringLiteral("IS_CHUJDENEC"))));
    QLineEdit *predst = text(names, "edtUvedPredstavliavasht", "UVED_PREDSTAVLIAVASHT");
    QLineEdit *eik = text(names, "edtI_EIK", "I_EIK", 140);
    ng->addWidget(caption(QStringLiteral("Пълно наименование на ЮЛ"), names, m_imeUL), 0, 0);
    ng->addWidget(m_imeUL, 0, 1, 1, 2);
    ng->addWidget(caption(QStringLiteral("Име, презиме и фамилия на ФЛ"), names, m_imenaFL), 1, 0);
    ng->addWidget(m_imenaFL, 1, 1);
    ng->addWidget(m_chujdenec, 1, 2);
    auto *predstCaption =
        caption(QStringLiteral("Управляващ и представляващ дружеството, организацията, търговеца"),
                names,
                predst);
    ng->addWidget(predstCaption, 2, 0, 1, 3);
    ng->addWidget(predst, 3, 0, 1, 3);
    auto *eikRow = new QHBoxLayout;
    eikRow->addWidget(caption(QStringLiteral("ЕИК / ЕГН"), names, eik));
    eikRow->addSpacing(6);
    eikRow->addWidget(eik);
    eikRow->addStretch(1);
    ng->addLayout(eikRow, 4, 0, 1, 3);
    ng->setColumnMinimumWidth(0, 190);
    ng->setColumnStretch(1, 1);
    layout->addWidget(names);

    // The seat and address.
    auto *seat = new QGroupBox(QStringLiteral("Седалище и адрес на управление"), this);
    seat->setObjectName(QStringLiteral("grpSeat"));
    auto *sg = new QGridLayout(seat);
    sg->setVerticalSpacing(2);
    QComboBox *oblast = lookup(seat, "cbIOblast", "I_OBLAST_CODE", m_qryOblasti, "OBLAST_CODE");
    QComboBox *obshtina =
        lookup(seat, "lcb_I_OBSHTINA", "I_OBSHTINA_CODE", m_qryObshtina, "OBSHTINA_CODE");
    QComboBox *grad = lookup(seat, "cbIGrad", "I_GRAD_CODE", m_qryGradove, "GRAD_CODE");
    sg->addWidget(caption(QStringLiteral("Област"), seat, oblast), 0, 0);
    sg->addWidget(oblast, 1, 0);
    sg->addWidget(caption(QStringLiteral("Община"), seat, obshtina), 0, 1);
    sg->addWidget(obshtina, 1, 1);
    sg->addWidget(caption(QStringLiteral("Град / Село"), seat, grad), 0, 2, 1, 2);
    sg->addWidget(grad, 1, 2, 1, 2);

    auto *pk = new QLineEdit(seat);
    pk->setObjectName(QStringLiteral("edtISedalishtePK"));
    m_bindings->add(
        std::make_unique<LineEditBinding>(pk,
                                          rows,
                                          QStringLiteral("I_POSHTENSKI_KOD"),
                                          fieldCodeOf(QStringLiteral("I_POSHTENSKI_KOD")),
                                          LineEditBinding::Kind::Count));
    pk->installEventFilter(this);
    struct Cell
    {
        QWidget *control;
        const char *caption;
        int row, column, span;
    };
    const Cell cells[] = {
        {pk, "Пощ. код", 2, 0, 1},
        {text(seat, "edtIJK", "I_JILISHTEN_KOMPLEKS"), "Ж.К.", 2, 1, 1},
        {text(seat, "edtIStreet", "I_ULICA"), "Улица", 2, 2, 1},
        {text(seat, "edtIUlicaNo", "I_ULICA_NOMER"), "№", 2, 3, 1},
        {text(seat, "edtIBlok", "I_BLOK_NO"), "Блок", 4, 0, 1},
        {text(seat, "edtIVhod", "I_BLOK_VHOD"), "Вход", 4, 1, 1},
        {text(seat, "edtIEtaj", "I_BLOK_ETAJ"), "Етаж", 4, 2, 1},
        {text(seat, "edtIApartament", "I_BLOK_APARTAMENT"), "Апарт.", 4, 3, 1},
        {text(seat, "edtITelefon", "I_TELEFON"), "Тел. / Факс", 6, 0, 2},
        {text(seat, "edtIEMail", "I_EMAIL"), "E-mail", 6, 2, 2},
    };
    for (const Cell &c : cells) {
        sg->addWidget(caption(QString::fromUtf8(c.caption), seat, c.control), c.row, c.column);
        sg->addWidget(c.control, c.row + 1, c.column, 1, c.span);
    }
    for (int c = 0; c < 4; ++c)
        sg->setColumnStretch(c, 1);
    layout->addWidget(seat);

    // The checks. The box stays readable: read only, out of the tab order, never disabled.
    auto *checks = new QGroupBox(QStringLiteral(" Валидационни правила "), this);
    checks->setObjectName(QStringLiteral("grpValidacii"));
    auto *cl = new QVBoxLayout(checks);
    m_edtValidacii = new QTextEdit(checks);
    m_edtValidacii->setObjectName(QStringLiteral("edtValidacii"));
    m_edtValidacii->setReadOnly(true);
    m_edtValidacii->setFocusPolicy(Qt::NoFocus);
    m_edtValidacii->setLineWrapMode(QTextEdit::WidgetWidth);
    QPalette vp = m_edtValidacii->palette();
    vp.setColor(QPalette::Base, validaciiColour());
    m_edtValidacii->setPalette(vp);
    // Room for all eight demands, two of which take two lines.
    m_edtValidacii->setFixedHeight(m_edtValidacii->fontMetrics().lineSpacing() * 11 + 12);
    cl->addWidget(m_edtValidacii);
    layout->addWidget(checks);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnOK->setToolTip(
        QStringLiteral("Записване на данните в декларацията и затваряне на текущия прозорец."));
    m_btnCancel = new QPushButton(QStringLiteral("Отказ"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setToolTip(QStringLiteral(
        "Затваряне на текущия прозорец без записване на последните промени по декларацията."));
    m_btnSave = new QPushButton(QStringLiteral("Запис"), this);
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnSave->setToolTip(
        QStringLiteral("Записване на данните в декларацията без затваряне на текущия прозорец."));
    m_btnSave->setDefault(true);
    for (QPushButton *b : {m_btnOK, m_btnCancel, m_btnSave}) {
        b->setAutoDefault(b == m_btnSave);
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(m_btnOK, &QPushButton::clicked, this, &TfmUvedomlenieEdit::btnOKClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfmUvedomlenieEdit::btnCancelClick);
    connect(m_btnSave, &QPushButton::clicked, this, &TfmUvedomlenieEdit::btnSaveClick);
    connect(m_imeUL, &QLineEdit::textChanged, this, &TfmUvedomlenieEdit::updateNameStates);
    connect(m_imenaFL, &QLineEdit::textChanged, this, &TfmUvedomlenieEdit::updateNameStates);

    // Remember each control's own background, to return to it when its check passes.
    for (const auto &check : uvedomlenieChecks())
        for (const QString &name : check.controls)
            if (QWidget *w = control(name))
                m_normalBase.insert(w, w->palette().color(QPalette::Base));

    setFixedWidth(760);
    setFixedHeight(sizeHint().height());
    updateNameStates();
}

void TfmUvedomlenieEdit::updateNameStates()
{
    const bool ul = !m_imeUL->text().isEmpty();
    const bool fl = !m_imenaFL->text().isEmpty();
    // One name or the other. A row that holds both (carried over from a declaration) keeps
    // both open, so that the wrong one can be erased.
    m_imeUL->setEnabled(!fl || ul);
    m_imenaFL->setEnabled(!ul || fl);
    m_chujdenec->setEnabled(!ul || fl);
}

// --- Look-ups and their cascade -------------------------------------------------------------

void TfmUvedomlenieEdit::connectCascade()
{
    connect(m_qryDataEdit,
            &RowSource::valueChanged,
            this,
            [this](const QString &column, const QVariant &old, const QVariant &now) {
                if (sameCode(old, now))
                    return;
                if (column.compare(kOblast, Qt::CaseInsensitive) == 0) {
                    clearColumn(kObshtina);
                    clearColumn(kGrad);
                    rereadMunicipalities();
                    rereadPlaces();
                } else if (column.compare(kObshtina, Qt::CaseInsensitive) == 0) {
                    clearColumn(kGrad);
                    rereadPlaces();
                }
            });
}

void TfmUvedomlenieEdit::clearColumn(const QString &column)
{
    if (editing(m_qryDataEdit) && !m_qryDataEdit->value(column).isNull())
        m_qryDataEdit->setValue(column, QVariant());
}

void TfmUvedomlenieEdit::rereadMunicipalities()
{
    // The row's own region once it is open (an empty one gives an empty list); until then
    // the one the register remembered.
    const QVariant oblast =
        m_qryDataEdit->isOpen() ? m_qryDataEdit->value(kOblast) : QVariant(viIOblast);
    storage::SetParamValue(*m_qryObshtina, QStringLiteral("OBLAST_CODE"), oblast);
    storage::RefreshQuery(*m_qryObshtina);
}

void TfmUvedomlenieEdit::rereadPlaces()
{
    const bool open = m_qryDataEdit->isOpen();
    storage::SetParamValue(*m_qryGradove,
                           QStringLiteral("OBLAST_CODE"),
                           open ? m_qryDataEdit->value(kOblast) : QVariant(viIOblast));
    storage::SetParamValue(*m_qryGradove,
                           QStringLiteral("OBSHTINA_CODE"),
                           open ? m_qryDataEdit->value(kObshtina) : QVariant(viIObshtina));
    storage::RefreshQuery(*m_qryGradove);
}

void TfmUvedomlenieEdit::closeLookups()
{
    m_qryOblasti->close();
    m_qryObshtina->close();
    m_qryGradove->close();
}

void TfmUvedomlenieEdit::openRow(int code)
{
    m_qryDataEdit->close();
    const QSqlDatabase db = storage::dmMain() ? storage::dmMain()->database() : QSqlDatabase();
    if (db.isValid()) {
        m_qryDataEdit->setDatabase(db);
        m_qryOblasti->setDatabase(db);
        m_qryObshtina->setDatabase(db);
        m_qryGradove->setDatabase(db);
    }
    if (!m_qryOblasti->isOpen())
        m_qryOblasti->open();
    rereadMunicipalities();
    rereadPlaces();
    m_qryDataEdit->setParam(QStringLiteral("PK_CODE"), code);
    storage::RefreshQuery(*m_qryDataEdit);
    rereadMunicipalities();
    rereadPlaces();
}

// --- Operations ------------------------------------------------------------------------------

void TfmUvedomlenieEdit::AddItem(int &PKCode)
{
    PKCode = -1;
    RowSource *rows = m_qryDataEdit;
    try {
        openRow(-1);
        rows->append();
        for (const storage::ColumnDef *c : storage::ColumnCatalogue::columns(rows->table()))
            if (c->type == storage::ColumnType::YesNo && rows->hasField(c->columnName()))
                rows->setValue(c->columnName(), false);
        rows->setValue(QStringLiteral("GODINA"), kNewYear);
        rows->setValue(QStringLiteral("DOCUMENT_TYPE"), kNotificationType);
        if (importHook)
            importHook(*rows);
    } catch (...) {
        rows->close();
        closeLookups();
        throw;
    }
    // The key is taken when the row is first written, inside that write, so that another
    // program on the same file cannot take it as well.
    ZapisanoFlag = false;
    QString discarded;
    CheckUvedomlenieNoTExt(discarded);
    const int result = exec();
    if (result == Accepted || ZapisanoFlag) {
        if (result != Accepted)
            rows->cancel();
        const QVariant key = rows->value(kCode);
        PKCode = key.isNull() ? -1 : key.toInt();
    } else {
        rows->cancel();
    }
    rows->close();
    closeLookups();
}

bool TfmUvedomlenieEdit::EditItem(int PKCode)
{
    RowSource *rows = m_qryDataEdit;
    try {
        openRow(PKCode);
        if (rows->isEmpty())
            throw DatabaseError(
                QStringLiteral("Уведомление с код %1 не съществува в базата от данни.")
                    .arg(PKCode));
        rows->edit();
    } catch (...) {
        rows->close();
        closeLookups();
        throw;
    }
    ZapisanoFlag = false;
    QString discarded;
    CheckUvedomlenieNoTExt(discarded);
    const bool ok = exec() == Accepted;
    if (!ok)
        rows->cancel();
    rows->close();
    closeLookups();
    return ok;
}

void TfmUvedomlenieEdit::DeleteItem(int PKCode)
{
    const QSqlDatabase db = m_qryDataEdit->database();
    const QVariantMap row = storage::readRow(db, QStringLiteral("DEKLARACIA"), PKCode);
    if (row.isEmpty())
        return;
    const auto text = [&](const char *column) {
        const QVariant v = row.value(QLatin1String(column));
        return v.isNull() ? QString() : v.toString();
    };
    QString name = text("I_IMENA_FL");
    if (name.trimmed().isEmpty())
        name = text("I_NAIMENOVANIE_UL");
    const QString question = QStringLiteral("Сигурни ли сте, че желаете да изтриете "
                                            "уведомлението на \"%1\" с ЕИК %2?")
                                 .arg(name, text("I_EIK"));
    if (!dialogs().confirm(question))
        return;
    // Whatever else carries the code goes with it, in one transaction.
    storage::deleteDocument(db, PKCode);
}

void TfmUvedomlenieEdit::PrintItem(int PKCode, bool Watermark)
{
    const print::ReportData data =
        print::notificationData(m_qryDataEdit->database(), PKCode, Watermark);
    if (showReport)
        showReport(print::notificationJob(data, Watermark));
}

void TfmUvedomlenieEdit::PrintBlanka()
{
    if (showReport)
        showReport(print::blankNotificationJob());
}

bool TfmUvedomlenieEdit::CheckEIKEGN(const QString &EIK, bool chujdenec)
{
    return notification::CheckEIKEGN(EIK, chujdenec);
}

QVariantMap TfmUvedomlenieEdit::rowValues() const
{
    QVariantMap out;
    if (!m_qryDataEdit->isOpen())
        return out;
    for (const QString &f : m_qryDataEdit->fieldNames())
        out.insert(f.toUpper(), m_qryDataEdit->value(f));
    return out;
}

void TfmUvedomlenieEdit::CheckUvedomlenieNoTExt(QString &result)
{
    const std::array<bool, 8> passed = evaluateUvedomlenie(rowValues());
    m_edtValidacii->clear();
    QTextCursor cursor(m_edtValidacii->document());
    for (std::size_t i = 0; i < passed.size(); ++i) {
        const UvedomlenieCheck &check = uvedomlenieChecks()[i];
        QTextCharFormat format;
        format.setForeground(passed[i] ? QColor(0, 0, 0) : QColor(255, 0, 0));
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(check.screenText, format);
        for (const QString &name : check.controls)
            colourControl(control(name), !passed[i]);
    }
    m_edtValidacii->moveCursor(QTextCursor::Start);
    result.clear();
}

void TfmUvedomlenieEdit::colourControl(QWidget *w, bool marked)
{
    if (!w)
        return;
    QPalette p = w->palette();
    const QColor normal = m_normalBase.value(w, QApplication::palette(w).color(QPalette::Base));
    p.setColor(QPalette::Base, marked ? markedColour() : normal);
    // A closed drop-down list paints its face with the button colour.
    if (w->inherits("QComboBox"))
        p.setColor(QPalette::Button,
                   marked ? markedColour() : QApplication::palette(w).color(QPalette::Button));
    w->setPalette(p);
    w->setProperty("marked", marked);
    w->update();
}

// --- Saving and closing ------------------------------------------------------------------------

void TfmUvedomlenieEdit::save()
{
    RowSource *rows = m_qryDataEdit;
    m_bindings->commitAll();
    if (!editing(rows))
        return;
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    rows->setValue(QStringLiteral("DEKLARACIA_DATA"), now);
    // A new row gets max + 1 inside the write; a failed write leaves it without a key and
    // keeps everything the user entered.
    rows->post();
    rows->edit();
}

void TfmUvedomlenieEdit::btnSaveClick()
{
    try {
        save();
        ZapisanoFlag = true;
    } catch (const Error &e) {
        showError(e.message());
    }
    QString discarded;
    CheckUvedomlenieNoTExt(discarded);
}

void TfmUvedomlenieEdit::btnOKClick()
{
    // Saved before the window closes: a failure keeps the window and the input.
    try {
        save();
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    closeWindow(Accepted);
}

bool TfmUvedomlenieEdit::confirmCancel()
{
    RowSource *rows = m_qryDataEdit;
    if (rows->state() == RowSource::State::Insert) {
        bool anyValue = false;
        for (const storage::ColumnDef *c : storage::ColumnCatalogue::columns(rows->table()))
            if (c->type != storage::ColumnType::YesNo && rows->hasField(c->columnName()) &&
                !rows->value(c->columnName()).isNull())
                anyValue = true;
        return !anyValue || dialogs().confirm(kNewCancel);
    }
    if (rows->state() == RowSource::State::Edit && rows->isModified())
        return dialogs().confirm(kEditCancel);
    return true;
}

void TfmUvedomlenieEdit::reject()
{
    if (!isVisible() || m_closing) {
        QDialog::reject();
        return;
    }
    try {
        m_bindings->commitAll();
    } catch (const Error &) {
        // An input the row refuses is dropped with the rest.
    }
    if (!confirmCancel())
        return;
    closeWindow(Rejected);
}

void TfmUvedomlenieEdit::closeWindow(int result)
{
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

void TfmUvedomlenieEdit::showError(const QString &message)
{
    dialogs().error(message);
}

void TfmUvedomlenieEdit::ShowInfoButtonText(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    if (!button)
        throw Error(kSibt);
    if (infoHook)
        infoHook(button->property("infoCode").toInt());
}

void TfmUvedomlenieEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QString discarded;
    CheckUvedomlenieNoTExt(discarded);
    if (QWidget *w = control(QStringLiteral("edtIzhNomer")))
        w->setFocus(Qt::OtherFocusReason);
}

bool TfmUvedomlenieEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving an input control writes it and runs the checks again; the foreigner check
    // box does not take part.
    if (event->type() == QEvent::FocusOut && m_bindings && isVisible() && !m_closing) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (declaration::Binding *b = w ? m_bindings->byControl(w) : nullptr) {
            try {
                b->commit();
            } catch (const Error &e) {
                showError(e.message());
            }
            QString discarded;
            CheckUvedomlenieNoTExt(discarded);
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kesp::notification
