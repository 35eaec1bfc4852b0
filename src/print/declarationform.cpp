/*
 * Builds the printed declaration as data: two hand-laid pages of lines and pieces, followed by the
 * five appendix pages, with the rules that tie each named column to the source and table it is
 * read from. The page builders push blocks into FormPage::blocks in print order. Pieces name
 * columns: plain blocks resolve them through sourceOf, while repeated and table blocks read their
 * own source. tableOf turns a source into a catalogue table, which unknownColumns uses to check
 * every column a form names against ColumnCatalogue. declarationForm assembles all this once and
 * hands out the same Form afterwards.
 */
#include "declarationform.h"

#include "appendixform.h"
#include "columncatalogue.h"
#include "formblocks.h"
#include "sectionivform.h"

namespace kesp::print {

namespace {

using storage::ColumnCatalogue;
using namespace blocks;

// Spliced into the title line of page 1, after "по чл. 15 от ".
const QString kLaw = QStringLiteral("Закона за здравословни и безопасни условия на труд");

// Hand-aligned form tables.
// clang-format off

// "Тел/Факс" · value · "Е–mail" · value
Line phoneMail(const char *phone, const char *mail)
{
    return {T(s("Тел/Факс")), V(s(phone)).grow(2), T(s("Е–mail")), V(s(mail)).grow(3)};
}

// Name and position on one line with their captions under them.
Line nameAndPosition(const char *name, const char *position)
{
    // nameAndPosition and nameAndPositionCaptions use the same grow weights, 3 and 2, so each
    // caption sits under its value. Page 1 item 4 and page 2 item 6 use them in that order.
    return {V(s(name)).grow(3), V(s(position)).grow(2)};
}
Line nameAndPositionCaptions()
{
    return {caption("/име, презиме, фамилия/").grow(3), caption("/длъжност/").grow(2)};
}

// Item 10: the groups of hired persons, each with its total, men and women.
struct CountGroup
{
    // The printed text of the group.
    const char *caption;
    // The column stem. The loop in page2 appends O, M and J for the total, men and women.
    const char *prefix;
    // Marks an "in that number" subgroup, which is indented 6 instead of 0.
    bool sub;
};
// The order is the print order. The first and last entries are the top-level items 10.1 and 10.2,
// and the seven between them are subgroups of 10.1.
const CountGroup kHired[] = {
    {"10.1. Работници и служители наети по трудово/служебно правоотношение", "II_NAETI_", false},
    {"в т. ч. по срочно правоотношение", "II_NAETI_SROCHNO_", true},
    {"в т. ч. лица с трайно намалена работоспособност", "II_NAETI_TNR_", true},
    {"в т.ч. лица над 55 г.", "II_NAETI_NAD55_", true},
    {"в т.ч. лица на възраст под 25 г.", "II_NAETI_POD25_", true},
    {"в т. ч. граждани на държави-членки на ЕС", "II_NAETI_ES_", true},
    {"в т. ч. граждани на държави – страни по споразумението за Европейското икономическо пространство или на Конфедерация Швейцария", "II_NAETI_EIP_", true},
    {"в.т.ч. други държави", "II_NAETI_DR_DARJ_", true},
    {"10.2. Работници/служители на друго физическо или юридическо лице", "II_NAETI_DR_LICE_", false},
};

// Items of section III answered by one box: number, text, column.
struct BoxItem
{
    const char *number;
    const char *text;
    const char *column;
};

// Sub-items ticked one by one: text, column.
struct Option
{
    const char *text;
    const char *column;
};

// Indented by 9, so the ticked sub-items sit under their item's text, with the box after the text.
Line option(const Option &o)
{
    return Line{W(s(o.text)), B(s(o.column))}.in(9);
}

// The number, the wrapping text and a box reading the column, all on one line.
Line boxItem(const BoxItem &i)
{
    return {item(i.number), W(s(i.text)), B(s(i.column))};
}

// Shared by the count fields and the "брой" and "бр. общо" captions above them, so they line up in
// one column.
constexpr qreal kCount = 20; // the width of a count's field

FormPage page1()
{
    FormPage p;
    p.name = QStringLiteral("Page1");
    auto &b = p.blocks;
    b.push_back(block({
        {Gap(), T(s("Приложение № 1\nкъм чл.4, ал. 1")).pt(10)},
        Line{W(s("Д Е К Л А Р А Ц  И Я")).pt(16).strong().centre()}.above(2),
        {Gap(), T(s("по чл. 15 от ") + kLaw + s(" за")), V(s("GODINA")).w(16).centre(), T(s("год.")), Gap()},
    }, 0));

    // The 72-wide captions and the Gap(72) on the last two lines keep every entry of this box in
    // one column to their right.
    Block inspectorate = block({
        {W(s("Попълва се от дирекцията „Инспекция по труда”")).pt(10).slant().strong()},
        {T(s("Дирекция „Инспекция по труда”")).w(72), Var(s("DIT"))},
        {T(s("Входящ № и дата на декларацията")).w(72), Var(s("DekVhodNO"))},
        {T(s("приложение/я №")).w(72), Var(s("PrilNO"))},
        {T(s("Длъжностно лице,\nприело декларацията")).w(72)},
        {Gap(72), Var(s("DlujnostnoLice")).grow(2), T(s("/")).grow(1)},
        {Gap(72), caption("/име и фамилия/").grow(2), caption("/подпис/").grow(1)},
    }, 3);
    // Set after building, because block() hands back a Block value that is then pushed as it
    // stands.
    inspectorate.framed = true;
    b.push_back(inspectorate);

    b.push_back(block({
        heading("РАЗДЕЛ І. ДАННИ ЗА РАБОТОДАТЕЛЯ"),
        {bold("1. Наименование/име на юридическото и физическото лице, което:")},
        {B(s("I_SAMOSTO_NAEMAT_RAB")), T(s("Самостоятелно наема работещи"))},
        {V(s("I_NAIMENOVANIE_UL"))},
        {caption("Пълно наименование на ЮЛ")},
        {T(s("Ползва или е ползвало работещи,\nпредоставени от предприятие, което\nосигурява временна заетост")), B(s("I_ZAEMANI_RABOTNICI")), Gap()},
        {V(s("I_IMENA_FL"))},
        {caption("Име, презиме и фамилия на ФЛ")},
    }, 4));
    b.push_back(block({
        {bold("2. Седалище и адрес на управление:"), Gap(), T(s("ЕИК")), D(s("I_EIK"), 13)},
        {T(s("гр. (с)")), V(s("_I_GRAD_IME")), T(s("общ.")), V(s("_I_OBSHTINA")), T(s("обл.")), V(s("_I_OBLAST_IME"))},
        {T(s("ж.к.")), V(s("I_JILISHTEN_KOMPLEKS")), T(s("ул.")), V(s("I_ULICA")).grow(2), T(s("№")), V(s("I_ULICA_NOMER")).w(18)},
        {T(s("бл.")), V(s("I_BLOK_NO")), T(s("вх.")), V(s("I_BLOK_VHOD")), T(s("ет.")), V(s("I_BLOK_ETAJ")), T(s("ап.")), V(s("I_BLOK_APARTAMENT"))},
        {T(s("Пощенски код")), D(s("I_POSHTENSKI_KOD"), 4), T(s("Тел/Факс")), V(s("I_TELEFON")), T(s("Е–mail")), V(s("I_EMAIL")).grow(2)},
    }));
    b.push_back(block({
        {bold("3. Управляващ и представляващ дружеството, организацията, търговеца")},
        {note("(При повече от един управляващ или представляващ се добавят допълнителни редове)")},
    }));
    // One group of these four lines is printed per row of UprPredst. Its columns are checked
    // against I_UPRAVLIAVASHTI, because repeated blocks read their own source. Both boxes read
    // TIP_DLAJNOST, and 3 is listed for each of them.
    b.push_back(repeated(sources::UprPredst, {
        Line{No(s("3."), s(".")).w(10), V(s("IMENA")).grow(3), V(s("DLAJNOST")).grow(2)}.above(1),
        {Gap(10), caption("/име, презиме, фамилия/").grow(3), caption("/длъжност/").grow(2)},
        {Gap(10), B(s("TIP_DLAJNOST"), {1, 3}), T(s("Управляващ")), Gap()},
        {Gap(10), T(s("Тел/Факс")), V(s("TELEFON")).grow(2), T(s("Е–mail")), V(s("EMAIL")).grow(3), B(s("TIP_DLAJNOST"), {2, 3}), T(s("Представляващ"))},
    }));
    b.push_back(block({
        {bold("4. Лице за контакти:")},
        nameAndPosition("I_LK_IMENA", "I_LK_DLAJNOST"),
        nameAndPositionCaptions(),
        phoneMail("I_LK_TEL_FAKS", "I_LK_EMAIL"),
    }, 3));
    signature(b);
    return p;
}

FormPage page2()
{
    FormPage p;
    p.name = QStringLiteral("Page2");
    auto &b = p.blocks;
    b.push_back(block({
        heading("РАЗДЕЛ ІІ. ДАННИ ЗА ПРЕДПРИЯТИЕТО"),
        {bold("5. Наименование на предприятието:"), V(s("II_NAIMENOVANIE"))},
        {T(s("Адрес:")), T(s("гр. (с)")), V(s("_II_GRAD_IME")), T(s("общ.")), V(s("_II_OBSHTINA")), T(s("обл.")), V(s("_II_OBLAST_IME"))},
        {T(s("ж.к.")), V(s("II_JILISHTEN_KOMPLEKS")), T(s("ул., №")), V(s("II_ULICA")).grow(2)},
        {T(s("бл.")), V(s("II_BLOK_NO")), T(s("вх.")), V(s("II_BLOK_VHOD")), T(s("ет.")), V(s("II_BLOK_ETAJ")), T(s("ап.")), V(s("II_BLOK_APARTAMENT"))},
        {T(s("Пощенски код")), D(s("II_POSHTENSKI_KOD"), 4), T(s("Тел/Факс")), V(s("II_TELEFON")), T(s("Е–mail")), V(s("II_EMAIL")).grow(2)},
    }, 0));
    b.push_back(block({
        {bold("6. Ръководител на предприятието")},
        nameAndPosition("II_RAKOVODITEL_IMENA", "II_RAKOVODITEL_DLAJNOST"),
        nameAndPositionCaptions(),
        phoneMail("II_RAKOVODITEL_TELEFON", "II_RAKOVODITEL_EMAIL"),
    }));
    b.push_back(block({
        {bold("7. Основна и спомагателна дейност, съгласно Класификатора на икономическите\nдейности (КИД 2008)")},
        {note("(При необходимост се добавят допълнителни редове)")},
    }));
    // One line per row of KID, with the code printed in five digit cells.
    b.push_back(repeated(sources::KID, {
        {No(s("7."), s(".")).w(10), V(s("KID_TEKST")), T(s("КИД:")), D(s("KID_KOD"), 5)},
    }));

    // Item 8 and its ruled table of subdivisions.
    b.push_back(block({
        {W(s("8. Поделения на предприятието, извън адреса по т. 5")).strong(),
         B(s("II_IS_PODRAZDELENIA"), {1}), T(s("Да")), B(s("II_IS_PODRAZDELENIA"), {2}), T(s("Не"))},
        {note("(Попълва се при  отговор „Да”. При необходимост се добавят допълнителни редове)")},
    }));
    // Built by hand because it is a ruled table: its columns, not its lines, name the fields, and
    // they are read from Podrazdelenia, that is II_PODRAZDELENIEA. The first column names no
    // field, so unknownColumns skips it.
    Block subdivisions;
    subdivisions.kind = BlockKind::Table;
    subdivisions.source = sources::Podrazdelenia;
    subdivisions.boldHeadings = false;
    subdivisions.spaceAbove = 1;
    subdivisions.columns = {
        {QString(), QString(), 11, 10, Qt::AlignLeft, s("8.")},
        // The four texts hold up to 255 characters each: equal widths keep a row short.
        {s("Наименование на\nподелението"), s("NAIMENOVANIE"), 39},
        {s("Брой\nнаети\nлица"), s("BROI_NAETI_LICA"), 17, 10, Qt::AlignHCenter},
        {s("Адрес\n(гр. (с), обл. ул. №)"), s("ADRES"), 40},
        {s("Дейност по\nКИД 2008"), s("DEINOST_KID"), 39},
        {s("Ръководител\n( име, фамилия,\nтел., Е–mail)"), s("RAKOVODITEL"), 39},
    };
    b.push_back(subdivisions);
    b.push_back(block({
        {bold("9. Големина на предприятието според средносписъчния брой на персонала")},
        Line{B(s("II_PERSONAL_BROI"), {1}), T(s("1-9")), Gap(), B(s("II_PERSONAL_BROI"), {2}), T(s("10-49")), Gap(),
             B(s("II_PERSONAL_BROI"), {3}), T(s("50-249")), Gap(), B(s("II_PERSONAL_BROI"), {4}), T(s("250 и над 250")), Gap()}.in(9),
    }));

    // Item 10: a count table, total, men and women, its titles repeated on a sheet it
    // goes on to.
    std::vector<Line> hired = {
        {W(s("10. Наети лица към датата на подаване на декларацията")).strong(), V(s("II_NAETI_LICA")).w(kCount).centre(), T(s("бр.")).w(8)},
        {Gap(), T(s("бр. общо")).w(kCount).pt(10).centre(), T(s("мъже")).w(kCount).pt(10).centre(), T(s("жени")).w(kCount).pt(10).centre()},
    };
    // For "II_NAETI_TNR_" this yields II_NAETI_TNR_O, II_NAETI_TNR_M and II_NAETI_TNR_J, indented
    // 6. The two top-level groups start at 0.
    for (const CountGroup &g : kHired) {
        const QString prefix = s(g.prefix);
        hired.push_back(Line{W(s(g.caption)), V(prefix + s("O")).w(kCount).centre(),
                             V(prefix + s("M")).w(kCount).centre(), V(prefix + s("J")).w(kCount).centre()}
                            .in(g.sub ? 6 : 0).above(0.5));
    }
    b.push_back(block(std::move(hired)));
    // Index 1 is the line of captions "бр. общо", "мъже" and "жени", built second in hired before
    // the groups are appended.
    b.back().titleLine = 1;

    // Items 11 and 12: counts.
    const auto count = [](const char *text, const char *column, qreal indent = 0) {
        return Line{W(s(text)), V(s(column)).w(kCount).centre()}.in(indent);
    };
    b.push_back(block({
        {item("11."), bold("Работни места за трудоустрояване:")},
        {Gap(9), note("(Попълва се само ако общата численост на персонала е над 50 души)"), T(s("брой")).w(kCount).pt(10).centre()},
        count("11.1. Общ брой на определени места за трудоустрояване", "II_MESTA_ZA_TRUDUOST", 9),
        count("от тях заети от трудоустроени лица", "II_ZAETI_TRUDOUST", 15),
        count("в т.ч. заети от трудоустроени с трайни увреждания", "II_MESTA_S_TU", 15),
    }));
    b.push_back(block({count("11.2. Работни места, заети от трудоустроени бременни или кърмачки през годината", "II_TRUDOUST_BREMENNI", 9)}, 0.5));
    b.push_back(block({
        {item("12."), W(s("Работници и служители, ползващи правото на:")).strong(), T(s("брой")).w(kCount).pt(10).centre()},
        count("- намален работен ден по чл.137, ал.1, т.1 от КТ", "II_NORMALEN_RAB_DEN", 9),
        count("- допълнителен отпуск по чл.156, ал.1, т.1 от КТ", "II_DOP_OTPUSK", 9),
        count("- безплатна храна по чл. 285, ал. 2 от КТ", "II_BEZPLATNA_HRANA", 9),
    }));

    // Section III.
    b.push_back(block({
        heading("РАЗДЕЛ ІІI. ОРГАНИЗАЦИЯ И УПРАВЛЕНИЕ НА БЗР"),
        {note("(при отговор „да”, маркирайте квадратчето срещу съответния ред)")},
        boxItem({"13.", "Определено длъжностно лице или специализирана служба за организиране изпълнението на дейностите, свързани със защитата и профилактиката на професионалните рискове", "III_13"}),
    }, 3));
    b.push_back(block({
        {item("14."), T(s("Учреден:"))},
        option({"- комитет по условия на труд", "III_14_1"}),
        option({"- група по условия на труд", "III_14_2"}),
        option({"- комитет и група/и по условия на труд", "III_14_3"}),
    }));
    b.push_back(block({
        {item("15."), W(s("Осигурено обслужване от регистрирана служба по трудова медицина, регистрирана в Министерството на здравеопазването"))},
        {Gap(), B(s("III_15"))},
    }));
    b.push_back(block({boxItem({"16.", "Документирана оценка на рисковете за безопасността и здравето на работещите", "III_16"})}));
    b.push_back(block({
        {item("17."), W(s("Утвърдени мерки за отстраняването, намаляването или контролирането на риска:"))},
        option({"-  международно призната система за управление на БЗР", "III_17_1"}),
        option({"-  програма за управление на професионалните рискове", "III_17_2"}),
        option({"-  други мерки", "III_17_3"}),
    }));
    b.push_back(block({boxItem({"18.", "Организация за действия по ликвидиране на опасността при аварии в предприятието, оказване на първа помощ, противопожарна охрана и условия за евакуация на работещите", "III_18"})}));
    b.push_back(block({boxItem({"19.", "Провеждане на обучение и инструктаж по безопасност и здраве при работа", "III_19"})}));
    b.push_back(block({boxItem({"20.", "Провеждане на задължителни предварителни и периодични медицински прегледи", "III_20"})}));

    // Section IV follows section III on this same page, before the signature.
    appendSectionIV(b);
    signature(b);
    return p;
}

// clang-format on

QString sourceOf(const QString &column)
{
    // Names starting with "_" go to IAGID1 without a catalogue look-up. Other names go to IAGID1
    // when DEKLARACIA has them and otherwise fall to IAGID2. A name found in neither table
    // therefore lands on IAGID2, and unknownColumns reports it against DEKLARACIA2.
    if (column.startsWith(QLatin1Char('_')))
        return sources::IAGID1; // the place names looked up for DEKLARACIA
    if (ColumnCatalogue::find(QStringLiteral("DEKLARACIA"), column))
        return sources::IAGID1;
    return sources::IAGID2;
}

// The table each source reads.
QString tableOf(const QString &source)
{
    // Built once, on the first call. UprPredst and Podavashti share I_UPRAVLIAVASHTI. A source
    // missing here yields an empty table name from QHash::value.
    static const QHash<QString, QString> tables = {
        {sources::IAGID1, QStringLiteral("DEKLARACIA")},
        {sources::IAGID2, QStringLiteral("DEKLARACIA2")},
        {sources::UprPredst, QStringLiteral("I_UPRAVLIAVASHTI")},
        {sources::Podavashti, QStringLiteral("I_UPRAVLIAVASHTI")},
        {sources::KID, QStringLiteral("II_KID")},
        {sources::Podrazdelenia, QStringLiteral("II_PODRAZDELENIEA")},
        {sources::Pochivki, QStringLiteral("IV_POCHIVKI")},
        {sources::P2_4_CAS, QStringLiteral("P2_4_CAS")},
        {sources::P2_11_CAS, QStringLiteral("P2_11_CAS")},
    };
    return tables.value(source);
}

} // namespace

// Each entry reads as the page name, a dot and the column, for example Page2.NAIMENOVANIE if
// II_PODRAZDELENIEA lacked that column. Entries follow the form's page and block order and are not
// deduplicated, so a column named twice on a page is listed twice.
QStringList unknownColumns(const Form &form)
{
    QStringList unknown;
    for (const FormPage &page : form.pages)
        for (const Block &block : page.blocks) {
            // Table columns are always checked against the block's own source.
            for (const TableColumn &c : block.columns)
                if (!c.column.isEmpty() && !ColumnCatalogue::find(tableOf(block.source), c.column))
                    unknown.append(page.name + QLatin1Char('.') + c.column);
            for (const Line &line : block.lines)
                for (const Piece &p : line.pieces) {
                    // Only value, box and digit pieces are checked here; pieces of any other kind
                    // are passed over.
                    if (p.kind != PieceKind::Value && p.kind != PieceKind::Box &&
                        p.kind != PieceKind::Digits)
                        continue;
                    // The looked-up place names are not held in any table.
                    if (p.text.startsWith(QLatin1Char('_')))
                        continue;
                    // Lines of repeated blocks read the block's own source; all other lines ask
                    // the form, which for this form means sourceOf.
                    const QString source =
                        block.kind == BlockKind::Repeated ? block.source : form.sourceOf(p.text);
                    if (!ColumnCatalogue::find(tableOf(source), p.text))
                        unknown.append(page.name + QLatin1Char('.') + p.text);
                }
        }
    return unknown;
}

const Form &declarationForm()
{
    // A function-local static: it is built on the first call, once even under concurrent first
    // calls, and the same object is returned on every later call.
    static const Form form = [] {
        Form f;
        f.pages = {page1(), page2()};
        // Appended after Page1 and Page2, so the pages run Page1, Page2, Pril1 to Pril5.
        for (int n = 1; n <= 5; ++n)
            f.pages.push_back(appendixPage(n));
        f.sourceOf = sourceOf;
        // The number of empty rows each list prints on the blank form. Podavashti has no entry
        // here.
        f.blankRows = {{sources::UprPredst, 2},
                       {sources::KID, 8},
                       {sources::Podrazdelenia, 5},
                       {sources::Pochivki, 3},
                       {sources::P2_4_CAS, 5},
                       {sources::P2_11_CAS, 5}};
        return f;
    }();
    return form;
}

} // namespace kesp::print
