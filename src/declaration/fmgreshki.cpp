/*
 * Shows a read-only report of violated rules, built from a heading and the rule texts as centred
 * bold blocks and left-aligned plain blocks of the text box, and run modally by the two Show
 * calls. In leading mode each rule's blocks carry the rule's code as block user state, so a double
 * click or Enter on such a line records that code and accepts the window, and ShowLeadingToRules
 * returns it. Printing goes through a replaceable print step. Saving rebuilds the box as RTF from
 * its blocks and fragments into a file named after the identifier kept by the last fill. The
 * window is reached through a global pointer that its constructor sets and its destructor clears.
 */
#include "fmgreshki.h"

#include "dialogs.h"
#include "errors.h"
#include "printingparts.h"
#include "rtfwriter.h"
#include "textlist.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kesp::declaration {

namespace {

TfmGreshki *g_fmGreshki = nullptr;

const QString kCaption = QStringLiteral("КЕСП+");
const QString kPrint = QStringLiteral("&Отпечатай...");
const QString kSave = QStringLiteral("&Запиши във файл...");
const QString kExit = QStringLiteral("&Изход");
const QString kWillPrint =
    QStringLiteral("Документът ще бъде отпечатан на принтера по подразбиране.");
const QString kJobTitle = QStringLiteral("Greshki");
const QString kPrinted = QStringLiteral("Документът беше отпечатан успешно.");
const QString kNotPrinted = QStringLiteral("Възникна грешка - документът не беше отпечатан!");
const QString kSaved = QStringLiteral("Файлът беше успешно създаден:");
const QString kNotSaved = QStringLiteral("Възникна грешка - файлът не може да бъде създаден!");

const QString kLineBreak = QStringLiteral("\n\r");
const QString kFontFamily = QStringLiteral("Tahoma");
constexpr int kFontSize = 10;
constexpr int kHeadingSize = 12;

// The program's texts break lines with LF CR; any other line end counts as one break too.
QStringList splitLines(const QString &text)
{
    // The list starts with one empty line, so empty text yields one empty line and a trailing
    // break yields a trailing empty line: "a\n\rb\r" gives "a", "b", "".
    QStringList lines(QString{});
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            // The two characters in either order make one break, but a doubled one makes two:
            // "\n\n" gives three empty lines.
            const QChar other = ch == QLatin1Char('\n') ? QLatin1Char('\r') : QLatin1Char('\n');
            if (i + 1 < text.size() && text.at(i + 1) == other)
                ++i;
            lines.append(QString());
        } else {
            lines.last() += ch;
        }
    }
    return lines;
}

RtfAlignment rtfAlignment(Qt::Alignment a)
{
    // Centre is tested first, so a value holding several horizontal flags maps to the first of
    // centre, right and justify that it holds; anything else, AlignLeft or none, comes out as
    // left.
    if (a & Qt::AlignHCenter)
        return RtfAlignment::Center;
    if (a & Qt::AlignRight)
        return RtfAlignment::Right;
    if (a & Qt::AlignJustify)
        return RtfAlignment::Justify;
    return RtfAlignment::Left;
}

} // namespace

TfmGreshki *fmGreshki()
{
    return g_fmGreshki;
}

TfmGreshki::TfmGreshki(QWidget *parent)
    : QDialog(parent)
    , m_edt1(new QTextEdit(this))
    , m_btnPrint(new QPushButton(kPrint, this))
    , m_btnSave(new QPushButton(kSave, this))
    , m_btnExit(new QPushButton(kExit, this))
    , m_printStep(&TfmGreshki::printOnDefaultPrinter)
{
    // The print step starts as the default-printer one until setPrintStep replaces it.
    setObjectName(QStringLiteral("fmGreshki"));
    setWindowTitle(kCaption);
    resize(775, 508);

    m_edt1->setObjectName(QStringLiteral("edt1"));
    m_edt1->setReadOnly(true);
    m_edt1->setAcceptRichText(true);
    QFont font(kFontFamily, kFontSize);
    m_edt1->setFont(font);
    m_edt1->document()->setDefaultFont(font);

    m_btnPrint->setObjectName(QStringLiteral("btnPrint"));
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnExit->setObjectName(QStringLiteral("btnExit"));
    // Enter must not print or save by accident; Escape closes through reject().
    for (QPushButton *b : {m_btnPrint, m_btnSave, m_btnExit})
        b->setAutoDefault(false);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_btnPrint);
    bar->addWidget(m_btnSave);
    bar->addStretch(1);
    bar->addWidget(m_btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edt1, 1);
    layout->addLayout(bar);

    // These are the flags the box has as a read-only edit, kept so that setLeading can add
    // keyboard selection and later return to them.
    m_plainFlags = m_edt1->textInteractionFlags();
    // Key presses reach the box itself and mouse double clicks reach its viewport, so both are
    // filtered.
    m_edt1->installEventFilter(this);
    m_edt1->viewport()->installEventFilter(this);

    connect(m_btnPrint, &QPushButton::clicked, this, &TfmGreshki::btnPrintClick);
    connect(m_btnSave, &QPushButton::clicked, this, &TfmGreshki::btnSaveClick);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);

    // The last window constructed becomes the one fmGreshki returns.
    g_fmGreshki = this;
}

