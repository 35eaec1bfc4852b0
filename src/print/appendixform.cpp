/*
 * Describes the printed layout of the declaration's five appendices as FormPage values. Each pril
 * function pushes blocks of lines onto its page; the lines are built with the small helpers here
 * and bind marks and values to the declaration's columns by name. The column names for appendix
 * 1's items 2 to 6 come from storage::appendix1Counts; all other columns are written out in place.
 * Appendix 2's lists of agents are table blocks fed from named sources. appendixPage picks a page
 * by number, names it, sets its print condition and appends the signature blocks last.
 */
#include "appendixform.h"

#include "appendixitems.h"
#include "declarationform.h"
#include "formblocks.h"

namespace kesp::print {

namespace {

using namespace blocks;

// Hand-aligned form tables.
// clang-format off

constexpr qreal kCount = 20;  // a count's field
constexpr qreal kAnswer = 7;  // "Да" or "Не" after its box
constexpr qreal kOption = 9;  // the indent of an item's options
constexpr qreal kMemo = 15;   // the indent of an option's explanation

// The heading of appendix n, printed at 14 pt, bold and centred. For example, title(3) prints
// "ПРИЛОЖЕНИЕ № 3".
Block title(int n)
{
    return block({{W(s("ПРИЛОЖЕНИЕ № %1").arg(n)).pt(14).strong().centre()}}, 0);
}

// A part of appendix 2: its title in bold, centred.
Line part(const char *text)
{
    // The heading is lifted by 2 from the line above. Callers put it in the same block as the
    // part's first question.
    return Line{W(s(text)).strong().centre()}.above(2);
}

// "N." · question · box(column = 1) · "Да" · box(column = 2) · "Не"
Line yesNo(const char *number, const char *text, const char *column)
{
    // The same column is passed to both marks, with {1} at the Да position and {2} at the Не
    // position, so one stored value serves the whole answer.
    return {item(number), W(s(text)), B(s(column), {1}), T(s("Да")).w(kAnswer),
            B(s(column), {2}), T(s("Не")).w(kAnswer)};
}

// question · count · unit, under the item's text
Line count(const char *text, const char *column, const char *unit = "бр.")
{
    // The count's value is centred in a field kCount wide. The unit defaults to "бр." and the line
    // is indented by kOption under its item.
    return Line{W(s(text)), V(s(column)).w(kCount).centre(), T(s(unit))}.in(kOption);
}

// count · unit alone, at the right
Line countOnly(const char *column, const char *unit = "бр.")
{
    // The leading Gap() stands in the place of the item's text, which pushes the count and its
    // unit to the right of the line.
    return {Gap(), V(s(column)).w(kCount).centre(), T(s(unit))};
}

// box · option, under its item
Line option(const char *column, const char *text)
{
    // Indented by kOption under its item. The "filled by" options in appendix 1 override this with
    // in(0) so they sit flush left.
    return Line{B(s(column)), W(s(text))}.in(kOption);
}

// The free text explaining an option.
Line memo(const char *column)
{
    // Indented by kMemo (15), deeper than an option's kOption (9), so the explanation sits under
    // the option's text.
    return Line{V(s(column))}.in(kMemo);
}

// The columns of appendix 1's "Да"/"Не" box of an item with its count.
const storage::TickWithCount &tickOf(int item, bool yes)
{
    // Walks appendix1Counts in order and counts only the rows for the given item, since seen++
    // runs only after the item matches. The first such row is the Да one and the second the Не
    // one. For example, tickOf(4, false) returns the second row whose item is 4.
    int seen = 0;
    for (const storage::TickWithCount &t : storage::appendix1Counts())
        if (t.item == item && seen++ == (yes ? 0 : 1))
            return t;
    return storage::appendix1Counts().front(); // not reached: the table has them all
}

// Appendix 1: who fills it in, the number of sites, and items 2 to 9. Items 2 to 6 take their
// column names from tickOf rather than writing them out.
FormPage pril1()
{
    FormPage p;
    std::vector<Block> &b = p.blocks;
    b.push_back(title(1));
    b.push_back(block({
        {W(s("Приложението се попълват от:")).slant()},
        option("P1_POPULVASHT_E_STROITEL",
               "Строители, съгласно чл. 163, ал. 1 на Закона за устройство на територията, извършвали през годината строителни и/или монтажни дейности по смисъла на чл.2, ал.1 от Наредба № 2 от 22.03.2004 г. за минималните изисквания за здравословни и безопасни условия на труд при извършване на строителни и монтажни работи").in(0),
        option("P1_POPULVASHT_E_PROEKTANT",
               "Проектанти по смисъла на чл. 162 ал. 1 на Закона за устройство на територията  и чл.8, ал.1 и 2 от  Закон за камарите на архитектите и инженерите в инвестиционното проектиране").in(0),
    }, 3));
    b.push_back(block({
        {item("1."), W(s("Брой на строежите, на които през годината са извършвани строителни и монтажни работи / за които са изготвяни инвестиционни проекти"))},
        countOnly("P1_BROI_STROEJI"),
    }, 3));
    // Item 2: two independent boxes, each with its number of sites under it.
    const storage::TickWithCount &alone = tickOf(2, true), &joint = tickOf(2, false);
    b.push_back(block({
        {item("2."), W(s("Строителни и монтажни работи се извършват:")),
         B(s(alone.tick)), T(s("самостоятелно от строителя")).w(40),
         B(s(joint.tick)), T(s("съвместно с други строители или с подизпълнители")).w(50)},
        {Gap(), V(s(alone.count)).w(15).centre(), T(s("брой обекти")).w(28.8),
         V(s(joint.count)).w(15).centre(), T(s("брой обекти")).w(38.8)},
    }));
    // Items 3 to 6: a "Да" box and a "Не" box, each with its number of sites.
    struct Question
    {
        int item;
        const char *number;
        const char *text;
    };
    // The int must match the item numbers in appendix1Counts; the string is only what is printed.
    const Question questions[] = {
        {3, "3.", "Определен е от Възложителя или упълномощеното от него лице координатор по безопасност и здраве за етапа на инвестиционното проектиране (попълва се от проектанти)"},
        {4, "4.", "Определен е от Възложителя или упълномощеното от него лице координатор по безопасност и здраве на етапа на изпълнението на строежа за обектите, на които строителят работи с подизпълнител и/или с втори строител"},
        {5, "5.", "Изготвен и е представен от Възложителя план по безопасност и здраве"},
        {6, "6.", "Изготвена е от Възложителя и е поставена информационна табела за строежа"},
    };
    // Each question becomes one block of four lines: the Да box, its count, the Не box, its count.
    for (const Question &q : questions) {
        const storage::TickWithCount &yes = tickOf(q.item, true), &no = tickOf(q.item, false);
        b.push_back(block({
            {item(q.number), W(s(q.text)), B(s(yes.tick)), T(s("Да")).w(32)},
            {Gap(), V(s(yes.count)).w(15).centre(), T(s("брой обекти")).w(22.8)},
            {Gap(), B(s(no.tick)), T(s("Не")).w(32)},
            {Gap(), V(s(no.count)).w(15).centre(), T(s("брой обекти")).w(22.8)},
        }));
    }
    b.push_back(block({yesNo("7.", "Осигурена е информация на работещите, извършващи строителни и монтажни работи", "P1_INFO_RAB")}));
    b.push_back(block({yesNo("8.", "Осигурено е обучение на работещите, извършващи строителни и монтажни работи", "P1_OBUCHENIE_RAB")}));
    b.push_back(block({
        {item("9."), W(s("Брой на работещите, извършващи СМР, на които е осигурена информация и обучение"))},
        countOnly("P1_RAB_SMP_BROI"),
    }));
    return p;
}

// A list of chemical agents: a ruled table of CAS number, agent and exposed workers.
void agents(std::vector<Block> &b, const QString &source)
{
    // A ruled table whose rows come from the given source, with three columns: the CAS number, the
    // agent and the exposed workers. The widths are 30 + 115 + 40 = 185, and only the count column
    // is centred. Headings are not bold, and there is a space of 1 above the table.
    Block table;
    table.kind = BlockKind::Table;
    table.source = source;
    table.boldHeadings = false;
    table.spaceAbove = 1;
    table.columns = {
        {s("CAS №"), s("CAS_NOMER"), 30},
        {s("Химичен агент"), s("CAS_HIM_AGENT"), 115},
        {s("Брой експонирани работещи"), s("BROI"), 40, 10, Qt::AlignHCenter},
    };
    b.push_back(table);
}

// One measure: the column of its box, its printed text, and the column holding its explanation.
struct Measure
{
    const char *tick;
    const char *text;
    const char *memo;
};
// Measures taken, each box with its explanation under it, then "или" and the box for none.
void measures(std::vector<Block> &b, const char *number, const char *text,
              std::initializer_list<Measure> list, const char *none)
{
    // The question and its instruction form one block. Each measure then becomes its own block
    // with a 0.5 spacing argument, and a final block gives "или" and the box for no measures
    // taken.
    b.push_back(block({
        {item(number), W(s(text))},
        Line{note("(Пояснете в свободното поле под съответната мярка)")}.in(kOption),
    }));
    for (const Measure &m : list)
        b.push_back(block({option(m.tick, m.text), memo(m.memo)}, 0.5));
    b.push_back(block({
        Line{T(s("или"))}.in(kOption),
        option(none, "Към момента на деклариране не са предприети мерки"),
    }, 0.5));
}

// Appendix 2 in three parts: chemical agents, carcinogens and mutagens, and asbestos. It is
// preceded by item 1's three boxes saying which parts apply.
FormPage pril2()
{
    FormPage p;
    std::vector<Block> &b = p.blocks;
    b.push_back(title(2));
    b.push_back(block({
        {note("Приложението се попълва от предприятия, произвеждали, използвали или съхранявали през годината вредни и опасни химични агенти над 1 тон, и/или мутагени и канцерогени и/или азбест. Попълва/т се само съответната/ите част/и от приложението")},
    }, 3));
    b.push_back(block({
        {item("1."), W(s("В предприятието се произвеждат, използват или съхраняват:")), B(s("P2_HIM_AGENTI")), T(s("ХИМИЧНИ АГЕНТИ")).w(62)},
        {Gap(), B(s("P2_KACEROGENI_MUTAGENI")), T(s("КАНЦЕРОГЕНИ/МУТАГЕНИ")).w(62)},
        {Gap(), B(s("P2_AZBEST")), T(s("АЗБЕСТ")).w(62)},
    }));

    // The part's heading shares a block with its first question. Parts II and III below repeat
    // this pattern.
    b.push_back(block({
        part("ЧАСТ  І.  ХИМИЧНИ АГЕНТИ"),
        yesNo("2.", "Извършена оценка на риска при работа с опасни химични агенти", "P2_OCENKA_RISK"),
    }, 3));
    b.push_back(block({yesNo("3.", "Съставена картотека на информационните листове за безопасност.", "P2_KARTOTEKA_ILB")}));
    b.push_back(block({
        {item("4."), W(s("Идентифицирани опасни химични агенти:"))},
    }));
    // The agents table for item 4 is fed from P2_4_CAS; item 11 later uses P2_11_CAS.
    agents(b, sources::P2_4_CAS);
    b.push_back(block({
        {note("Заб. Таблицата се попълва за идентифицираните химични агенти с най-високо оценен риск чрез оценката на риска, според: тежестта на причинената вреда/увреждания; измерени нива/концентрации близки до или над нормите за експозиция; употреба в основни производствени процеси или в количества над 1 тон годишно; брой на експонираните работещи и др. При необходимост се прибавят допълнителни редове в таблицата.")},
    }, 0.5));
    // Item 5 lists eight measures, each with its own explanation column, and ends with the
    // P2_NE_SA_PREDPR_MERKI box.
    measures(b, "5.", "Предприети мерки за предотвратяване или намаляване на риска, свързан с работата с химични агенти:", {
        {"P2_OGR_BROI_RAB", "ограничаване на броя на работещите, които са или могат да бъдат експонирани;", "P2_OGR_BROI_RAB_TEXT"},
        {"P2_NAMAL_PRODALJ", "намаляване на продължителността и степента на експозицията;", "P2_NAMAL_PRODALJ_TEXT"},
        {"P2_OGR_HIM_AG", "ограничено количество на химичните агенти до минимума, необходим за извършване на определен вид работа;", "P2_OGR_HIM_AG_TEXT"},
        {"P2_SAHR_TRANSP", "въведени процедури за съхранение и транспортиране на опасни химични агенти, както и на отпадъците, които ги съдържат;", "P2_SAHR_TRANSP_TEXT"},
        {"P2_IZP_BEZOP_RPOC", "замяна с химични агенти или процеси, които не са опасни или са по-малко опасни;", "P2_IZP_BEZOP_RPOC_TEXT"},
        {"P2_MERKI_KOL_ZASHT", "осигурени мерки за колективна защита;", "P2_MERKI_KOL_ZASHT_TEXT"},
        {"P2_LPS", "осигурени лични предпазни средства;", "P2_LPS_TEXT"},
        {"P2_DRUGI", "други", "P2_DRUGI_TEXT"},
    }, "P2_NE_SA_PREDPR_MERKI");
    b.push_back(block({yesNo("6.", "Извършени периодични измервания на наличните химични агенти, които могат да доведат до риск за здравето на работещите на работното място", "P2_PERIOD_IZMERV")}));
    b.push_back(block({yesNo("7.", "Осигурена информация и подходящо обучение на работещите за използваните и произвеждани опасни химични агенти", "P2_OSIG_OBUCHENIE")}));
    b.push_back(block({yesNo("8.", "Изготвен и проигран през годината план за действие за предотвратяване и ликвидиране на аварии, инциденти и злополуки, свързани с опасни химични агенти", "P2_PLAN_PREDOTV_AVARII")}));
    b.push_back(block({
        yesNo("9.", "Осигурено здравно наблюдение при идентифициран риск за здравето на работещите при оценката на риска", "P2_ZDRAVNO_NABL"),
        count("Брой на работещите, подлежащи на здравно наблюдение", "P2_ZDRAVNO_NABL_BROI"),
    }));

    b.push_back(block({
        part("ЧАСТ ІІ. КАНЦЕРОГЕНИ И МУТАГЕНИ"),
        yesNo("10.", "При извършване на оценката на риска е определен видът, степента и продължителността на експозицията на работещите за всяка дейност, при която може да възникне риск от експозиция на канцерогени или мутагени", "P2_KM_OCENKA_RISK_EKSP"),
    }, 3));
    b.push_back(block({
        {item("11."), W(s("Идентифицирани канцерогени и мутагени"))},
    }));
    agents(b, sources::P2_11_CAS);
    b.push_back(block({{note("Заб. При необходимост се прибавят допълнителни редове в таблицата.")}}, 0.5));
    b.push_back(block({yesNo("12.", "Измерените стойности на канцерогените и мутагените във въздуха на работното място съответстват на граничните стойности", "P2_KM_GRAN_STOINOSTI")}));
    // Item 13 follows the same pattern with six measures and the P2_KM_NIAMA_PREDPR_MERKI box.
    measures(b, "13.", "Предприети мерки за предотвратяване или намаляване на риска, свързан с работата с мутагени и канцерогени:", {
        {"P2_KM_MERKI_NAM_RISK", "заместване с вещества, препарати или процеси, които не са опасни или са по-малко опасни за здравето и безопасността на работещите", "P2_KM_MERKI_NAM_RISK_TEXT"},
        {"P2_KM_ZATV_SISTEMA", "осигурена затворена система за производство и използване на канцерогени и мутагени", "P2_KM_ZATV_SISTEMA_TEXT"},
        {"P2_KM_NAM_EKSPOZICIA", "намаляване на нивото на експозиция на работещите", "P2_KM_NAM_EKSPOZICIA_TEXT"},
        {"P2_KM_KOL_SR_ZASHTITA", "осигурени колективни средства за защита", "P2_KM_KOL_SR_ZASHTITA_TEXT"},
        {"P2_KM_LPS", "осигурени хигиенни мерки и лични предпазни средства", "P2_KM_LPS_TEXT"},
        {"P2_KM_DRUGI", "други", "P2_KM_DRUGI_TEXT"},
    }, "P2_KM_NIAMA_PREDPR_MERKI");
    b.push_back(block({yesNo("14.", "На работещите и/или техните представители са осигурени подходяща информация, обучение и инструктаж", "P2_KM_OSIG_OBUCH")}));
    b.push_back(block({yesNo("15.", "Осигурено е ясно и четливо етикетиране и обозначаване с предупредителни знаци и знаци за безопасност на инсталациите, контейнерите и опаковките, които съдържат канцерогени и/или мутагени.", "P2_KM_OSIG_ETIKIRANE")}));
    b.push_back(block({
        yesNo("16.", "Изготвен е и се поддържа в актуално състояние списък на работещите, за които може да има опасност от експозиция на канцерогени или мутагени.", "P2_KM_OPASTNOST_EKSPL"),
        count("Брой на работещите, включени в актуалния списък", "P2_KM_OPASTNOST_EKSPL_BROI"),
    }));

    b.push_back(block({
        part("ЧАСТ ІІІ. АЗБЕСТ"),
        yesNo("17.", "Предприятието има издадено разрешение по Закона за здравето за извършване на дейностите по разрушаване и/или демонтаж на азбест и азбестосъдържащи продукти", "P2_A_RAZRESH_DEMONTAJ"),
    }, 3));
    b.push_back(block({yesNo("18.", "За всяка дейност, при която може да възникне риск от експозиция на прах от азбест или азбестосъдържащи материали, е оценен рискът, като е определен видът на азбеста и степента на експозицията, на която работещите са изложени", "P2_A_RISK_EKSPOZICIA")}));
    b.push_back(block({yesNo("19.", "Преди започване на работа е уведомена дирекция  „Инспекция по труда\" и регионалната инспекция за опазване и контрол на общественото здраве (РИОКОЗ), на територията на която се намира обекта, за дейностите, при които работещите са или могат да бъдат експонирани на прах от азбест или от азбестосъдържащи материали.", "P2_A_OVED_IT_RIKOZ")}));
    // The measures taken are printed at the option indent (kOption) under the instruction, not at
    // the memo indent.
    b.push_back(block({
        yesNo("20.", "Предприети са мерки при превишаване на граничната стойност на концентрация на азбестови влакна във въздуха на работната среда.", "P2_A_PREDPR_MERKI"),
        Line{note("(Ако отговорът е “да” се посочват предприетите мерки)")}.in(kOption),
        Line{V(s("P2_A_PREDPR_MERKI_TEKST"))}.in(kOption),
    }));
    // The count sits on its own line at the right, under the indented question text.
    b.push_back(block({
        yesNo("21.", "Осигурена е оценка на здравното състояние на работещите", "P2_A_OCENKA_ZS"),
        Line{W(s("Брой работещи, на които е осигурена оценка на здравното състояние през последните 3 години"))}.in(kOption),
        countOnly("P2_A_OCENKA_ZS_BROI"),
    }));
    b.push_back(block({
        yesNo("22.", "Води се регистър на работещите, които извършват дейности, при които са или могат да бъдат експонирани на прах от азбест или от азбестосъдържащи материали", "P2_A_REG_RABOTESHTI"),
        count("Брой на работещите, включени в регистъра", "P2_A_REG_RABOTESHTI_BROI"),
    }));
    b.push_back(block({yesNo("23.", "Осигурено е обучение за всички работещи, които са или е вероятно да бъдат експонирани на прах, който съдържа азбест", "P2_A_OBUCHENIE")}));
    return p;
}

// A zone of item 6 with its number of workplaces.
Line zone(const char *tick, const char *text, const char *column)
{
    // One zone line of item 6: the box, a label 30 wide, the count of workplaces and its unit. A
    // trailing Gap() follows the unit.
    return Line{B(s(tick)), T(s(text)).w(30), V(s(column)).w(kCount).centre(), T(s("бр. раб. места")), Gap()}.in(kOption);
}

// Appendix 3, on explosive atmospheres. Its measures for item 8 run across two sheets.
FormPage pril3()
{
    FormPage p;
    std::vector<Block> &b = p.blocks;
    b.push_back(title(3));
    b.push_back(block({{note("Приложението се попълва от предприятия, където се извършват работи в потенциално експлозивна атмосфера¹")}}, 3));
    b.push_back(block({yesNo("1.", "Извършена е оценка на специфичните рискове, пораждани от експлозивна атмосфера", "P3_OCENKA_RISK")}));
    b.push_back(block({yesNo("2.", "Разработени са и се подържат в актуално състояние в предприятието „Правила за предпазване от експлозия”, които съответстват на най-големия потенциален риск", "P3_PRAVILA")}));
    b.push_back(block({yesNo("3.", "Осигурено е на работещите в места, където може да възникне експлозивна атмосфера, обучение за предпазване от експлозии", "P3_OBUCHENIE")}));
    b.push_back(block({
        yesNo("4.", "При извършване на дейности, които могат да доведат до опасност от експлозия или които при взаимодействие с друг вид работа могат да породят такава опасност, се прилага система за разрешения за работа", "P3_RAZRESHENIA"),
        count("Брой издадени разрешения през годината", "P3_RAZRESHENIA_BROI"),
    }));
    b.push_back(block({
        yesNo("5.", "Определени са компетентни лица, които да изпълняват функциите по издаване на разрешения за работа", "P3_KOMP_LICA"),
        count("Брой на определените компетентни лица", "P3_KOMP_LICA_BROI"),
    }));
    b.push_back(block({
        yesNo("6.", "Класифицирани са по зони местата, където може да възникне експлозивна атмосфера", "P3_ZONI"),
        zone("P3_ZONA0_20", "Зона 0 и 20;", "P2_ZONA0_20_BROI"),
        zone("P3_ZONA1_21", "Зона 1 и 21;", "P2_ZONA1_21_BROI"),
        zone("P3_ZONA2_22", "Зона 2 и 22;", "P2_ZONA2_22_BROI"),
    }));
    b.push_back(block({yesNo("7.", "Категорията на използваното оборудване в местата, където може да възникне експлозивна атмосфера съответства на класификацията на зоните", "P3_KATEG_OBORUDVANE")}));
    b.push_back(block({
        {item("8."), W(s("Разработени са мерки за намаляване на опасността от възникване на експлозивна атмосфера и мерки за овладяване на възникнала експлозивна атмосфера или за намаляване на нейното разпространение в рамките на конкретното работно място и/или работно оборудване:"))},
        Line{note("(Маркирайте съответното квадратче и при необходимост пояснете в празните полета)")}.in(kOption),
    }));
    b.push_back(block({option("P3_REZERVNO_ZAHR", "приложено резервно енергийно захранване, което да осигури безопасното функциониране на работното оборудване и системи за защита.")}, 0.5));
    b.push_back(block({option("P3_AVARIEN_IZKL", "осигурена ръчна система с приоритетно действие за изключване на работното оборудване и на системите за защита, които са част от автоматизирани процеси, при отклонение от предвидените условия на работа (при условие, че не се накърнява безопасността)")}, 0.5));
    b.push_back(block({
        option("P3_KONTROL_RAB_SR", "подходящ контрол за работната среда по време на работа, който е в съответствие с оценката на риска и се извършва чрез използването на подходящи технически средства"),
        memo("P3_KONTROL_RAB_SR_TEXT"),
    }, 0.5));
    b.push_back(block({option("P3_MARKIROVKA", "подходяща маркировка/ предупреждаващ знак на входовете на местата, където може да възникне експлозивна атмосфера")}, 0.5));
    // The count line that count() built at kOption is given in(kMemo), so it aligns with the
    // explanations.
    b.push_back(block({
        option("P3_RABOTNO_OBLEKLO", "осигурено подходящо работно облекло, изработено от материали, които не предизвикват електростатични разряди, които биха могли да възпламенят експлозивна атмосфера"),
        count("Брой на работещите с осигурено работно облекло", "P3_RABOTNO_OBLEKLO_BROI").in(kMemo),
    }, 0.5));
    // The footnote to the appendix's heading closes its first sheet.
    b.push_back(block({Line{note("¹ \"Експлозивна атмосфера\" e смес на въздух с възпламеними вещества под формата на газове, пари, аерозол или прах при атмосферни условия, в която след запалване започва разпространяване на горенето в неизразходваната смес.")}.ruled().above(1)}, 3));
    // The flag is set on the block just pushed, the footnote. The sheet therefore ends after it,
    // and item 8's remaining options start the next sheet.
    b.back().endsSheet = true;
    // The option's text carries its own line break, so the printed text wraps at that point.
    b.push_back(block({
        option("P3_SPAS_SAORAJ", "осигурени спасителни съоръжения, средства и условия за незабавно и безопасно\nевакуиране"),
        memo("P3_SPAS_SAORAJ_TEXT"),
    }, 0.5));
    b.push_back(block({option("P3_DRUGI", "други мерки:"), memo("P3_DRUGI_TEXT")}, 0.5));
    b.push_back(block({
        Line{T(s("или"))}.in(kOption),
        option("P3_NE_SA_PREDPR_MERKI", "Към момента на деклариране не са предприети мерки"),
    }, 0.5));
    return p;
}

// Appendix 4, on drilling. Items 1 and 2 are lists of boxes, items 3 to 12 are Да/Не questions,
// and item 13 is a count.
FormPage pril4()
{
    FormPage p;
    std::vector<Block> &b = p.blocks;
    b.push_back(title(4));
    b.push_back(block({{note("Приложението се попълва от предприятията, в които се извършват сондажни работи и/или такива, в които се извършва добиване на подземни богатства чрез сондиране")}}, 3));
    b.push_back(block({
        {item("1."), W(s("Данни за работния участък и типа дейност:"))},
        option("P4_DOBIV_MIN_SUR", "добив на минерални суровини (подземни богатства)"),
        option("P4_GEOLOGO_PROUCHV", "геологопроучвателни работи с цел добив на минерални суровинни"),
        option("P4_PODG_ZA_PRODAJBA", "подготовка на добитите материали за продажба"),
    }));
    b.push_back(block({
        {item("2."), W(s("Местонахождение"))},
        option("P4_DOBIV_SUSHA", "добив на сушата"),
        option("P4_DOBIV_MORE", "добив в морето"),
    }));
    b.push_back(block({yesNo("3.", "Сондирането и експлоатацията на сондажа се извършва по утвърден технически проект, включващ и нормативните изисквания за осигуряване на здраве и безопасност при работа", "P4_PO_PROEKT")}));
    b.push_back(block({yesNo("4.", "Предприети са необходимите предпазни мерки, според характера на работата, за предотвратяване, ранно откриване и борба с възникване и разпространение на пожари и експлозии и за предотвратяване появата на взривоопасни и/или застрашаващи здравето среди", "P4_PREDP_MERKI")}));
    b.push_back(block({yesNo("5.", "В дейностите по проучване и добиване на подземни богатства чрез сондиране са определени оправомощени лица, които ги ръководят и контролират", "P4_RAKOVODITELI")}));
    b.push_back(block({yesNo("6.", "Създаден е екип за действие при аварийни ситуации", "P4_AVARIEN_EKIP")}));
    b.push_back(block({yesNo("7.", "Осигурени са и се поддържат в изправност необходимите спасителни съоръжения и лични предпазни средства", "P4_SPAS_SAORAJENIA")}));
    b.push_back(block({yesNo("8.", "Осигурени са необходимите предупредителни и други комуникационни системи с оглед незабавно оказване на помощ, евакуиране и извършване на аварийно-спасителни операции в случай на нужда", "P4_PREDUPR_SISTEMI")}));
    b.push_back(block({yesNo("9.", "На работещите е предоставена информация, инструкции и/или правила и указания, които трябва да се изпълняват за осигуряване на безопасността и здравето на всички, които могат да бъдат застрашени", "P4_INSTRUKTAJ")}));
    b.push_back(block({yesNo("10.", "Въведена е нарядна система за извършване на дейност, която може да доведе до възникване на опасност за здравето и безопасността на работещите", "P4_NARIADNA_SISTEMA")}));
    b.push_back(block({yesNo("11.", "Налице е необходимото оборудване за контролиране състоянието на сондажните отвори (кладенците), за да се предотврати откритото фонтаниране", "P4_NEOBH_OBORUDVANE")}));
    b.push_back(block({yesNo("12.", "Категоризация на работната среда за взривоопасност", "P4_KATEGORIZACIA")}));
    b.push_back(block({
        {item("13."), W(s("Брой осигурени средства за дихателна защита и възстановяване на дихателната дейност"))},
        countOnly("P4_OSIG_SREDSTVA_BROI"),
    }));
    return p;
}

// Appendix 5, for mining enterprises. Item 4 is one block listing all the measures.
FormPage pril5()
{
    FormPage p;
    std::vector<Block> &b = p.blocks;
    b.push_back(title(5));
    b.push_back(block({{note("(Приложението се попълва от минни предприятия)")}}, 3));
    b.push_back(block({yesNo("1.", "Оценен е рискът на работните места в минното предприятие", "P5_OCENKA_RISK")}));
    b.push_back(block({yesNo("2.", "Работната среда в минното предприятие е категоризирана като взривоопасна", "P5_RS_VZRIVOOPASNA")}));
    // Item 3 prints its count on the same line as its question, not on a line below.
    b.push_back(block({{item("3."), W(s("Брой работещи, на които са осигурени ЛПС")), V(s("P5_BROJ_RAB_LPS")).w(kCount).centre(), T(s("бр."))}}));
    // The emergency-team option is built inline rather than with option(), because it carries a
    // count on the same line as its box.
    b.push_back(block({
        {item("4."), W(s("Предприети организационни и технически мерки за предотвратяване и ограничаване на рисковете:"))},
        option("P5_BEZOP_DOSTAP", "осигурен безопасен достъп до работните места и възможност за евакуация на работещите в случай на опасност (допълнителен независим изход)"),
        option("P5_MARKIRANE", "маркиране, поддържане и контролиране на пътните маршрути и маршрутите за достъп (Отнася се за  работни места, където се използват транспортни средства или машини)"),
        option("P5_NABL_DVIJENIETO", "постоянно наблюдение движението на пластовете"),
        option("P5_UKREPVANE", "укрепване на подземните минни изработки (Заб. освен случаите, когато се ползват методи за контролируемо обрушване)"),
        option("P5_VENTILACIA", "подходяща вентилация за подземните участъци"),
        option("P5_KONTROL_TRANSP", "контрол при транспортиране, съхраняване, раздаване и използване на взривни вещества и материали"),
        option("P5_UTV_OPER_PLANOVE", "утвърдени оперативни планове, предвиждащи дейности и мерки за защита на работещите в особено опасни зони"),
        option("P5_POJ_BEZOPASTNOST", "мерки за пожарна безопасност и предотвратяване на появата на взривоопасна среда"),
        option("P5_AVARIEN_PLAN", "авариен план за действие при извънредна ситуация (промишлени аварии, природни бедствия), съобразен със спецификата на мината"),
        Line{B(s("P5_EKIP_AVAR_SIT")), W(s("създаден екип за действие при аварийни ситуации")), V(s("P5_EKIP_AVAR_SIT_BROI")).w(kCount).centre(), T(s("брой работещи"))}.in(kOption),
        option("P5_AVAR_OBUCHENIE", "обучение на работещите за действие при извънредна (аварийна) ситуация и използване на оборудването"),
        option("P5_SAMOSPASITELI", "осигурени подходящи самоспасители за всички работещи под земята"),
        option("P5_PROVERKA_RAB_MESTA", "наблюдение и проверка на всяко работно място, рудничната атмосфера, крепежа, минногеоложките условия и работното оборудване"),
        option("P5_GPS_SISTEMA", "система за установяване в реално време името и местонахождението на всички лица, намиращи се под земята"),
        option("P5_AKUM_LAMPI", "осигурени индивидуални акумулаторни лампи за всички работещи под земята"),
    }));
    b.push_back(block({
        {item("5."), W(s("Брой работещи, за които е осигурено здравно наблюдение през годината"))},
        countOnly("P5_ZDRAVNO_NABL"),
    }));
    return p;
}

// clang-format on

} // namespace

// n from 1 to 4 picks its page. Every other n reaches the default branch and gets appendix 5's
// layout, while the name and condition below still use n.
FormPage appendixPage(int n)
{
    FormPage p;
    switch (n) {
    case 1:
        p = pril1();
        break;
    case 2:
        p = pril2();
        break;
    case 3:
        p = pril3();
        break;
    case 4:
        p = pril4();
        break;
    default:
        p = pril5();
        break;
    }
    p.name = QStringLiteral("Pril%1").arg(n);
    // For example, n = 2 gives the name "Pril2" and the condition "PrintPril2".
    p.condition = QStringLiteral("PrintPril%1").arg(n);
    // Appended after the appendix's own blocks, so the signature comes last on every appendix
    // page.
    signature(p.blocks);
    return p;
}

} // namespace kesp::print
