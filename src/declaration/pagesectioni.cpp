#include "pagesectioni.h"

#include "columncatalogue.h"
#include "fmdeklaraciaedit.h"
#include "listmodel.h"
#include "pagebuilder.h"
#include "pagehelpers.h"
#include "placelookups.h"
#include "rowsource.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace kesp::declaration {

using storage::RowSource;
using namespace pages;

namespace {

// Width of the captions in front of the long edits, and of those edits.
constexpr int kCaptionWidth = 200;
constexpr int kNameWidth = 520;

// The column behind the foreigner box. It is shared by the box, the reaction that clears it and
// the reaction that rechecks the identifier.
const QString kChujdenec = QStringLiteral("IS_CHUJDENEC");
const QString kNaimenovanieII = QStringLiteral("II_NAIMENOVANIE");

// The person's kind of post in the managers list.
QString tipDlajnost(const QVariant &v)
{
    // No value shows an empty cell rather than a label.
    if (v.isNull())
        return {};
    // The stored code picks the label. For example, 3 shows "Упр. и предст.", and any code outside
    // 1–3 shows nothing.
    switch (v.toInt()) {
    case 1:
        return QStringLiteral("Управляващ");
    case 2:
        return QStringLiteral("Представляващ");
    case 3:
        return QStringLiteral("Упр. и предст.");
    default:
        return {};
    }
}

// A value fits a column of the declaration when it is no longer than the column allows.
bool fits(const QString &column, const QVariant &value)
{
    // Looks the column up in the DEKLARACIA catalogue.
    const storage::ColumnDef *c =
        storage::ColumnCatalogue::find(QStringLiteral("DEKLARACIA"), column);
    // An unknown column, or a length of 0 or less, sets no limit. For a length of 10, a
    // 12-character value does not fit and a 10-character one does.
    return !c || c->length <= 0 || value.toString().size() <= c->length;
}

} // namespace

// Parented to the editor, so the page object lives as long as the editor does.
PageSectionI::PageSectionI(TfmDeklaraciaEdit &editor)
    : QObject(&editor)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("pageSectionI"));
    // Must exist before build(), which asks it for the municipality and place lists of the
    // look-ups.
    m_places = new PlaceLookups(editor,
                                {
                                    QStringLiteral("I_"),
                                    QStringLiteral("qryObshtina"),
                                    QStringLiteral("qryGradove"),
                                    &TfmDeklaraciaEdit::viIOblast,
                                    &TfmDeklaraciaEdit::viIObshtina,
                                });
    // The order matters: connectNames() and updateNameStates() read m_imeUL, m_imenaFL and
    // m_chujdenec, which build() sets.
    build();
    connectNames();
    connectSeatCopy();
}

// Prefers the legal entity's name and falls back to the natural person's. Returns nullptr when
// neither widget exists or is enabled.
QWidget *PageSectionI::windowFocus() const
{
    for (QWidget *w : {static_cast<QWidget *>(m_imeUL), static_cast<QWidget *>(m_imenaFL)})
        if (w && w->isEnabled())
            return w;
    return nullptr;
}