TfmGreshki::~TfmGreshki()
{
    // The pointer is cleared only while this window is still the registered one, so destroying an
    // older window leaves a newer one in place.
    if (g_fmGreshki == this)
        g_fmGreshki = nullptr;
}

QString TfmGreshki::heading(const QString &EIK, const QString &Lice, const QString &Vid)
{
    // The two kLineBreak give three lines, or more when the arguments hold breaks of their own;
    // fillLeading counts them by splitting this same text.
    return QStringLiteral("Списък на правилата за коректност, на които ") + Vid +
           QStringLiteral(" за") + kLineBreak + QLatin1Char('"') + Lice + QLatin1Char('"') +
           QStringLiteral(" с ЕИК / ЕГН ") + EIK + kLineBreak + QStringLiteral("не отговаря:");
}

QString TfmGreshki::personName(const QString &naimenovanieUL, const QString &imenaFL)
{
    // A legal name of only whitespace counts as blank; the natural person's names are returned as
    // given.
    return naimenovanieUL.trimmed().isEmpty() ? imenaFL : naimenovanieUL;
}

bool TfmGreshki::isUsableInFileName(const QString &EIK)
{
    // What Windows refuses in a name, which covers "/" everywhere else.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar ch : EIK)
        if (ch.unicode() < 0x20 || forbidden.contains(ch))
            return false;
    return true;
}

QString TfmGreshki::filePath(const QString &folder, const QString &EIK)
{
    // Folder "reports" and EIK "123" give "reports/Greshki-123.rtf".
    return QDir(folder).filePath(QStringLiteral("Greshki-") + EIK + QStringLiteral(".rtf"));
}

void TfmGreshki::fill(const QString &text,
                      const QString &EIK,
                      const QString &Lice,
                      const QString &Vid)
{
    m_EIKstr = EIK;
    // Any earlier leading state and activated rule are dropped here, and fillLeading turns leading
    // on again after filling.
    setLeading(false);

    const QStringList head = splitLines(heading(EIK, Lice, Vid));
    // The two breaks before the text give an empty first line, which mid(1) drops, and an empty
    // second line that separates the list from the heading: text "x" gives rest "", "x".
    const QStringList rest = splitLines(kLineBreak + kLineBreak + text).mid(1);

    QTextCharFormat headFormat;
    headFormat.setFontFamilies({kFontFamily});
    headFormat.setFontWeight(QFont::Bold);
    headFormat.setFontPointSize(kHeadingSize);
    QTextCharFormat listFormat;
    listFormat.setFontFamilies({kFontFamily});
    listFormat.setFontWeight(QFont::Normal);
    listFormat.setFontPointSize(kFontSize);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft);

    // After clear there is one empty block; the cursor sets its formats in place, so the first
    // heading line needs no new block.
    m_edt1->clear();
    QTextCursor c(m_edt1->document());
    // Grouping the fill in one edit block makes it a single undo step.
    c.beginEditBlock();
    c.setBlockFormat(centred);
    c.setBlockCharFormat(headFormat);
    c.insertText(head.first(), headFormat);
    for (qsizetype i = 1; i < head.size(); ++i) {
        c.insertBlock(centred, headFormat);
        c.insertText(head.at(i), headFormat);
    }
    // Every list line, including the separating empty one, gets its own block, so the block order
    // matches the line order that fillLeading walks.
    for (const QString &line : rest) {
        c.insertBlock(left, listFormat);
        c.insertText(line, listFormat);
    }
    c.endEditBlock();

    // The caret returns to the start so that the box opens at the heading.
    QTextCursor start(m_edt1->document());
    start.movePosition(QTextCursor::Start);
    m_edt1->setTextCursor(start);
}

void TfmGreshki::ShowWithErrors(const QString &text,
                                const QString &EIK,
                                const QString &Lice,
                                const QString &Vid)
{
    fill(text, EIK, Lice, Vid);
    exec();
}

void TfmGreshki::fillLeading(const QList<Violation> &violations,
                             const QString &EIK,
                             const QString &Lice,
                             const QString &Vid)
{
    QString text;
    for (const Violation &v : violations)
        FormatString(v.second, text);
    fill(text, EIK, Lice, Vid);

    // The list starts after the heading's lines and one empty line; each rule takes the
    // lines of its text, and an empty line separates two rules.
    QTextBlock block = m_edt1->document()->begin();
    // A three-line heading skips four blocks: the heading's three and the separating one.
    for (qsizetype i = 0; i < splitLines(heading(EIK, Lice, Vid)).size() + 1 && block.isValid();
         ++i)
        block = block.next();
    for (const Violation &v : violations) {
        // A rule takes as many blocks as its text with " - " in front has lines; every one of them
        // gets the rule code.
        const qsizetype lines = splitLines(QStringLiteral(" - ") + v.second).size();
        for (qsizetype i = 0; i < lines && block.isValid(); ++i, block = block.next())
            block.setUserState(v.first);
        if (block.isValid())
            block = block.next();
    }
    // Leading is turned on only after the tagging, because fill has just reset it.
    setLeading(true);
}

