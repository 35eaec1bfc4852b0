#pragma once

#include "editorpage.h"

#include <QString>

namespace kesp::storage {
struct MeasureGroup;
}

namespace kesp::declaration {

class TfmDeklaraciaEdit;

// Page "Приложение №2" of the declaration editor: chemical agents, carcinogens and
// mutagens, asbestos. Each part opens only when its box is ticked; a part switched off by
// the user loses its list of agents at once, in the same transaction that stores the
// switch. Opening a declaration never deletes anything: agents left under a part that is
// off stay stored, and the rules and the printed form read such a part as empty.
class PageAppendix2 : public EditorPage
{
public:
    static constexpr int Page = 5;

    explicit PageAppendix2(TfmDeklaraciaEdit &editor);

    // Switches a part (1 to 3) on or off. `byUser` off deletes the part's agents.
    void EnableAppendix2Part(int part, bool on, bool byUser);
    void EnableAppendix2(bool on, bool byUser);

private:
    void build();
    void buildMeasures(class PageBuilder &b, const storage::MeasureGroup &group);
    void connectReactions();
    void connectMeasures(const storage::MeasureGroup &group);
    void settleMeasures(const storage::MeasureGroup &group);
    void loadStep();
    void enable(const QString &group, bool on);
    bool ticked(const char *column) const;
    // Stores the switches now off and deletes the lists of those parts, in one transaction.
    void storeSwitchOff(const QStringList &columns, const QStringList &lists);

    TfmDeklaraciaEdit &m_editor;
    bool m_updating = false;
};

} // namespace kesp::declaration