void PageSectionI::build()
{
    // The name field shown by each of the three place look-ups.
    const QString n = QStringLiteral("NAIMENOVANIE");
    PageBuilder b(m_editor, Page);
    b.setCaptionWidth(kCaptionWidth);
    b.heading(QStringLiteral("Раздел І. Данни за работодателя"), 1);

    b.beginRow();
    // The year takes 60 instead of the read-only default width.
    b.readOnly(QStringLiteral("edtGodina"), QStringLiteral("GODINA"), 60);
    b.note(QStringLiteral("(задава се автоматично)"));
    b.endRow();

    b.beginItem(QStringLiteral("grpI1"),
                QStringLiteral("1. Наименование / име на юридическото и физическото лице, което:"),
                2);
    b.check(QStringLiteral("ChkISamostoiatelnoNaemane"), QStringLiteral("I_SAMOSTO_NAEMAT_RAB"));
    b.check(QStringLiteral("chkIZaemaniRab"), QStringLiteral("I_ZAEMANI_RABOTNICI"));
    m_imeUL = b.edit(QStringLiteral("edtIImeUL"), QStringLiteral("I_NAIMENOVANIE_UL"), kNameWidth);
    b.beginRow();
    // The natural person's caption stands in the caption column, with "Чужденец" on its line.
    const QString imenaFL = QStringLiteral("I_IMENA_FL");
    QLabel *imenaCaption = b.note(PageBuilder::captionOf(imenaFL));
    imenaCaption->setFixedWidth(kCaptionWidth);
    // An empty caption is passed because the caption label was placed by hand just before the
    // edit.
    m_imenaFL = b.edit(QStringLiteral("edtIImenaFL"), imenaFL, QString(), kNameWidth);
    imenaCaption->setBuddy(m_imenaFL);
    // The form gives the box the field of "Самостоятелно наема работещи".
    m_chujdenec = b.check(
        QStringLiteral("chkIS_CHUJDENEC"), kChujdenec, 138, PageBuilder::captionOf(kChujdenec));
    b.endRow();
    b.end();

    b.beginItem(QStringLiteral("grpI2"), QStringLiteral("2. Седалище и адрес на управление"), 3);
    b.edit(QStringLiteral("edtI_EIK"), QStringLiteral("I_EIK"), 140);
    b.beginRow();
    // clearOnDelete is true for region and municipality and false only for the place.
    b.lookup(QStringLiteral("cbIOblast"),
             QStringLiteral("I_OBLAST_CODE"),
             PlaceLookups::regions(m_editor),
             QStringLiteral("OBLAST_CODE"),
             n,
             true,
             200);
    b.lookup(QStringLiteral("lcb_I_OBSHTINA"),
             QStringLiteral("I_OBSHTINA_CODE"),
             m_places->municipalities(),
             QStringLiteral("OBSHTINA_CODE"),
             n,
             true,
             200);
    b.lookup(QStringLiteral("cbIGrad"),
             QStringLiteral("I_GRAD_CODE"),
             m_places->places(),
             QStringLiteral("GRAD_CODE"),
             n,
             false,
             200);
    b.endRow();
    // Three address lines. Only the postal code is entered as a whole number.
    pages::addressLines(b,
                        {{{"edtISedalishtePK", "I_POSHTENSKI_KOD", 60, true},
                          {"edtIJK", "I_JILISHTEN_KOMPLEKS", 180},
                          {"edtIStreet", "I_ULICA", 260},
                          {"edtIUlicaNo", "I_ULICA_NOMER", 70}},
                         {{"edtIBlok", "I_BLOK_NO", 70},
                          {"edtIVhod", "I_BLOK_VHOD", 40},
                          {"edtIEtaj", "I_BLOK_ETAJ", 50},
                          {"edtIApartament", "I_BLOK_APARTAMENT", 70}},
                         {{"edtITelefon", "I_TELEFON", 220}, {"edtIEMail", "I_EMAIL", 300}}});
    b.end();

    b.beginItem(
        QStringLiteral("grpI3"),
        QStringLiteral("3. Управляващ и представляващ дружеството, организацията, търговеца"),
        37);
    // The managers list is bound to field code 166. Its last two columns turn stored codes into
    // text through the formatters given.
    QTableView *managers =
        b.list(QStringLiteral("qryUpravliavashti"),
               QStringLiteral("grdUpravliavashti"),
               166,
               {{QStringLiteral("IMENA"), QStringLiteral("Име, презиме, фамилия")},
                {QStringLiteral("DLAJNOST"), QStringLiteral("Длъжност")},
                {QStringLiteral("TELEFON"), QStringLiteral("Тел./факс")},
                {QStringLiteral("EMAIL"), QStringLiteral("E-mail")},
                {QStringLiteral("TIP_DLAJNOST"),
                 QStringLiteral("Управл. / Предст."),
                 Qt::AlignLeft | Qt::AlignVCenter,
                 tipDlajnost},
                {QStringLiteral("IS_PODAVASHT"),
                 QStringLiteral("Под."),
                 Qt::AlignCenter,
                 [](const QVariant &v) {
                     // A null or false "submitter" flag shows an empty cell, and true shows "X".
                     return !v.isNull() && v.toBool() ? QStringLiteral("X") : QString();
                 }}},
               QStringLiteral("btnAddUpravliavasht"),
               QStringLiteral("btnEditUpravliavasht"),
               QStringLiteral("btnDeleteUpravliavasht"));
    // Column 0, the person's names, takes the width the other columns leave.
    tidyGrid(managers, 0);
    b.end();

    b.beginItem(QStringLiteral("grpI4"), QStringLiteral("4. Лице за контакти"), 5);
    b.edit(QStringLiteral("edtILKIme"), QStringLiteral("I_LK_IMENA"), kNameWidth);
    b.edit(QStringLiteral("edtILKDlajnost"), QStringLiteral("I_LK_DLAJNOST"), 300);
    b.edit(QStringLiteral("edtILKTelefon"), QStringLiteral("I_LK_TEL_FAKS"), 220);
    b.edit(QStringLiteral("edtILKEMail"), QStringLiteral("I_LK_EMAIL"), 300);
    b.end();
}