int TfmGreshki::ShowLeadingToRules(const QList<Violation> &violations,
                                   const QString &EIK,
                                   const QString &Lice,
                                   const QString &Vid)
{
    fillLeading(violations, EIK, Lice, Vid);
    exec();
    return m_activatedRule;
}

void TfmGreshki::setLeading(bool leading)
{
    m_leading = leading;
    // Every fill forgets the last activated rule, so a window closed by Escape or Exit reports 0.
    m_activatedRule = 0;
    // The caret walks the lines by keyboard only where a line leads somewhere.
    m_edt1->setTextInteractionFlags(leading ? m_plainFlags | Qt::TextSelectableByKeyboard
                                            : m_plainFlags);
}

int TfmGreshki::ruleAt(int position) const
{
    // A plain report has no rule lines.
    if (!m_leading)
        return 0;
    const QTextBlock block = m_edt1->document()->findBlock(position);
    // Blocks never given a state read -1, and only positive codes count, so the heading, the
    // separators and non-positive codes all give 0.
    return block.isValid() && block.userState() > 0 ? block.userState() : 0;
}

bool TfmGreshki::activateLineAt(int position)
{
    const int rule = ruleAt(position);
    if (rule <= 0)
        return false;
    // The code is stored before accept, so ShowLeadingToRules can read it once exec returns.
    m_activatedRule = rule;
    accept();
    return true;
}

bool TfmGreshki::eventFilter(QObject *watched, QEvent *event)
{
    // A left double click activates the line under the pointer, not the caret's line; on a line
    // without a rule the event goes on to the normal handling.
    if (m_leading && watched == m_edt1->viewport() &&
        event->type() == QEvent::MouseButtonDblClick) {
        const auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton &&
            activateLineAt(m_edt1->cursorForPosition(e->position().toPoint()).position()))
            return true;
    }
    // The keypad flag is masked out so that the keypad's Enter counts; any other modifier leaves
    // the key to the box.
    if (m_leading && watched == m_edt1 && event->type() == QEvent::KeyPress) {
        const auto *e = static_cast<QKeyEvent *>(event);
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            activateLineAt(m_edt1->textCursor().position()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

QByteArray TfmGreshki::toRtf() const
{
    return rtfDocument().toRtf();
}

RtfWriter TfmGreshki::rtfDocument() const
{
    RtfWriter w(kFontFamily, kFontSize);
    // Each block becomes one paragraph with its alignment and each fragment one run carrying only
    // its boldness and point size; line separators inside a block become LF for the writer.
    for (QTextBlock b = m_edt1->document()->begin(); b.isValid(); b = b.next()) {
        w.beginParagraph(rtfAlignment(b.blockFormat().alignment()));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            const QTextCharFormat fmt = f.charFormat();
            QString t = f.text();
            t.replace(QChar::LineSeparator, QLatin1Char('\n'));
            w.addText(t, fmt.fontWeight() >= QFont::Bold, fmt.fontPointSize());
        }
    }
    return w;
}

bool TfmGreshki::printOnDefaultPrinter(const QTextDocument &document, const QString &jobTitle)
{
    const PrintingParts *parts = printingParts();
    // Without printing parts the print counts as failed.
    return parts && parts->printOnDefault(document, jobTitle);
}

void TfmGreshki::btnPrintClick()
{
    // The user is told that the default printer will be used before printing starts.
    dialogs().information(kWillPrint);
    bool printed = false;
    try {
        // An empty print step or any throw counts as not printed, so the user always sees exactly
        // one of the two outcome messages.
        printed = m_printStep && m_printStep(*m_edt1->document(), kJobTitle);
    } catch (...) {
        printed = false;
    }
    if (printed)
        dialogs().information(kPrinted);
    else
        dialogs().error(kNotPrinted);
}

void TfmGreshki::btnSaveClick()
{
    const QString folder = dialogs().existingDirectory(QString(), QString());
    // An empty folder, as from a cancelled choice, saves nothing and shows nothing.
    if (folder.isEmpty())
        return;
    // An identifier that cannot be part of a file name is refused before any file is touched.
    if (!isUsableInFileName(m_EIKstr)) {
        dialogs().error(kNotSaved);
        return;
    }
    const QString path = filePath(folder, m_EIKstr);
    try {
        // Written whole and then put in place, replacing an earlier report of the same name.
        rtfDocument().save(path);
        dialogs().information(kSaved + kLineBreak + kLineBreak + QDir::toNativeSeparators(path));
    } catch (const Error &e) {
        // The file and the reason follow, so that the user can act on it.
        dialogs().error(kNotSaved + kLineBreak + QDir::toNativeSeparators(path) + kLineBreak +
                        e.message());
    } catch (...) {
        // Any other throw gets only the generic message.
        dialogs().error(kNotSaved);
    }
}

} // namespace kesp::declaration
