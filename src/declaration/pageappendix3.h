#pragma once

#include "editorpage.h"

#include <QString>

namespace kesp::declaration {

class TfmDeklaraciaEdit;

// Page "Приложение №3" of the declaration editor: work in a potentially explosive
// atmosphere. The appendix box opens the eight items; inside them the counts of items 4 and
// 5 open with a "Да", each zone count with its zone box and each measure's text or count
// with its box, while "не са предприети мерки" closes the measures. Closing anything while
// editing empties what it held.
class PageAppendix3 : public EditorPage
{
public:
    static constexpr int Page = 6;

    explicit PageAppendix3(TfmDeklaraciaEdit &editor);

    // Switches the items on or off; the inner counts and texts follow the stored answers.
    void EnableAppendix3(bool on);

private:
    void build();
    void connectReactions();
    void enable(const QString &group, bool on);
    bool ticked(const char *column) const;
    bool answeredYes(const char *column) const;
    // The text or count of a measure, with its labels.
    void enableCompanion(const char *companion, bool on);

    TfmDeklaraciaEdit &m_editor;
};

} // namespace kesp::declaration
