// The notification editor's window: its controls, their bindings and captions.
#include "fmuvedomlenieedit.h"

#include "bindings.h"
#include "columncatalogue.h"
#include "errors.h"
#include "rowsource.h"
#include "uvedomleniechecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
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

// The info code of the button beside the year. It is used twice: in the button's object name,
// giving btnInfo55, and in its infoCode property, which is what ShowInfoButtonText receives
// through the button.
constexpr int kInfoGodina = 55;
// The window title. It is the only place the notification's caption is set in this file.
const QString kCaption = QStringLiteral("Уведомление по чл. 15 от ЗКЕСП");

// Finds the column's field code in the catalogue's DEKLARACIA table. An unknown column yields 0
// instead of failing, so its control is still bound, just with field code 0.
int fieldCodeOf(const QString &column)
{
    const storage::ColumnDef *c =
        storage::ColumnCatalogue::find(QStringLiteral("DEKLARACIA"), column);
    return c ? c->fieldCode : 0;
}

} // namespace

// Builds the editor from top to bottom: the number and year, the obliged person, the seat, the
// checks box and the buttons. Every data control is bound to m_qryDataEdit through m_bindings and
// gets this window as its event filter. The lookups take m_qryOblasti, m_qryObshtina and
// m_qryGradove as they stand at this call. The window's size is fixed only at the end, once every
// widget is in the layout.
void TfmUvedomlenieEdit::buildWindow()
{
    setWindowTitle(kCaption);
    // A dialog with a title, a system menu and a close button, but no minimise or maximise
    // buttons. The fixed-size hint matches the fixed width and height set at the end.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // Every binding below shares this one row source, so all the controls edit the same
    // notification row.
    RowSource *rows = m_qryDataEdit;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    // Makes a line edit bound as Text to the given column. A width of 0 leaves the width to the
    // layout.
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
        // The bound controls' events reach this window's eventFilter before the control sees them.
        edit->installEventFilter(this);
        return edit;
    };
    // Makes a combo box bound to a code column. The binding also gets the list, the name of that
    // list's key column, and NAIMENOVANIE. The minimum width of 180 applies to all three seat
    // lookups.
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
    // A label whose buddy, when given, takes the focus when the label's mnemonic is used. Plain
    // notes such as "(задава се автоматично)" get no buddy.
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
    // The year is built by hand rather than with text(), because it is read only and bound as
    // Integer. It is still bound and still filtered like the other controls.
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
    // The info button is auto-raised and takes no focus, so tabbing skips it.
    auto *info = new QToolButton(top);
    info->setObjectName(QStringLiteral("btnInfo%1").arg(kInfoGodina));
    info->setProperty("infoCode", kInfoGodina);
    info->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    info->setAutoRaise(true);
    info->setFocusPolicy(Qt::NoFocus);
    connect(info, &QToolButton::clicked, this, [this, info] {
        // An Error thrown while the info text is shown is turned into a message here, so it does
        // not propagate out of the slot into Qt's event loop.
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
    // The two name edits are kept as members because updateNameStates is connected to their
    // textChanged signals further down.
    m_imeUL = text(names, "edtIImeUL", "I_NAIMENOVANIE_UL");
    m_imenaFL = text(names, "edtIImenaFL", "I_IMENA_FL");
    // Bound to IS_CHUJDENEC, the column that marks the person as a foreigner.
    m_chujdenec = new QCheckBox(QStringLiteral("Чужденец"), names);
    m_chujdenec->setObjectName(QStringLiteral("chkIS_CHUJDENEC"));
    m_bindings->add(std::make_unique<CheckBinding>(m_chujdenec,
                                                   rows,
                                                   QStringLiteral("IS_CHUJDENEC"),
                                                   fieldCodeOf(QStringLiteral("IS_CHUJDENEC"))));
    QLineEdit *predst = text(names, "edtUvedPredstavliavasht", "UVED_PREDSTAVLIAVASHT");
    QLineEdit *eik = text(names, "edtI_EIK", "I_EIK", 140);
    // The grid has three columns. In row 0 the legal name spans columns 1–2. In row 1 the natural
    // person's names sit in column 1 and the checkbox in column 2. Rows 2 and 3 hold the
    // representative's caption and edit across all three columns, and row 4 holds the EIK row.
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
    // Column 0 is kept at least 190 wide for the captions, and only column 1 grows with the
    // window.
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
    // The town takes columns 2 and 3, so the three lookups fill the four-column grid used by the
    // address cells below.
    sg->addWidget(caption(QStringLiteral("Град / Село"), seat, grad), 0, 2, 1, 2);
    sg->addWidget(grad, 1, 2, 1, 2);

    // The postcode is built by hand because it is bound as Count, not Text.
    auto *pk = new QLineEdit(seat);
    pk->setObjectName(QStringLiteral("edtISedalishtePK"));
    m_bindings->add(
        std::make_unique<LineEditBinding>(pk,
                                          rows,
                                          QStringLiteral("I_POSHTENSKI_KOD"),
                                          fieldCodeOf(QStringLiteral("I_POSHTENSKI_KOD")),
                                          LineEditBinding::Kind::Count));
    pk->installEventFilter(this);
    // Each cell puts its caption at (row, column) and its control one row lower, spanning span
    // columns. For example, the telephone cell {6, 0, 2} puts its caption at (6, 0) and its edit
    // at (7, 0) across columns 0–1.
    struct Cell
    {
        QWidget *control;
        const char *caption;
        int row, column, span;
    };
    // The text() calls run in the initializer's order, so the address bindings are added to
    // m_bindings in the order they are listed.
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
    // All four address columns stretch equally, so the cells share the width evenly.
    for (int c = 0; c < 4; ++c)
        sg->setColumnStretch(c, 1);
    layout->addWidget(seat);

    // The checks. The box stays readable: read only, out of the tab order, never disabled.
    auto *checks = new QGroupBox(QStringLiteral(" Валидационни правила "), this);
    checks->setObjectName(QStringLiteral("grpValidacii"));
    auto *cl = new QVBoxLayout(checks);
    // A member, because the check texts are written into it outside this method.
    m_edtValidacii = new QTextEdit(checks);
    m_edtValidacii->setObjectName(QStringLiteral("edtValidacii"));
    m_edtValidacii->setReadOnly(true);
    m_edtValidacii->setFocusPolicy(Qt::NoFocus);
    m_edtValidacii->setLineWrapMode(QTextEdit::WidgetWidth);
    // The box's background comes from validaciiColour() rather than the style's default Base
    // colour.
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
    // Alt+З and Ctrl+S; "OK" and "Отказ" are Enter and Esc.
    m_btnSave = new QPushButton(QStringLiteral("&Запис"), this);
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnSave->setToolTip(
        QStringLiteral("Записване на данните в декларацията без затваряне на текущия прозорец."));
    // Save is the default button. The loop below leaves autoDefault set on Save alone, so OK and
    // Отказ do not become default when they take the focus.
    m_btnSave->setDefault(true);
    // The shortcut is parented to the window and clicks Save, so Ctrl+S takes the same path as a
    // mouse click.
    connect(new QShortcut(QKeySequence::Save, this),
            &QShortcut::activated,
            m_btnSave,
            &QAbstractButton::click);
    for (QPushButton *b : {m_btnOK, m_btnCancel, m_btnSave}) {
        b->setAutoDefault(b == m_btnSave);
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(m_btnOK, &QPushButton::clicked, this, &TfmUvedomlenieEdit::btnOKClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfmUvedomlenieEdit::btnCancelClick);
    connect(m_btnSave, &QPushButton::clicked, this, &TfmUvedomlenieEdit::btnSaveClick);
    // Both name edits share one handler, so editing either name re-evaluates the pair.
    connect(m_imeUL, &QLineEdit::textChanged, this, &TfmUvedomlenieEdit::updateNameStates);
    connect(m_imenaFL, &QLineEdit::textChanged, this, &TfmUvedomlenieEdit::updateNameStates);

    // Remember each control's own background, to return to it when its check passes.
    for (const auto &check : uvedomlenieChecks())
        for (const QString &name : check.controls)
            if (QWidget *w = control(name))
                m_normalBase.insert(w, w->palette().color(QPalette::Base));

    // The height is taken from sizeHint only after all groups and buttons are laid out, and is
    // then fixed along with the width of 760.
    setFixedWidth(760);
    setFixedHeight(sizeHint().height());
    // Called once here, so the state it sets matches the loaded names without waiting for the
    // first text change.
    updateNameStates();
}

} // namespace kesp::notification
