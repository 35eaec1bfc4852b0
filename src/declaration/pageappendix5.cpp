#include "pageappendix5.h"

#include "appendixitems.h"
#include "bindings.h"
#include "captionedcheck.h"
#include "fmdeklaraciaedit.h"
#include "pagebuilder.h"
#include "pagehelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kesp::declaration {

namespace {

constexpr char kAppendix[] = "P5_PRIL_E_POPULNENO";
constexpr char kTeam[] = "P5_EKIP_AVAR_SIT";
const QString kTeamCount = QStringLiteral("pnlPr5T4Broi");
constexpr int kItems = 5;

// The captions of the item-4 boxes, in the order of the measure table.
const char *const kMeasureCaptions[] = {
    "осигурен безопасен достъп до работните места и възможност за евакуация на работещите в "
    "случай на опасност (допълнителен независим изход)",
    "маркиране, поддържане и контролиране на пътните маршрути и маршрутите за достъп",
    "постоянно наблюдение движението на пластовете",
    "укрепване на подземните минни изработки",
    "подходяща вентилация за подземните участъци",
    "контрол при транспортиране, съхраняване, раздаване и използване на взривни вещества и "
    "материали",
    "утвърдени оперативни планове, предвиждащи дейности и мерки за защита на работещите в "
    "особено опасни зони",
    "мерки за пожарна безопасност и предотвратяване на появата на взривоопасна среда",
    "авариен план за действие при извънредна ситуация (промишлени аварии, природни бедствия), "
    "съобразен със спецификата на мината",
    "създаден екип за действие при аварийни ситуации",
    "обучение на работещите за действие при извънредна (аварийна) ситуация и използване на "
    "оборудването",
    "осигурени подходящи самоспасители за всички работещи под земята ",
    "наблюдение и проверка на всяко работно място, рудничната атмосфера, крепежа, "
    "минногеоложките условия и работното оборудване",
    "система за установяване в реално време името и местонахождението на всички лица, "
    "намиращи се под земята ",
    "осигурени индивидуални акумулаторни лампи за всички работещи под земята",
};

// Notes under a box, by its column.
const char *noteAfter(const char *column)
{
    if (qstrcmp(column, "P5_MARKIRANE") == 0)
        return "(Отнася се за  работни места, където се използват транспортни средства или "
               "машини)";
    if (qstrcmp(column, "P5_UKREPVANE") == 0)
        return "(Заб. освен случаите, когато се ползват методи за контролируемо обрушване)";
    return nullptr;
}

} // namespace

PageAppendix5::PageAppendix5(TfmDeklaraciaEdit &editor)
    : m_editor(editor)
{
    build();
    for (QCheckBox *box : m_editor.pageContent(Page)->findChildren<QCheckBox *>())
        if (box->text().size() > 90)
            wrapCaption(box);
    pages::onAppendixSwitch(m_editor, QStringLiteral("chkPrilojenie5"), kAppendix, [this](bool on) {
        EnableAppendix5(on);
    });
    // Unticking the emergency team empties its count.
    if (auto *team = m_editor.binding<CheckBinding>(QStringLiteral("chk") + QLatin1String(kTeam)))
        team->onClick([this](bool checked) {
            m_editor.EnableGroup(m_editor.control(kTeamCount), checked, m_editor.qryDataEdit2());
        });
    m_editor.onRowsLoaded(m_editor.qryDataEdit2(), [this] {
        EnableAppendix5(pages::tickedIn(m_editor.qryDataEdit2(), kAppendix));
    });
}

void PageAppendix5::build()
{
    PageBuilder b(m_editor, Page);
    b.setCaptionWidth(0);
    const QList<RadioBinding::Choice> yesNo{{1, QStringLiteral("Да")}, {2, QStringLiteral("Не")}};

    b.beginRow();
    b.check(QStringLiteral("chkPrilojenie5"),
            QLatin1String(kAppendix),
            QStringLiteral("Приложение №5"));
    b.add(m_editor.makeInfoButton(44, b.container()));
    b.stretch();
    b.endRow();
    b.note(QStringLiteral("Приложението се попълва от минни предприятия"));

    const QString answerCaptions[] = {
        QStringLiteral("1. Оценен е рискът на работните места в минното предприятие"),
        QStringLiteral("2. Работната среда в минното предприятие е категоризирана като "
                       "взривоопасна"),
    };
    int i = 0;
    for (const storage::AppendixAnswer &a : storage::appendix5Answers()) {
        b.beginItem(QLatin1String(a.group), answerCaptions[i++]);
        b.radio(QLatin1String(a.control), QLatin1String(a.column), QString(), yesNo);
        b.end();
    }

    b.beginItem(QStringLiteral("pnlPr5T3"),
                QStringLiteral("3. Брой работещи, на които са осигурени ЛПС"));
    b.count(QStringLiteral("edtP5_BROJ_RAB_LPS"), QStringLiteral("P5_BROJ_RAB_LPS"), QString());
    b.end();

    b.beginItem(QStringLiteral("pnlPr5T4"),
                QStringLiteral("4. Предприети организационни и технически мерки за "
                               "предотвратяване и ограничаване на рисковете:"));
    i = 0;
    for (const char *column : storage::appendix5Measures()) {
        b.check(QStringLiteral("chk") + QLatin1String(column),
                QLatin1String(column),
                QString::fromUtf8(kMeasureCaptions[i++]));
        if (const char *note = noteAfter(column))
            b.note(QString::fromUtf8(note));
        if (qstrcmp(column, kTeam) == 0) {
            b.beginPanel(kTeamCount);
            b.beginRow();
            b.integer(QStringLiteral("edtP5_EKIP_AVAR_SIT_BROI"),
                      QStringLiteral("P5_EKIP_AVAR_SIT_BROI"),
                      QString(),
                      70)
                ->setAlignment(Qt::AlignRight);
            b.note(QStringLiteral("брой работещи"));
            b.stretch();
            b.endRow();
            b.end();
        }
    }
    b.end();

    b.beginItem(QStringLiteral("pnlPr5T5"),
                QStringLiteral("5. Брой работещи, за които е осигурено здравно наблюдение през "
                               "годината"));
    b.integer(
         QStringLiteral("edtP5_ZDRAVNO_NABL"), QStringLiteral("P5_ZDRAVNO_NABL"), QString(), 70)
        ->setAlignment(Qt::AlignRight);
    b.end();
}

void PageAppendix5::EnableAppendix5(bool on)
{
    for (int item = 1; item <= kItems; ++item)
        m_editor.EnableGroup(
            m_editor.control(QStringLiteral("pnlPr5T%1").arg(item)), on, m_editor.qryDataEdit2());
    if (on)
        m_editor.EnableGroup(m_editor.control(kTeamCount),
                             pages::tickedIn(m_editor.qryDataEdit2(), kTeam),
                             m_editor.qryDataEdit2());
}

} // namespace kesp::declaration
