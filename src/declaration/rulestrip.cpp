/*
 * A fixed-height strip with a caption and a read-only text box that lists field rules. show()
 * writes the violated rules first, in the violation colour, then the satisfied ones, one block per
 * rule, starting at the document's beginning. clear() empties the text box.
 */
#include "rulestrip.h"

#include "editortexts.h"
#include "markcolours.h"
#include "tdmvalidacii.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>

namespace kesp::declaration {

namespace {
const QColor kStripBackground(255, 255, 210);
}

RuleStrip::RuleStrip(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pnlValidacii"));
    setFrameShape(QFrame::StyledPanel);
    // Because the height is fixed, a long rule list scrolls inside the text box instead of growing
    // the strip.
    setFixedHeight(78);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 4, 4);
    m_caption = new QLabel(texts::kStripLines.join(QLatin1Char('\n')), this);
    m_caption->setObjectName(QStringLiteral("lblValidacii"));
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_caption);
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("reValidacii"));
    // Read-only rather than disabled, so the texts stay readable and can be copied.
    m_text->setReadOnly(true);
    // Clicking gives the box focus, but Tab does not.
    m_text->setFocusPolicy(Qt::ClickFocus);
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::Base, kStripBackground);
    m_text->setPalette(pal);
    layout->addWidget(m_text, 1);
}

void RuleStrip::clear()
{
    m_text->clear();
}

void RuleStrip::show(const rules::FieldRuleList &list)
{
    QTextCursor cursor(m_text->document());
    bool first = true;
    // Only lines after the first open a new block, so no empty line leads the text.
    auto addLine = [&](const QString &text, const QColor &colour) {
        if (!first)
            cursor.insertBlock();
        first = false;
        QTextCharFormat format;
        format.setForeground(colour);
        cursor.insertText(text, format);
    };
    const QColor violated(ViolatedRuleText.red, ViolatedRuleText.green, ViolatedRuleText.blue);
    for (const auto &entry : list.violated)
        addLine(entry.text, violated);
    // The window's text colour, as the strip inherits it.
    for (const auto &entry : list.satisfied)
        addLine(entry.text, palette().color(QPalette::WindowText));
    // Scrolls back to the top, so the first violated rule is in view.
    m_text->moveCursor(QTextCursor::Start);
}

} // namespace kesp::declaration
