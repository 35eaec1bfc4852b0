#pragma once

#include <QFrame>

class QLabel;
class QTextEdit;

namespace kesp::rules {
struct FieldRuleList;
}

namespace kesp::declaration {

// The information strip under the pages: the rules of the focused field, the violated
// ones first in red, then the satisfied ones in the window's text colour.
class RuleStrip : public QFrame
{
    Q_OBJECT
public:
    explicit RuleStrip(QWidget *parent);

    QTextEdit *text() const { return m_text; }
    void clear();
    void show(const rules::FieldRuleList &list);

private:
    QLabel *m_caption;
    QTextEdit *m_text;
};

} // namespace kesp::declaration