void PageSectionI::connectNames()
{
    // textChanged fires on loaded text as well as typed text, so the enabled states follow every
    // record shown.
    connect(m_imeUL, &QLineEdit::textChanged, this, &PageSectionI::updateNameStates);
    connect(m_imenaFL, &QLineEdit::textChanged, this, &PageSectionI::updateNameStates);
    // Erasing the natural person's name takes back "Чужденец".
    connect(m_imenaFL, &QLineEdit::textEdited, this, [this](const QString &text) {
        RowSource *rows = m_editor.qryDataEdit();
        // Acts only when the name becomes empty, the row is being edited and the flag is set.
        if (!text.isEmpty() || !isEditing(rows) || !rows->value(kChujdenec).toBool())
            return;
        m_editor.runUserAction([rows] { rows->setValue(kChujdenec, false); });
    });
    // Sets the states once for the text already in the edits.
    updateNameStates();

    // The employer's name is the enterprise's until the enterprise has a name of its own.
    for (const char *column : {"I_NAIMENOVANIE_UL", "I_IMENA_FL"}) {
        // Each of the two employer name columns feeds the enterprise name.
        m_editor.onColumnChanged(
            QLatin1String(column), [this](const QVariant &, const QVariant &now) {
                RowSource *rows = m_editor.qryDataEdit();
                if (!isEditing(rows))
                    return;
                const QVariant current = rows->value(kNaimenovanieII);
                // Trimmed, a name of only spaces counts as empty, so it is still overwritten.
                if (!current.isNull() && !current.toString().trimmed().isEmpty())
                    return;
                // An empty text and no value are the same name.
                if (storage::sameValue(current, now) ||
                    (isEmptyValue(current) && isEmptyValue(now)) || !fits(kNaimenovanieII, now))
                    return;
                // Storing here runs the II_NAIMENOVANIE column's own reactions, so its rules are
                // checked again next.
                rows->setValue(kNaimenovanieII, now);
                m_editor.RecheckFieldRules(PageBuilder::codeOf(kNaimenovanieII), true);
            });
    }
    // Whether the person is a foreigner decides which identifier fits.
    m_editor.onColumnChanged(kChujdenec, [this](const QVariant &, const QVariant &) {
        // I_EIK's rules depend on the foreigner flag, so they run again whenever the flag changes.
        m_editor.RecheckFieldRules(PageBuilder::codeOf(QStringLiteral("I_EIK")), true);
    });
}

