#include "sectionivform.h"

#include "declarationform.h"
#include "formblocks.h"
#include "items13to36.h"

namespace kesp::print {

namespace {

namespace items = storage::items;
using namespace blocks;

// The screen's caption as the form prints it: without the blanks or the full stop that
// trail it on screen.
QString printed(const char *caption)
{
    // Trimming comes first, so a full stop followed by blanks is still found. Only one trailing
    // stop is dropped: "Noise. " becomes "Noise".
    QString t = s(caption).trimmed();
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

// These widths are shared by the helpers below. kNo is also the indent that puts a line under an
// item's text rather than under its number.
constexpr qreal kNo = 9;     // the item number's column
constexpr qreal kCount = 20; // a count's field
constexpr qreal kUnit = 8;   // "бр." after a count
constexpr qreal kAnswer = 7; // "Да" / "Не" beside their boxes

Piece text(const char *t)
{
    return W(s(t));
}
Piece head(const char *t, qreal width)
{
    // Each column heading is fixed to the width of the column it tops and centred, at 10 points.
    // Passing kCount makes it line up with the count below, which has the same width and
    // alignment.
    return T(s(t)).w(width).pt(10).centre();
}
Piece count(const char *column)
{
    // Every count is kCount wide and centred, so counts on successive lines stack in columns under
    // their heads.
    return V(s(column)).w(kCount).centre();
}
Piece unit()
{
    // The unit after a count has a fixed width, so count-and-unit pairs keep a steady spacing;
    // item 41's threshold headings rely on this.
    return T(s("бр.")).w(kUnit);
}

Line join(Line line, const std::vector<Piece> &more)
{
    // Appends to a copy and returns it, so the line the caller passed in stays unchanged.
    line.pieces.insert(line.pieces.end(), more.begin(), more.end());
    return line;
}

// An item's first line: its number, its text and what stands at its right.
Line numbered(const char *number, const char *t, const std::vector<Piece> &tail = {})
{
    // The item number comes first, then the wording, then the tail. Items with no tail end with
    // their text.
    return join({item(number), text(t)}, tail);
}

// A box under an item, with its caption and what stands at its right.
Line ticked(const QString &column, const QString &caption, const std::vector<Piece> &tail = {})
{
    // The indent of kNo places the box under the item's wording rather than under its number.
    return join({B(column), W(caption)}, tail).in(kNo);
}
Line ticked(const char *column, const char *caption, const std::vector<Piece> &tail = {})
{
    // This overload lets the layout pass literal column names and captions straight through; both
    // reach the QString overload after s().
    return ticked(s(column), s(caption), tail);
}

// The boxes of an exclusive answer: "Да", "Не" and, where the item has one, a third answer
// whose label may run on in the line below (`thirdWidth` keeps the two in one column).
std::vector<Piece> answers(const char *column, const char *third = nullptr, qreal thirdWidth = 0)
{
    // Every box names the same column and differs only in the value it is given: items::Yes, No
    // or, when a third answer exists, Neither.
    const QString c = s(column);
    std::vector<Piece> out = {
        B(c, {items::Yes}), T(s("Да")).w(kAnswer), B(c, {items::No}), T(s("Не")).w(kAnswer)};
    if (third) {
        out.push_back(B(c, {items::Neither}));
        Piece label = T(s(third));
        // With thirdWidth at 0 the label keeps its natural width. A width is set only when a runOn
        // line below must stack under the label.
        if (thirdWidth > 0)
            label.w(thirdWidth);
        out.push_back(label);
    }
    return out;
}

// The run-on of a third answer's label, under it at the right of the line.
Piece runOn(const char *t, qreal width)
{
    // The parts pass the same constant here as they pass for the third label's width, so the two
    // pieces share one column. A "\n" in the text carries the run-on over more lines.
    return T(s(t)).w(width);
}

// "Причини:" with its note, then the reasons on a line of their own.
std::vector<Line> reasons(const char *column)
{
    // Both lines are indented by kNo, so the heading with its note and the reasons' own line sit
    // under the item's wording.
    return {Line{T(s("Причини:")), note("(пояснете основанието при отговор „да”)")}.in(kNo),
            Line{V(s(column))}.in(kNo)};
}

// The last choice of a list of measures: "или" and the box for none taken.
std::vector<Line> noMeasures(const char *column)
{
    // These lines are appended after a measures list through concat, so "или" and the no-measures
    // box close the item inside the same block.
    return {Line{T(s("или"))}.in(kNo),
            ticked(column, "Към момента на деклариране не са предприети мерки")};
}

Line part(const char *t)
{
    // The part title is set strong and opens its part's first block, ahead of that part's first
    // numbered item.
    return Line{W(s(t)).strong()}.above(2);
}

// Row may be any type with tick, caption and count members. Each row becomes a box line with its
// count kCount wide and centred at the right, under the head the item line puts there.
template<typename Row> std::vector<Line> withCounts(const std::vector<Row> &rows)
{
    std::vector<Line> out;
    for (const Row &r : rows)
        out.push_back(ticked(s(r.tick), printed(r.caption), {V(s(r.count)).w(kCount).centre()}));
    return out;
}

std::vector<Line> concat(std::vector<Line> a, const std::vector<Line> &b)
{
    // Takes a by value and returns it grown, like join, so both lists of lines can be built
    // inline.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// clang-format off

void partI(std::vector<Block> &b)
{
    // Each part's opening block passes 3 as the second argument to block; the other blocks pass
    // nothing, or 0.5 in part III.
    b.push_back(block({
        heading("РАЗДЕЛ ІV. УСЛОВИЯ НА ТРУД, СВЪРЗАНИ С ОСЪЩЕСТВЯВАНАТА ДЕЙНОСТ:"),
        part("ЧАСТ І. Работни места и условия на труд"),
        numbered("21.", "Общ брой работни места", {count("IV_1_OBSHT_BROI_RM"), unit()}),
        Line{text("в т.ч. подвижни работни места"), count("IV_1_PODVIJNI_RM"), unit()}.in(kNo),
        Line{text("в.т.ч. надомна работа"), count("IV_1_NADOMNI_RM"), unit()}.in(kNo),
    }, 3));
    // The long note is a block of its own, following the block with item 21's counts.
    b.push_back(block({
        Line{note("„Подвижни (мобилни) работни места” са работните места, които не са стационарни, напр. за пътни полицаи, шофьори или други или са временни в предприятието или извън него – например за работници в строителството; техници; работещи, извършващи ремонти или монтажни дейности, нощни пазачи, улични чистачи и др.")}.in(kNo),
    }));

    // Item 22's heading carries three heads, each kCount wide, to match the three counts that
    // every special condition puts on its line.
    std::vector<Line> special = {
        numbered("22.", "Работни места, свързани със:", {head("общо", kCount), head("мъже", kCount), head("жени", kCount)}),
    };
    for (const items::TickWithGroup &g : items::specialConditions()) {
        const QString prefix = s(g.prefix);
        // Each condition's three count columns are its prefix with O, M and J appended. For
        // example, a prefix of X_ reads X_O, X_M and X_J, in that order under the three heads.
        special.push_back(ticked(s(g.tick), printed(g.caption),
                                 {V(prefix + s("O")).w(kCount).centre(), V(prefix + s("M")).w(kCount).centre(),
                                  V(prefix + s("J")).w(kCount).centre()}));
    }
    b.push_back(block(special));
    b.push_back(block({
        Line{note("Работа във въздуха се отнася до: пилот, щурман, радист, борден инженер (механик), парашутист, стюард/еса и борден съпроводител, работещи във въздухоплаването")}.in(kNo),
    }));

    // Item 23 has one head over the counts, and withCounts supplies a ticked line with one count
    // for each work-organisation row.
    b.push_back(block(concat({numbered("23.", "Организация на работата:", {head("бр. работещи", kCount)})},
                             withCounts(items::workOrganisation()))));

    std::vector<Line> hazards = concat(
        {numbered("24.", "Опасности/източници на опасност създаващи риск за здравето и безопасността на работещите, съгласно оценката на риска", {head("бр. работещи", kCount)})},
        withCounts(items::hazards()));
    // Hazards without a count are ticked only. IV_1_MASHINI is the only one picked out, by
    // comparing its column name, to get the slanted 10-point note at its right.
    for (const items::Tick &t : items::hazardsWithoutCount()) {
        // Machines carry the note that these hazards count no workers.
        if (s(t.column) == QLatin1String("IV_1_MASHINI"))
            hazards.push_back(ticked(s(t.column), printed(t.caption), {T(s("(Не се отразява брой работещи)")).pt(10).slant()}));
        else
            hazards.push_back(ticked(s(t.column), printed(t.caption)));
    }
    // The other hazard ends the list. Its caption is taken as is, not through printed(), and its
    // free-text field follows it on the same line.
    hazards.push_back(ticked(s(items::otherHazard.column), s(items::otherHazard.caption),
                             {V(s(items::otherHazardText)).grow(4)}));
    // Items 24's heading, counted hazards, uncounted hazards and the other hazard all go in one
    // block, in that order.
    b.push_back(block(hazards));
}

void partII(std::vector<Block> &b)
{
    b.push_back(block({
        part("ЧАСТ ІІ. Лични предпазни средства (ЛПС)"),
        numbered("25.", "Наличие на работни места и длъжности, при които е необходимо използването на ЛПС, съгласно направената оценка на риска.", {head("Да", 10), head("Не", 10)}),
        {Gap(), B(s("IV_2_LPS"), {items::Yes}).w(10).centre(), B(s("IV_2_LPS"), {items::No}).w(10).centre()},
        Line{note("(Ако отговорът е “не”, преминете към част ІІІ)")}.in(kNo),
    }, 3));
    // Item 26's first count sits on its own line under the head, and then a second head opens the
    // per-equipment counts that withCounts adds.
    b.push_back(block(concat({
        numbered("26.", "Брой работни места, при които се използват ЛПС", {head("Брой", kCount)}),
        Line{Gap(), count("IV_2_LPS_BROI")},
        Line{text("Брой работещи, на които към момента на деклариране са предоставени ЛПС за:"), head("Брой", kCount)}.in(kNo),
    }, withCounts(items::protectiveEquipment()))));
    b.push_back(block({
        numbered("27.", "Брой работещи, на които са предоставени повече от 1 ЛПС", {head("Брой", kCount)}),
        Line{Gap(), count("IV_2_POVECHE_OT_1_LPS")},
    }));
    // Item 28 offers only the two answers, so no run-on line follows it.
    b.push_back(block({
        numbered("28.", "Проведено е обучение/демонстрация за използването, съхраняването и начините за проверка на изправността на ЛПС.", answers("IV_2_OBUCHENIE")),
    }));
}

void partIII(std::vector<Block> &b)
{
    // A single width serves item 29's third label and its run-on, so both parts of that label
    // stand in one column.
    constexpr qreal third = 22;
    b.push_back(block({
        part("ЧАСТ ІІІ Ръчна работа с тежести (РРТ)"),
        numbered("29.", "Оценен е рискът при ръчна работа с тежести.", answers("IV_3_OCENEN_RISK", "Не се", third)),
        Line{note("(Ако отговорът е “не се извършва ръчна работа с тежести” преминете към част ІV)"), runOn("извършва\nРРТ", third)}.in(kNo),
    }, 3));
    b.push_back(block({
        numbered("30.", "Брой работещи, извършващи редовна ръчна работа с тежести", {head("бр. общо", kCount), head("мъже:", kCount), head("жени:", kCount)}),
        Line{Gap(), count("IV_3_BROI_RRT"), count("IV_3_BROI_RRT_M"), count("IV_3_BROI_RRT_J")},
    }));
    // Both kinds of measures sit on one line with "и/или" between them, each with its own box
    // column taken from the items tables.
    b.push_back(block({
        numbered("31.", "За избягване/ограничаване на ръчната работа с тежести са предприети/осигурени следните:"),
        Line{B(s(items::organisationalMeasures.column)), T(s(items::organisationalMeasures.caption)), T(s("и/или")),
             B(s(items::technicalMeasures.column)), T(s(items::technicalMeasures.caption))}.in(kNo),
    }));
    // The organisational measures at the left, the technical means written at their right.
    constexpr qreal measure = 108;
    std::vector<Line> kinds;
    // Each organisational kind gets a box and a caption fixed at measure width. Only the first
    // line also receives the technical-measures text at its right; later lines take a Gap. With
    // three kinds, the text therefore stands beside the first one only.
    for (const items::Tick &t : items::organisationalKinds()) {
        Line l = Line{B(s(t.column)), T(printed(t.caption)).w(measure)}.in(kNo);
        l.pieces.push_back(kinds.empty() ? V(s(items::technicalMeasuresText)) : Gap());
        kinds.push_back(l);
    }
    // The other measure's free text takes the captions' width and is indented 5.8 further than the
    // box lines.
    kinds.push_back(Line{V(s(items::otherMeasureText)).w(measure)}.in(kNo + 5.8));
    b.push_back(block(kinds, 0.5));
    // This builds the same ending as noMeasures, but inline, and puts it in its own block with 0.5
    // as the second argument.
    b.push_back(block({Line{T(s("или"))}.in(kNo),
                       ticked(items::noMeasures.column, items::noMeasures.caption)}, 0.5));
    // Item 32's count goes on the next line, under its "брой" head, after a leading Gap.
    b.push_back(block({
        numbered("32.", "Брой работещи, на които е извършена  предварителна медицинска оценка за извършване на ръчна работа с тежести.", {head("брой", kCount)}),
        Line{Gap(), count("IV_3_MED_OCENKA_BROI")},
    }));
}

void partIV(std::vector<Block> &b)
{
    // A wider third-answer column here than in part III lets "Няма такива" and its run-on share
    // one width.
    constexpr qreal third = 28;
    b.push_back(block({
        part("ЧАСТ ІV. Работа с видеодисплеи"),
        numbered("33.", "Оценен е рискът на работните места с видеодисплеи", answers("IV_4_VIDEO_DISPLEI", "Няма такива", third)),
        Line{note("(Ако отговорът е “няма такива работни места”, преминете към част V)"), runOn("раб. места", third)}.in(kNo),
    }, 3));
    // Items 34 to 36 put each count with its unit at the end of the line it belongs to. Breakdown
    // lines are indented by kNo.
    b.push_back(block({
        numbered("34.", "Общ брой работещи, които работят с видеодисплеи", {count("IV_4_OBSHT_BROI"), unit()}),
        Line{text("- в т.ч. през повече от половината от законоустановеното работно време"), count("IV_4_NAD_POLOVINATA_RV"), unit()}.in(kNo),
    }));
    b.push_back(block({
        numbered("35.", "Работещи, на които през годината е осигурен преглед на очите и оценка състоянието на зрението:"),
        Line{Gap(), count("IV_4_PREGLED_OCHI"), unit()},
        Line{text("-в т.ч. при оплакване"), count("IV_4_PREGLED_OCHI_OPLAKVANE"), unit()}.in(kNo),
    }));
    b.push_back(block({
        numbered("36.", "Общ брой осигурени средства за корекция на зрението през годината", {count("IV_4_OSIGURENI_SREDSTVA_KOR"), unit()}),
    }));
}

void partV(std::vector<Block> &b)
{
    // The third answer's width is shared by the label "Няма" and its run-on, so the run-on text
    // stands under the label.
    constexpr qreal third = 28;
    b.push_back(block({
        part("ЧАСТ V. Шум"),
        numbered("37.", "Рискът при експозиция на шум е оценен.", answers("IV_5_SHUM", "Няма", third)),
        Line{note("(Ако отговорът е „няма необходимост”, преминете към част VІ)"), runOn("необходимост", third)}.in(kNo),
    }, 3));
    b.push_back(block({
        numbered("38.", "При оценката на риска са използвани данни за:"),
        ticked("IV_5_DNEVNO_NIVO", "дневно ниво на експозиция на шум"),
        ticked("IV_5_SEDMICHNO_NIVO", "средноседмично ниво на експозиция на шум"),
        Line{B(s("IV_5_DRUGO")), T(s("друго")), V(s("IV_5_DRUGO_TEXT"))}.in(kNo),
    }));
    b.push_back(block({
        numbered("39.", "При оценката на риска е определен риск, свързан с"),
        ticked("IV_5_POSTOIANEN_SHUM", "постоянен шум"),
        ticked("IV_5_PROMENLIV_SHUM", "променлив шум"),
    }));
    b.push_back(block({
        numbered("40.", "При оценката на риска е идентифициран повишен риск във връзка с възможна експозиция едновеременно на шум и:"),
        ticked("IV_5_SHUM_I_OTTOTOKS_MAT", "ототоксични материали с професионален произход"),
        ticked("IV_5_SHUM_I_VIBRACII", "вибрации"),
    }));
    // Three thresholds, each a count with its unit under the threshold's heading.
    constexpr qreal level = kCount + kUnit + 2;
    // Each threshold heading spans kCount + kUnit + 2, that is 20 + 8 + 2 = 30, so the three
    // headings stand over the three count-and-unit pairs on the fourth line. The trailing Gap()
    // ends both lines alike.
    b.push_back(block({
        numbered("41.", "Брой работници, изложени на шум"),
        Line{T(s("≥ 80 dB(А)")).w(level).centre(), T(s("≥ 85 dB(А)")).w(level).centre(), T(s("≥ 87 dB(А)")).w(level).centre(), Gap()}.in(kNo),
        Line{note("(обективно оценени или измерени нива, без отчитане на ефекта на ЛПС за защита на слуха)")}.in(kNo),
        Line{count("IV_5_BROU_NAD_80"), unit(), count("IV_5_BROU_NAD_85"), unit(), count("IV_5_BROU_NAD_87"), unit(), Gap()}.in(kNo),
    }));
    // Item 42's measures are followed by "или" and the no-measures box, all in one block through
    // concat.
    b.push_back(block(concat({
        numbered("42.", "Предприети мерки за избягване или намаляване на риска от експозиция на шум:"),
        ticked("IV_5_RAZPOLOJENIE_RM", "проектиране и разположение на работните места"),
        ticked("IV_5_PODH_OBORUDVANE", "избор на подходящо оборудване"),
        ticked("IV_5_METOD_S_PO_NISAK_SHUM", "нов метод на работа с по-ниска експозиция на шум"),
        ticked("IV_5_TEHN_SREDSTVA", "технически средства за ограничаване на шума"),
        ticked("IV_5_PODDRAJKA_OBOR", "програми за поддържане на работното оборудване"),
        ticked("IV_5_ORGANIZ_RAB", "организация на работата"),
        ticked("IV_5_LPS", "ЛПС"),
        ticked("IV_5_DRUGI", "други:"),
        Line{V(s("IV_5_DRUGI_TEKST"))}.in(kNo),
    }, noMeasures("IV_5_NE_SA_REDPR_MERKI"))));
    b.push_back(block({
        numbered("43.", "Работещи, на които е осигурено здравно наблюдение и профилактично аудиометрично изследване през годината:", {count("IV_5_OSIGURENO_ZDR_NABL"), unit()}),
    }));
    // Item 44 is an exclusive Да/Не answer, followed by the reasons heading and a reasons line in
    // the same block.
    b.push_back(block(concat({
        numbered("44.", "Изключения, съгласно чл. 10 от Наредба № 6 от 15.08.2005 г. за минималните изисквания за осигуряване на здравето и безопасността на работещите при рискове, свързани с експозиция на шум, при които изискванията по чл. 8, ал. 1, т. 1 и 2 и чл. 9 от наредбата не се прилагат", answers("IV_5_IZKL_CHLEN10")),
    }, reasons("IV_5_IZKL_CHLEN10_OSNOVANIE"))));
}

void partVI(std::vector<Block> &b)
{
    // Part VI uses part III's width of 22 for the third answer; its run-on splits "необходимост"
    // over two lines.
    constexpr qreal third = 22;
    b.push_back(block({
        part("ЧАСТ VІ. Вибрации"),
        numbered("45.", "Рискът при излагане на вибрации е оценен.", answers("IV_6_VIBRACII", "Няма", third)),
        Line{note("(Ако отговорът е „няма необходимост”, преминете към част VІІ)"), runOn("необходи-\nмост", third)}.in(kNo),
    }, 3));
    // The second breakdown is indented kNo + 15, further in than the first, whose line begins with
    // its own "в т.ч.:" label.
    b.push_back(block({
        numbered("46.", "Брой работници изложени на вибрации над установените гранични стойности на експозиция:"),
        Line{Gap(), count("IV_6_OBSHT_BROI"), unit()},
        Line{T(s("в т.ч.:")), text("предавани на системата ръка-рамо:"), count("IV_6_BROI_RAKA_RAMO"), unit()}.in(kNo),
        Line{text("предавани на цялото тяло:"), count("IV_6_BROI_CIALO_TIALO"), unit()}.in(kNo + 15),
    }));
    // Item 47 follows the same pattern as item 42: the measures, an "other" free-text line, then
    // noMeasures closing the block.
    b.push_back(block(concat({
        numbered("47.", "Предприети мерки за избягване на риска от въздействие на вибрации:"),
        ticked("IV_6_METODI_RABOTA", "методи на работа с по-ниска експозиция на вибрации"),
        ticked("IV_6_OBORUDVANE", "работно оборудване, генериращо възможно най-малко вибрации"),
        ticked("IV_6_DOP_OBORUDVANE", "допълнително оборудване, намаляващо риска от увреждания (седалки/ръкохватки)"),
        ticked("IV_6_PODD_OBORUDVANE", "програми за поддържане на работното оборудване"),
        ticked("IV_6_OGRAN_PRODALJ", "ограничаване на продължителността и интензивността на експозицията"),
        ticked("IV_6_MIKROKL_USL", "осигуряване на подходящи микроклиматични условия"),
        ticked("IV_6_LPS", "ЛПС, вкл. работно облекло, което предпазва експонираните работещи от студ и влага"),
        ticked("IV_6_DRUGI", "други:"),
        Line{V(s("IV_6_DRUGI_TEKST"))}.in(kNo),
    }, noMeasures("IV_6_NE_SA_PREDPR_MERKI"))));
    b.push_back(block({
        numbered("48.", "Работещи, на които е осигурено здравно наблюдение през годината", {count("IV_6_OSIGURENO_ZDR_NABL"), unit()}),
    }));
    b.push_back(block(concat({
        numbered("49.", "Изключения, съгласно чл.9 на Наредба № 3 от 5.05.2005 г. за минималните изисквания за осигуряване на здравето и безопасността на работещите при рискове, свързани с експозиция на вибрации, при които мерките по чл.8, ал.1 на наредбата не се прилагат.", answers("IV_6_IZKL_CHLEN9")),
    }, reasons("IV_6_IZKL_CHLEN9_TEKST"))));
}

void partVII(std::vector<Block> &b)
{
    constexpr qreal third = 22;
    b.push_back(block({
        part("ЧАСТ VІІ. Физиологични режими на труд и почивка"),
        // The item's text runs over three lines: the third answer's run-on stays under it.
        numbered("50.", "В предприятието са разработени физиологични режими на труд и почивка в зависимост от оценката на риска и организацията на работния процес:", answers("IV_7_POCHIVKA", "Няма\nнеобходи-\nмост", third)),
        Line{note("(Ако отговорът е „няма необходимост” преминете към част VІІІ)")}.in(kNo),
    }, 3));
    // Each kind of rest break is a ticked line with its worker count at the right and a 25-wide
    // label after the count.
    const auto rest = [](const char *tick, const char *caption, const char *workers) {
        return ticked(tick, caption, {count(workers), T(s("бр. работещи")).w(25)});
    };
    b.push_back(block({
        numbered("51.", "Вид на регламентираните почивки:"),
        rest("IV_7_AKTIVNA", "активни", "IV_7_AKTIVNA_NUM"),
        rest("IV_7_POLUPASIVNA", "полупасивни", "IV_7_POLUPASIVNA_NUM"),
        rest("IV_7_PASIVNA", "пасивни", "IV_7_PASIVNA_NUM"),
    }));
    // Item 52's third answer has no width set and no run-on, so its label keeps its natural width.
    b.push_back(block({
        numbered("52.", "Осигурени подходящи места за почивка:", answers("IV_7_MESTA_POCHIVKA", "Не за всички")),
    }));

    // Item 53: the rest breaks in a ruled table at the right, the share of working time as
    // the row dialog shows it.
    b.push_back(block({
        numbered("53.", "Общото време за регламентирани почивки достига:"),
        Line{note("(При необходимост се добавят допълнителни редове)")}.in(kNo),
    }));
    // This table block reads its rows from the Pochivki source, one per rest break loaded for the
    // declaration. PROCENT and BROI_RABOTESHTI are read by name through ReportData, which
    // upper-cases them before lookup.
    Block breaks;
    breaks.kind = BlockKind::Table;
    breaks.source = sources::Pochivki;
    breaks.boldHeadings = false;
    breaks.spaceAbove = 1;
    // An indent of 105, against kNo's 9 for ordinary lines, places the table well to the right of
    // the item text.
    breaks.indent = 105;
    breaks.columns = {
        {s("% от работното време"), s("PROCENT"), 45, 10, Qt::AlignHCenter},
        {s("бр. работещи"), s("BROI_RABOTESHTI"), 35, 10, Qt::AlignHCenter},
    };
    b.push_back(breaks);
}

void partVIII(std::vector<Block> &b)
{
    constexpr qreal third = 22;
    // The third label of item 54 carries its own line breaks, so this opening block has no note or
    // run-on line after the item.
    b.push_back(block({
        part("ЧАСТ VІІІ. Знаци и сигнали за безопасност и/или здраве при работа"),
        numbered("54.", "В предприятието се използват знаци и сигнали за безопасност и/или здраве при работа", answers("IV_8_SIGNALI", "Няма\nнеобхо-\nдимост", third)),
    }, 3));
    b.push_back(block({
        numbered("55.", "Използваните знаци и сигнали, в зависимост от своя вид и предназначение съответстват на изискванията в приложенията към Наредба № РД-07/8 от 20.12.2008 г. за минималните изисквания за знаци и сигнали за безопасност и/или здраве при работа", answers("IV_8_IZPOLZVANE_ZNACI")),
    }));
    // The "други" line is built inline rather than with ticked(), because a slanted 10-point hint
    // follows the caption. Its free text goes on the next line, and noMeasures closes the block.
    b.push_back(block(concat({
        numbered("56.", "Предприети са мерки за правилно възприемане и ефективност на използваните знаци или сигнали за безопасност и/или здраве при работа:"),
        ticked("IV_8_VAZPRIEMANE", "правилно възприемане от работещите при използване от тях на лични предпазни средства"),
        ticked("IV_8_SVETESHTI_ZNACI", "използване на светещи знаци и/или звукови сигнали при необходимост за сигнализиране на опасност, известяване на лицата за специфични действия и евакуация"),
        ticked("IV_8_ZNACI_PO_NORM_IZ", "едновременно използване на знаци и/или сигнали за безопасност и/или здраве при работа в съответствие с нормативните изисквания"),
        ticked("IV_8_DUBLIRANE_ZVUK", "дублиране на знаците и/или сигналите за безопасност и здраве със светлинни/звукови ако в предприятието има работещи с увредено зрение или слух"),
        ticked("IV_8_NEDOP_POGR_VAZPRIEMANE", "недопускане ефективността на знаците/сигналите да се нарушава от наличието на друг знак, сигнал или подобен източник, който би нарушил правилното възприемане"),
        ticked("IV_8_AVARIINO_ZAHRANVANE", "осигурен авариен източник на захранване за използваните знаци за БЗР"),
        Line{B(s("IV_8_DRUGI")), T(s("други")), T(s("(Моля, посочете)")).pt(10).slant()}.in(kNo),
        Line{V(s("IV_8_DRUGI_TEKST"))}.in(kNo),
    }, noMeasures("IV_8_NE_SA_PREDPR_MERKI"))));
}

// clang-format on

} // namespace

void appendSectionIV(std::vector<Block> &blocks)
{
    partI(blocks);
    partII(blocks);
    partIII(blocks);
    partIV(blocks);
    partV(blocks);
    partVI(blocks);
    partVII(blocks);
    partVIII(blocks);
}

} // namespace kesp::print