void PageSectionI::updateNameStates()
{
    // Text signals may arrive before every widget is built; the states are left alone until then.
    if (!m_imeUL || !m_imenaFL || !m_chujdenec)
        return;
    const bool ul = !m_imeUL->text().isEmpty();
    const bool fl = !m_imenaFL->text().isEmpty();
    // One name or the other. A declaration that holds both (carried over or imported)
    // keeps both open, so that the wrong one can be erased.
    m_imeUL->setEnabled(!fl || ul);
    m_imenaFL->setEnabled(!ul || fl);
    m_chujdenec->setEnabled(fl);
}

void PageSectionI::copyToSectionII(const QString &from,
                                   const QString &to,
                                   const QString &sameColumnI,
                                   const QString &sameColumnII)
{
    RowSource *rows = m_editor.qryDataEdit();
    // Only an empty target is filled, so a value the user entered in section II is never
    // overwritten.
    if (!isEditing(rows) || !isEmptyValue(rows->value(to)))
        return;
    // Municipality and place only follow within the same region and municipality.
    if (!sameColumnI.isEmpty() && countOf(rows, sameColumnI) != countOf(rows, sameColumnII))
        return;
    const QVariant value = rows->value(from);
    // A value longer than the enterprise's column allows is left for the user to shorten.
    if (!isEmptyValue(value) && fits(to, value))
        rows->setValue(to, value);
    // Rules are rechecked even when nothing was stored (empty or too long). Code 0 means the form
    // does not code the column, so no check runs.
    if (const int fieldCode = PageBuilder::codeOf(to))
        m_editor.RecheckFieldRules(fieldCode, true);
}

void PageSectionI::connectSeatCopy()
{
    // One copy rule: the control whose exit triggers it, the source and target columns, and the
    // pair of columns that must be equal first. Null means no condition.
    struct Copy
    {
        const char *control;
        const char *from;
        const char *to;
        const char *sameI;
        const char *sameII;
    };
    // Only region, municipality and place carry a condition: each follows only when the level
    // above matches in both sections.
    static const Copy copies[] = {
        {"cbIOblast", "I_OBLAST_CODE", "II_OBLAST_CODE", nullptr, nullptr},
        {"lcb_I_OBSHTINA",
         "I_OBSHTINA_CODE",
         "II_OBSHTINA_CODE",
         "I_OBLAST_CODE",
         "II_OBLAST_CODE"},
        {"cbIGrad", "I_GRAD_CODE", "II_GRAD_CODE", "I_OBSHTINA_CODE", "II_OBSHTINA_CODE"},
        {"edtISedalishtePK", "I_POSHTENSKI_KOD", "II_POSHTENSKI_KOD", nullptr, nullptr},
        {"edtIJK", "I_JILISHTEN_KOMPLEKS", "II_JILISHTEN_KOMPLEKS", nullptr, nullptr},
        {"edtIStreet", "I_ULICA", "II_ULICA", nullptr, nullptr},
        {"edtIBlok", "I_BLOK_NO", "II_BLOK_NO", nullptr, nullptr},
        {"edtIVhod", "I_BLOK_VHOD", "II_BLOK_VHOD", nullptr, nullptr},
        {"edtIEtaj", "I_BLOK_ETAJ", "II_BLOK_ETAJ", nullptr, nullptr},
        {"edtIApartament", "I_BLOK_APARTAMENT", "II_BLOK_APARTAMENT", nullptr, nullptr},
        {"edtITelefon", "I_TELEFON", "II_TELEFON", nullptr, nullptr},
        {"edtIEMail", "I_EMAIL", "II_EMAIL", nullptr, nullptr},
    };
    for (const Copy &c : copies) {
        // The rule is captured by value. Its pointers lead to string literals, which outlive the
        // lambda.
        m_editor.onControlExit(QLatin1String(c.control), [this, c] {
            copyToSectionII(QLatin1String(c.from),
                            QLatin1String(c.to),
                            c.sameI ? QLatin1String(c.sameI) : QString(),
                            c.sameII ? QLatin1String(c.sameII) : QString());
        });
    }
}

} // namespace kesp::declaration
